// The page as an app, when a site serves it (http or https) with its
// manifest and service worker beside it (web/site/): it links the manifest,
// registers the worker, which keeps the site on the device so the page opens
// with no network, and takes files from the places an installed app gets
// them:
//   - a share sheet: the worker keeps the shared files and opens the page
//     with ?shared; they are taken from the worker's store and scanned as if
//     picked, all at once,
//   - the system's file manager (the manifest's file handlers): the files
//     arrive through window.launchQueue.
// It offers an Install button where the browser announces one, and says
// when a new version of the site has replaced the stored one.
//
// Opened from disk (file://) the page does none of this: no link, no
// registration, no request.
'use strict';

// Where the service worker keeps shared files (as in sw.js).
const kSharedStore = 'bondscope-shared';

const siteUi = {
  bar: document.getElementById('site'),
  install: document.getElementById('install'),
  update: document.getElementById('update'),
  reload: document.getElementById('reload'),
};

function servedBySite() {
  return (location.protocol === 'https:' || location.protocol === 'http:') && 'serviceWorker' in navigator;
}

// The files a share sheet gave the worker, oldest first, removed from its
// store as they are taken.
async function sharedFiles() {
  const store = await caches.open(kSharedStore);
  const files = [];
  for (const request of await store.keys()) {
    const response = await store.match(request);
    if (response) {
      const name = decodeURIComponent(response.headers.get('X-Name') || '') || 'shared';
      const blob = await response.blob();
      files.push({ file: new File([blob], name, { type: blob.type }), label: name });
    }
    await store.delete(request);
  }
  return files;
}

async function takeShared() {
  const startedAt = performance.now();
  // The address goes back to the page's own, so a reload scans nothing anew.
  history.replaceState(null, '', location.pathname);
  const files = await sharedFiles();
  if (files.length > 0) scanner.start(files, sections(), startedAt);
}

// Files opened with the installed app (its file handlers), as the browser
// hands them over: file handles, scanned as if picked.
async function takeLaunch(launch) {
  const startedAt = performance.now();
  const files = await Promise.all((launch.files || []).map((handle) => handle.getFile()));
  if (files.length > 0) scanner.start(files.map((file) => ({ file, label: file.name })), sections(), startedAt);
}

function startSite() {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  siteUi.bar.hidden = false;

  // The page is one file with everything inside it, so taking over from an
  // older worker changes nothing in this page: only the next load shows the
  // new version.  A page that had no worker yet (the first visit) says
  // nothing.
  const hadWorker = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (hadWorker) siteUi.update.hidden = false;
  });
  siteUi.reload.addEventListener('click', () => location.reload());
  navigator.serviceWorker.register('sw.js').catch(() => {
    // No worker beside the page (a host serving this one file): the page
    // works as it does from disk.
  });

  let prompt = null;
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    prompt = event;
    siteUi.install.hidden = false;
  });
  siteUi.install.addEventListener('click', async () => {
    if (!prompt) return;
    siteUi.install.hidden = true;
    const asked = prompt;
    prompt = null;
    await asked.prompt();
  });
  window.addEventListener('appinstalled', () => {
    prompt = null;
    siteUi.install.hidden = true;
  });

  if ('launchQueue' in window) window.launchQueue.setConsumer(takeLaunch);
  if (new URLSearchParams(location.search).has('shared') && 'caches' in window) {
    takeShared().catch(() => {});
  }
}

if (servedBySite()) startSite();
