#!/usr/bin/env node
// The site as a player meets it: served from 127.0.0.1 (a secure context),
// in Debian's chromium, headless, with a profile of its own that lasts the
// whole test (an incognito profile never installs).
//
//   node site_test.js --site SITE_DIR --native BONDSCOPE --sample CARD
//       --bsfixture BSFIXTURE --build-site BUILD_SITE_JS --sw-template SW_JS
//       --work DIR [--chromium PATH]
//
// Checks, in order, on one origin:
//   - the service worker becomes ready, controls the page and stores every
//     file of the site under the site's version,
//   - the browser reports no installability errors (DevTools protocol,
//     Page.getInstallabilityErrors) and reads the manifest without errors,
//     its share target and file handlers included,
//   - the Install button appears when the browser announces an install
//     (beforeinstallprompt) and calls the announced prompt (one that only
//     notes the call, dispatched by the test, so nothing is installed),
//   - with the network cut, a reload still opens the page and a card still
//     gives every line of the native program's report,
//   - two cards posted to the share target as a share sheet posts them (a
//     multipart form, from a stand-in page on the same origin) are kept by
//     the worker, not sent to the server, and scanned and shown,
//   - publishing a changed site (the page changed, so its version) replaces
//     the stored set and the page says so, in both languages; the next load
//     is the new page,
//   - axe-core finds nothing on the site's page in English and Japanese,
//   - no request leaves the origin, and the page shows no error.
// What a headless browser cannot drive: installing the app itself, and
// opening a file from the system's file manager through the manifest's file
// handlers.  The manifest's handlers are checked as the browser parsed them,
// and the page's launchQueue consumer is given a file as the browser gives
// one (a FileSystemFileHandle from the origin's private file system).
'use strict';

// Requests made by the service worker show among the context's requests.
process.env.PW_EXPERIMENTAL_SERVICE_WORKER_NETWORK_EVENTS = '1';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { accessibilityViolations, serveSite, launch, open, waitForScan, expectScan, give } = require('./harness.js');
const { steps } = require('./steps.js');

function parseArguments(argv) {
  const options = { chromium: '/usr/bin/chromium' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['site', 'native', 'sample', 'bsfixture', 'build-site', 'sw-template', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const sjis = new TextDecoder('shift_jis');

function nativeReport(file) {
  const run = spawnSync(options.native, ['-ts', file], { argv0: 'bondscope' });
  assert.equal(run.status, 0, run.stderr.toString());
  return sjis.decode(run.stdout);
}

// A second release of the site: the same page with one more comment at its
// end, so every file's version changes, made by the site's own build step.
function changedSite() {
  const dir = path.join(options.work, 'changed');
  const page = path.join(options.work, 'changed.html');
  fs.writeFileSync(page, `${fs.readFileSync(path.join(options.site, 'index.html'), 'utf8')}<!-- changed -->\n`);
  const icons = fs.readdirSync(options.site).filter((name) => name.startsWith('icon'));
  const run = spawnSync(process.execPath, [
    options['build-site'],
    '--page',
    page,
    '--manifest',
    path.join(options.site, 'manifest.webmanifest'),
    '--sw',
    options['sw-template'],
    '--files',
    icons.map((name) => path.join(options.site, name)).join(';'),
    '--out',
    dir,
  ]);
  assert.equal(run.status, 0, run.stderr.toString());
  return dir;
}

// The stand-in for a phone's share sheet: a form posting files to the
// share target's action as the manifest declares it.
const kShareSheet = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>share sheet</title></head>
<body><form method="post" action="share" enctype="multipart/form-data">
<input type="file" name="cards" multiple aria-label="cards"><button>Share</button>
</form></body></html>
`;

async function main() {
  fs.rmSync(options.work, { recursive: true, force: true });
  fs.mkdirSync(options.work, { recursive: true });
  const server = await serveSite(options.site, { '/share-sheet.html': ['text/html; charset=utf-8', kShareSheet] });
  const browser = await launch(options.chromium);
  const { context } = browser;
  const requests = [];
  const pageErrors = [];
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(message.text());
  });
  const site = `${server.origin}/`;
  const stores = () => page.evaluate(async () => (await caches.keys()).sort());
  const version = (dir) => /const kVersion = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];

  const { step, finish } = steps();
  const card = options.sample;
  const several = path.join(options.work, 'several.bin');
  const made = spawnSync(options.bsfixture, [several, path.join(__dirname, 'fixtures', 'several.recipe')]);
  assert.equal(made.status, 0, made.stderr.toString());

  try {
    await step('the service worker becomes ready and stores the site', async () => {
      await open(page, site);
      const state = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
        }
        return registration.active.state;
      });
      assert.equal(state, 'activated');
      assert.deepEqual(await stores(), [`bondscope-site-${version(options.site)}`]);
      const stored = await page.evaluate(async (name) => {
        const store = await caches.open(name);
        return (await store.keys()).map((request) => new URL(request.url).pathname).sort();
      }, `bondscope-site-${version(options.site)}`);
      const files = fs
        .readdirSync(options.site)
        .filter((name) => name !== 'sw.js' && name !== 'bondscope.html')
        .map((name) => `/${name}`)
        .sort();
      assert.deepEqual(stored, files);
      assert.equal(await page.evaluate(() => document.querySelector('link[rel="manifest"]').href), `${site}manifest.webmanifest`);
      assert.equal(await page.isVisible('[data-text="offline"]'), true, 'the page says it works offline once installed');
    });

    await step('installable: no installability errors, the manifest as the browser reads it', async () => {
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const parsed = JSON.parse(manifest.data);
      assert.equal(parsed.share_target.method, 'POST');
      assert.equal(parsed.share_target.enctype, 'multipart/form-data');
      const extensions = Object.values(parsed.file_handlers[0].accept).flat();
      for (const generic of ['.bin', '.zip', '.gz']) assert.ok(!extensions.includes(generic), generic);
      assert.ok(extensions.includes('.mcr'));
      await cdp.detach();
    });

    await step('the Install button asks the browser', async () => {
      // The browser announces the install itself, once it finds the site
      // installable.
      await page.waitForSelector('#install', { state: 'visible', timeout: 30000 });
      // Its prompt is replaced by one that only notes the call: a headless
      // browser would install the app for real.
      await page.evaluate(() => {
        const offer = new Event('beforeinstallprompt', { cancelable: true });
        offer.prompt = async () => {
          window.bondscopePrompted = true;
          return { outcome: 'accepted' };
        };
        window.dispatchEvent(offer);
      });
      await page.click('#install');
      assert.equal(await page.evaluate(() => window.bondscopePrompted), true);
      assert.equal(await page.isVisible('#install'), false, 'the button goes once used');
    });

    await step('offline: the page opens and scans with the network cut', async () => {
      server.cut = true;
      await context.setOffline(true);
      const before = server.served.length;
      await open(page, site);
      const shown = await give(page, card);
      assert.equal(shown.state, 'done', shown.summary);
      assert.equal(shown.reports.join(''), nativeReport(card));
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.state === 'ready');
      // At most the browser's own check for a new sw.js, which fails.
      const reached = server.served.slice(before).filter((request) => request !== 'GET /sw.js');
      assert.deepEqual(reached, [], 'nothing but an update check went to the network');
      await context.setOffline(false);
      server.cut = false;
    });

    await step('a share sheet posts two cards: they are scanned and shown', async () => {
      await page.goto(`${site}share-sheet.html`);
      await page.setInputFiles('input[name="cards"]', [card, several]);
      await Promise.all([
        page.waitForURL((url) => url.href.startsWith(site) && !url.pathname.includes('share')),
        page.click('button'),
      ]);
      await page.waitForFunction(() => document.querySelectorAll('section.file').length === 2);
      const shown = await waitForScan(page);
      assert.equal(shown.state, 'done', shown.summary);
      assert.deepEqual(
        shown.files.map((f) => f.label),
        [path.basename(card), path.basename(several)],
      );
      assert.equal(shown.files[0].reports.join(''), nativeReport(card));
      assert.equal(shown.files[1].reports.join(''), nativeReport(several));
      assert.equal(page.url(), site, 'the address is the page again');
      assert.ok(!server.served.some((request) => request.startsWith('POST')), 'the cards never reached the server');
      assert.deepEqual(
        await page.evaluate(async () => (await (await caches.open('bondscope-shared')).keys()).length),
        0,
        'the worker keeps no shared file once the page took them',
      );
    });

    await step("a file handler's launch: the files are scanned", async () => {
      // As the browser hands an installed app a file from the file manager:
      // a file handle, through the launch queue.
      const bytes = [...fs.readFileSync(card)];
      await expectScan(page);
      const launched = await page.evaluate(async (cardBytes) => {
        if (!('launchQueue' in window)) return false;
        const root = await navigator.storage.getDirectory();
        const handle = await root.getFileHandle('launched.mcr', { create: true });
        const writable = await handle.createWritable();
        await writable.write(new Uint8Array(cardBytes));
        await writable.close();
        // The page's consumer (site.js), called as the browser calls it.
        await takeLaunch({ files: [handle] });
        return true;
      }, bytes);
      if (!launched) {
        console.log('launchQueue not there in this browser: the launch was not checked');
        return;
      }
      const shown = await waitForScan(page);
      assert.deepEqual(
        shown.files.map((f) => f.label),
        ['launched.mcr'],
      );
      assert.equal(shown.reports.join(''), nativeReport(card));
    });

    await step('a changed site replaces the stored one, and the page says so', async () => {
      const old = version(options.site);
      server.root = changedSite();
      assert.notEqual(version(server.root), old);
      await open(page, site);
      await page.waitForSelector('#update', { state: 'visible', timeout: 30000 });
      // The new worker drops the old set once it has taken over.
      const wanted = ['bondscope-shared', `bondscope-site-${version(server.root)}`].sort();
      for (let tries = 0; tries < 100 && (await stores()).join() !== wanted.join(); tries++) {
        await page.waitForTimeout(100);
      }
      assert.deepEqual(await stores(), ['bondscope-shared', `bondscope-site-${version(server.root)}`].sort());
      await page.click('[data-language="ja"]');
      assert.equal(
        await page.textContent('#update [data-text="updated"]'),
        'このページの新しいバージョンの準備ができました。',
      );
      await page.click('[data-language="en"]');
      assert.equal(await page.textContent('#update [data-text="updated"]'), 'A new version of this page is ready.');
      await Promise.all([page.waitForNavigation(), page.click('#reload')]);
      await page.waitForFunction(() => document.body.dataset.state === 'ready');
      const changed = await page.evaluate(() =>
        [...document.childNodes, ...document.documentElement.childNodes, ...document.body.childNodes].some(
          (node) => node.nodeType === Node.COMMENT_NODE && node.data.trim() === 'changed',
        ),
      );
      assert.equal(changed, true, 'the new page is shown');
      assert.equal(await page.isVisible('#update'), false);
    });

    await step("axe-core on the site's page, in both languages", async () => {
      await open(page, site);
      for (const language of ['en', 'ja']) {
        await page.click(`[data-language="${language}"]`);
        assert.deepEqual(await accessibilityViolations(page), [], `axe-core, ${language}`);
      }
      await page.click('[data-language="en"]');
    });
  } finally {
    await browser.close();
    await server.close();
  }

  await step('no request leaves the origin', async () => {
    const foreign = requests.filter(
      (url) => !url.startsWith(`${server.origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'),
    );
    assert.deepEqual(foreign, []);
  });
  await step('no errors on the page', async () => {
    // The browser's own note of its failed update check while the network
    // was cut is not the page's.
    assert.deepEqual(
      pageErrors.filter((text) => !/sw\.js|ERR_INTERNET_DISCONNECTED|ERR_EMPTY_RESPONSE|Failed to load resource/.test(text)),
      [],
    );
  });

  finish();
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
