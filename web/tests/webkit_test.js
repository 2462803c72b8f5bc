#!/usr/bin/env node
// The page in WebKit, the engine of every browser on the phones and tablets
// many players carry: Debian's WebKitGTK, its MiniBrowser driven by
// WebKitWebDriver over W3C WebDriver (webdriver.js) on a virtual display.
//
//   node webkit_test.js --page BONDSCOPE_HTML --site SITE_DIR
//       --native BONDSCOPE --bsfixture BSFIXTURE --sample CARD --work DIR
//
// From file:// and then served from 127.0.0.1, as a user picks them: the
// sample card, several files in one pick, a zipped, a gzipped and a
// chunked zlib card, each shown as the native program reports it (its
// Shift-JIS bytes decoded, the charts' figures), the downloads as the
// browser saves them, the layout in a phone-sized window, and a file that
// changed on disk after it was picked.  Then the site (SITE_DIR, as
// build_site.js writes it) as a phone's browser keeps it: its service
// worker, its manifest, and the page opened again with the site's server
// stopped.  Then with the browser's language Japanese: the page in
// Japanese, and the switch.  It prints how long it took, and the site's
// part alone.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { sjis, expectations, pageLayout, expectLayoutOf } = require('./expected.js');
const { serve, serveSite, pageState } = require('./harness.js');
const { startDriver, newSession } = require('./webdriver.js');
const { steps } = require('./steps.js');

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'site', 'native', 'bsfixture', 'sample', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const { native, expectFile, expectShown } = expectations(options.native, options.work);
const work = (name) => path.join(options.work, name);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// WebKitGTK takes the browser's languages from the C library's locale, and
// this machine need not have a Japanese one: it is compiled from the C
// library's sources into the test's own directory (LOCPATH).
function japaneseLocale() {
  const dir = work('locale');
  fs.mkdirSync(dir, { recursive: true });
  const made = spawnSync('localedef', ['-i', 'ja_JP', '-f', 'UTF-8', path.join(dir, 'ja_JP.UTF-8')]);
  assert.ok(fs.existsSync(path.join(dir, 'ja_JP.UTF-8', 'LC_CTYPE')), `localedef: ${made.stderr}`);
  return { LOCPATH: dir, LC_ALL: 'ja_JP.UTF-8', LANG: 'ja_JP.UTF-8' };
}

// A browser with a home of its own, where it saves downloads.
async function browser(name, locale) {
  const home = work(name);
  fs.mkdirSync(home, { recursive: true });
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), ...locale };
  for (const key of ['XDG_DOWNLOAD_DIR', 'XDG_CACHE_HOME', 'XDG_DATA_HOME']) delete env[key];
  const driver = await startDriver({ env });
  try {
    const session = await newSession(driver.base);
    return {
      session,
      home,
      close: async () => {
        await session.quit().catch(() => {});
        await driver.stop();
      },
    };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}

// The page, as a user drives it through one session.
function pageOf(session) {
  const state = () => session.execute(`return (${pageState})();`);
  // Errors the page does not catch and requests its policy refused, kept
  // until checked; and the slices of files the page reads for its workers,
  // counted.
  const watch = async () => {
    await session.waitFor("return document.body.dataset.state === 'ready'");
    await session.execute(
      "window.uncaught = []; addEventListener('error', (e) => uncaught.push(String(e.message)));" +
        "addEventListener('unhandledrejection', (e) => uncaught.push(String(e.reason)));" +
        "document.addEventListener('securitypolicyviolation'," +
        " (e) => uncaught.push(`refused by ${e.violatedDirective}: ${e.blockedURI}`));" +
        'window.slicesGiven = 0; const post = Worker.prototype.postMessage;' +
        "Worker.prototype.postMessage = function (m, t) { if (m && m.type === 'bytes') slicesGiven++;" +
        ' return post.call(this, m, t); };',
    );
  };
  return {
    session,
    state,
    open: async (url) => {
      await session.navigate(url);
      await watch();
    },
    reload: async () => {
      await session.refresh();
      await watch();
    },
    lang: () => session.execute('return document.documentElement.lang'),
    slicesGiven: () => session.execute('return window.slicesGiven'),
    uncaught: () => session.execute('return window.uncaught'),
    // Marks the page busy before an action that starts a scan, then waits
    // for that scan's end.
    scan: async (action) => {
      await session.execute("document.body.dataset.state = 'giving'");
      await action();
      await session.waitFor("return ['done', 'failed'].includes(document.body.dataset.state)");
      return state();
    },
    // Picks files through the page's file picker.
    give: function (files) {
      return this.scan(async () => session.sendKeys(await session.find('#file'), [files].flat().join('\n')));
    },
    click: async (css) => session.click(await session.find(css)),
  };
}

async function main() {
  const started = Date.now();
  fs.rmSync(options.work, { recursive: true, force: true });
  fs.mkdirSync(options.work, { recursive: true });
  const build = (name, recipe) => {
    const run = spawnSync(options.bsfixture, [work(name), path.join(__dirname, 'fixtures', recipe)]);
    assert.equal(run.status, 0, run.stderr.toString());
  };
  fs.copyFileSync(options.sample, work('card.mcr'));
  build('several.bin', 'several.recipe');
  build('none.bin', 'no-saves.recipe');
  build('cards.zip', 'zipped.recipe');
  build('card.srm', 'compressed-save.recipe');
  build('card.gz', 'gzipped.recipe');
  build('slot2.bin', 'several.recipe');
  const card = work('card.mcr');
  const fileUrl = pathToFileURL(options.page).href;

  const { step, finish } = steps();

  // The checks made on the page from disk and served alike.
  // From disk, WebKit's worker cannot read a picked file: the page reads it
  // for the worker, in slices.  Served, the worker reads slices itself (the
  // file's stream has no reader with buffers of its own).
  const everything = async (page, where, home) => {
    await step(`${where}: the sample card`, async () => {
      assert.equal(await page.lang(), 'en');
      const shown = await page.give(card);
      expectShown(shown, 'card.mcr', true, true);
      assert.equal(shown.summary, '3 saves in card.mcr (131,072 bytes).');
      const slices = await page.slicesGiven();
      if (where === 'file://') assert.ok(slices > 0, 'the page read the file for its worker');
      else assert.equal(slices, 0, 'the worker read the file itself');
    });
    await step(`${where}: the downloads, as the browser saves them`, async () => {
      const expected = native(['-ts', 'card.mcr']).stdout;
      // WebKit makes the file first and writes it after: it is read once
      // it has the size expected, or after 5 s.
      const saved = async (button, name, size) => {
        const file = path.join(home, name);
        fs.rmSync(file, { force: true });
        await page.click(button);
        for (let i = 0; i < 100 && !(fs.existsSync(file) && fs.statSync(file).size >= size); i++) await sleep(50);
        return fs.readFileSync(file);
      };
      const utf8 = Buffer.from(sjis.decode(expected), 'utf8');
      assert.deepEqual(await saved('.file .download-sjis', 'card.mcr.txt', expected.length), expected, 'Shift-JIS');
      assert.deepEqual(await saved('.file .download-utf8', 'card.mcr.utf8.txt', utf8.length), utf8, 'UTF-8');
    });
    await step(`${where}: several files in one pick`, async () => {
      const names = ['card.mcr', 'several.bin', 'none.bin'];
      const shown = await page.give(names.map(work));
      assert.equal(shown.state, 'done', shown.summary);
      assert.deepEqual(shown.files.map((f) => f.label), names);
      expectFile(shown.files[0], 'card.mcr', true, true);
      expectFile(shown.files[1], 'several.bin', true, true);
      assert.equal(shown.files[2].summary, 'No saves in none.bin (20,009 bytes).');
      assert.equal(shown.summary, '3 files read: 7 saves in all.');
    });
    await step(`${where}: a zipped, a compressed and a gzipped card`, async () => {
      const names = ['cards.zip', 'card.srm', 'card.gz'];
      const shown = await page.give(names.map(work));
      assert.equal(shown.state, 'done', shown.summary);
      shown.files.forEach((f, i) => expectFile(f, names[i], true, true));
      assert.deepEqual(
        shown.files.map((f) => f.kind),
        [
          'A zip archive: each member was searched as a file of its own.',
          'A compressed save file (chunked zlib): its decompressed data was searched.',
          'A gzip file: its decompressed data was searched.',
        ],
      );
    });
    await step(`${where}: a phone-sized window`, async () => {
      await page.give([card, work('several.bin')]);
      await page.session.setWindowSize(390, 844);
      try {
        await page.session.waitFor('return window.innerWidth === 390', 5000);
        expectLayoutOf(await page.session.execute(`return (${pageLayout})();`), `${where}, 390 x 844`);
      } finally {
        await page.session.setWindowSize(1100, 800);
      }
    });
    await step(`${where}: a file changed on disk after it was picked`, async () => {
      // The program stops on it as on any read error; the others are shown.
      await page.give([card, work('slot2.bin')]);
      fs.appendFileSync(work('slot2.bin'), 'more');
      const shown = await page.scan(() => page.click('#title-line'));
      build('slot2.bin', 'several.recipe');
      assert.deepEqual(shown.files.map((f) => f.state), ['done', 'failed']);
      expectFile(shown.files[0], 'card.mcr', false, true);
      assert.equal(shown.files[1].summary, 'bondscope: Fatal error in fread(): I/O error');
      await page.scan(() => page.click('#title-line'));
    });
    await step(`${where}: no uncaught error on the page`, async () => {
      assert.deepEqual(await page.uncaught(), []);
    });
  };

  // The site as a phone's browser keeps it.  Safari installs a site by
  // "Add to Home Screen", which WebDriver cannot reach, and WebKitGTK
  // fetches no manifest on its own (the server sees it asked for once, by
  // the service worker): the manifest is checked as the page links it and
  // as the device keeps it, its icons loaded by the page.
  const theSite = async (page) => {
    const site = await serveSite(options.site);
    // The version and the files the worker keeps, as the site's build
    // wrote them into it.
    const worker = fs.readFileSync(path.join(options.site, 'sw.js'), 'utf8');
    const version = /const kVersion = '([0-9a-f]{16})';/.exec(worker)[1];
    const siteFiles = JSON.parse(/const kFiles = (\[.*\]);/.exec(worker)[1]);
    try {
      await step('the site: its service worker ready, the site kept on the device', async () => {
        await page.open(`${site.origin}/`);
        const kept = await page.session.executeAsync(`
          const registration = await navigator.serviceWorker.ready;
          if (!navigator.serviceWorker.controller) {
            await new Promise((taken) => navigator.serviceWorker.addEventListener('controllerchange', taken));
          }
          const stores = await caches.keys();
          const store = await caches.open(stores[0]);
          return { scope: registration.scope, stores,
                   files: (await store.keys()).map((request) => new URL(request.url).pathname.slice(1)) };`);
        assert.equal(kept.scope, `${site.origin}/`);
        assert.deepEqual(kept.stores, [`bondscope-site-${version}`]);
        assert.deepEqual(kept.files.sort(), siteFiles.sort());
      });
      await step('the site: its manifest, as the page links it and the device keeps it', async () => {
        const seen = await page.session.executeAsync(`
          const links = [...document.querySelectorAll('link[rel="manifest"]')].map((link) => link.href);
          const kept = await caches.match(links[0]);
          const text = kept ? await kept.text() : '';
          let icons = [];
          try { icons = JSON.parse(text).icons || []; } catch {}
          const load = (icon) => new Promise((done) => {
            const image = new Image();
            image.onload = () => done({ sizes: icon.sizes, width: image.naturalWidth, height: image.naturalHeight });
            image.onerror = () => done({ sizes: icon.sizes, failed: icon.src });
            image.src = new URL(icon.src, links[0]).href;
          });
          return { links, text, type: kept && kept.headers.get('Content-Type'), page: location.href,
                   themeColor: document.querySelector('meta[name="theme-color"]').content,
                   icons: await Promise.all(icons.map(load)), uncaught };`);
        const at = `${site.origin}/manifest.webmanifest`;
        assert.deepEqual(seen.links, [at], 'one manifest, linked by the page');
        assert.equal(seen.text, fs.readFileSync(path.join(options.site, 'manifest.webmanifest'), 'utf8'));
        assert.equal(seen.type, 'application/manifest+json');
        const manifest = JSON.parse(seen.text);
        // What a home screen takes: the page it opens, within the app's
        // scope, without the browser's bars, named in full and in a word
        // short enough for an icon's label.
        const startUrl = new URL(manifest.start_url, at).href;
        const scope = new URL(manifest.scope, at).href;
        assert.equal(startUrl, seen.page);
        assert.ok(startUrl.startsWith(scope) && seen.page.startsWith(scope), `${startUrl} within ${scope}`);
        assert.equal(manifest.display, 'standalone');
        assert.ok(manifest.name && manifest.short_name.length <= 12, manifest.short_name);
        assert.equal(manifest.theme_color, seen.themeColor, "the manifest's colour is the page's");
        // Every icon loads in the page (within its policy), each PNG of the
        // size the manifest says.
        assert.ok(seen.icons.length > 0);
        for (const icon of seen.icons) {
          assert.ok(!icon.failed && icon.width > 0, `icon ${JSON.stringify(icon)}`);
          if (icon.sizes !== 'any') assert.equal(`${icon.width}x${icon.height}`, icon.sizes);
        }
        assert.deepEqual(seen.uncaught, []);
      });
      await step('the site: with its server stopped, a reload opens the page, which reads a card', async () => {
        await site.close();
        await page.reload();
        assert.equal(await page.session.execute('return Boolean(navigator.serviceWorker.controller)'), true);
        assert.equal(await page.session.execute("return document.getElementById('site').hidden"), false);
        const shown = await page.give(card);
        expectShown(shown, 'card.mcr', true, true);
        assert.equal(shown.summary, '3 saves in card.mcr (131,072 bytes).');
        assert.deepEqual(await page.uncaught(), []);
      });
      await step('the site: asked for its own files only, each once', async () => {
        const asked = ['GET /', 'GET /sw.js', ...siteFiles.map((name) => `GET /${name}`)];
        assert.deepEqual([...site.served].sort(), asked.sort());
      });
    } finally {
      await site.close();
    }
  };

  const server = await serve(options.page);
  let english = null;
  let japanese = null;
  try {
    english = await browser('home-en', { LC_ALL: 'C.UTF-8', LANG: 'C.UTF-8' });
    const page = pageOf(english.session);
    await page.open(fileUrl);
    await everything(page, 'file://', english.home);
    await page.open(`${server.origin}/bondscope.html`);
    await everything(page, '127.0.0.1', english.home);
    // Served alone, as by a host that has this one file: the page looks
    // for its service worker, is told there is none (404), and works as it
    // does from disk (the steps above, with no uncaught error).
    await step('127.0.0.1: the page asked for nothing more than its service worker', async () => {
      assert.deepEqual(
        server.served.filter((p) => p !== '/bondscope.html' && p !== '/sw.js'),
        [],
      );
    });
    const siteStarted = Date.now();
    await theSite(page);
    console.log(`webkit: the site in ${((Date.now() - siteStarted) / 1000).toFixed(1)} s`);
    await english.close();
    english = null;

    japanese = await browser('home-ja', japaneseLocale());
    const ja = pageOf(japanese.session);
    await ja.open(fileUrl);
    await step('Japanese from the browser, and the switch', async () => {
      assert.equal(await ja.lang(), 'ja');
      assert.equal((await ja.state()).summary, 'ファイルはまだ選ばれていません。');
      const shown = await ja.give(card);
      expectShown(shown, 'card.mcr', true, true);
      assert.equal(shown.summary, 'card.mcr（131,072 バイト）にセーブが 3 件あります。');
      await ja.click('button[data-language="en"]');
      assert.equal(await ja.lang(), 'en');
      assert.equal((await ja.state()).summary, '3 saves in card.mcr (131,072 bytes).');
      assert.deepEqual(await ja.uncaught(), []);
    });
  } finally {
    if (english) await english.close();
    if (japanese) await japanese.close();
    await server.close();
  }

  finish('webkit: ', `, in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
