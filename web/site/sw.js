// The site's service worker: it keeps the site's files on the device, so the
// installed page opens with no network, and it receives the cards another
// app shares with the page.
//
// The site's build writes the list of files and the version, a hash of all
// their bytes, into this script: a new release changes this script's bytes,
// the browser installs the new worker beside the old one, the new worker
// stores the new set under its own name, takes over, and drops the old set.
// The page, told that its worker changed, says that a new version is ready.
//
// Nothing here goes anywhere but the site's own origin: the files are
// fetched from it once, when the worker installs, and a shared card never
// leaves the device (it goes from the form the share sheet posts straight
// into the device's cache, and from there to the page).
'use strict';

const kVersion = '@VERSION@';
const kFiles = @FILES@;
const kStore = `bondscope-site-${kVersion}`;
const kStorePrefix = 'bondscope-site-';

// Shared cards wait here until the page takes them (see share.js).
const kShared = 'bondscope-shared';
// The share target's action and its files' field, as the manifest says.
const kShareAction = 'share';
const kShareField = 'cards';
// The page itself: every name it is known by answers with the stored page.
const kPage = 'index.html';
const kPageNames = ['', 'index.html', 'bondscope.html'];

const scope = new URL(self.registration.scope);

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const store = await caches.open(kStore);
      // Past the browser's HTTP cache, so the set is the one this version
      // names, never an older copy of one of its files.
      await store.addAll(kFiles.map((name) => new Request(new URL(name, scope), { cache: 'reload' })));
      // The page is one file with everything inside it, so an open page
      // loses nothing when the new set replaces the old one under it.
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(kStorePrefix) && name !== kStore) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.method === 'POST' && name === kShareAction) {
    event.respondWith(receiveShare(request));
  } else if (request.method === 'GET') {
    event.respondWith(answer(request, name));
  }
});

// The stored copy, whatever the query; the network only for what the
// store does not hold.
async function answer(request, name) {
  const store = await caches.open(kStore);
  const key = kPageNames.includes(name) ? new URL(kPage, scope) : request;
  const stored = await store.match(key, { ignoreSearch: true });
  return stored || fetch(request);
}

// Keeps the shared files, each under a key of its own in the order shared,
// with its name, and sends the browser on to the page (303: the page is
// fetched with GET), which takes them from the store and scans them.
async function receiveShare(request) {
  let files = [];
  try {
    const form = await request.formData();
    files = form.getAll(kShareField).filter((value) => typeof value !== 'string');
  } catch {
    // Not a form: the page opens with nothing shared.
  }
  const shared = await caches.open(kShared);
  const batch = Date.now();
  let index = 0;
  for (const file of files) {
    const key = new URL(`shared/${batch}-${String(index++).padStart(4, '0')}`, scope);
    const headers = {
      'Content-Type': file.type || 'application/octet-stream',
      'X-Name': encodeURIComponent(file.name),
    };
    await shared.put(key, new Response(file, { headers }));
  }
  return Response.redirect(new URL(files.length > 0 ? '?shared' : '', scope).href, 303);
}
