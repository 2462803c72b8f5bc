#!/usr/bin/env node
// The page in WebKit, the engine of every browser on the phones and tablets
// many players carry: Debian's WebKitGTK, its MiniBrowser driven by
// WebKitWebDriver over W3C WebDriver (webdriver.js) on a virtual display.
//
//   node webkit_test.js --page BONDSCOPE_HTML --native BONDSCOPE
//       --bsfixture BSFIXTURE --sample CARD --work DIR
//
// From file:// and then served from 127.0.0.1, as a user picks them: the
// sample card, several files in one pick, a zipped, a gzipped and a
// chunked zlib card, each shown as the native program reports it (its
// Shift-JIS bytes decoded, the charts' figures), the downloads as the
// browser saves them, the layout in a phone-sized window, and a file that
// changed on disk after it was picked.  Then with the browser's language
// Japanese: the page in Japanese, and the switch.  It prints how long it
// took.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { sjis, expectations, pageLayout, expectLayoutOf } = require('./expected.js');
const { serve, pageState } = require('./harness.js');
const { startDriver, newSession } = require('./webdriver.js');

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'native', 'bsfixture', 'sample', 'work']) {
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
  return {
    session,
    state,
    open: async (url) => {
      await session.navigate(url);
      await session.waitFor("return document.body.dataset.state === 'ready'");
      // Errors the page does not catch, kept until checked; and the slices
      // of files the page reads for its workers, counted.
      await session.execute(
        "window.uncaught = []; addEventListener('error', (e) => uncaught.push(String(e.message)));" +
          "addEventListener('unhandledrejection', (e) => uncaught.push(String(e.reason)));" +
          'window.slicesGiven = 0; const post = Worker.prototype.postMessage;' +
          "Worker.prototype.postMessage = function (m, t) { if (m && m.type === 'bytes') slicesGiven++;" +
          ' return post.call(this, m, t); };',
      );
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

  let passed = 0;
  let failed = 0;
  const step = async (name, body) => {
    try {
      await body();
      passed += 1;
    } catch (error) {
      failed += 1;
      console.log(`FAILED ${name}\n  ${String(error.stack).replace(/\n/g, '\n  ')}`);
    }
  };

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
    await step('127.0.0.1: the page asked for nothing more', async () => {
      assert.deepEqual(
        server.served.filter((p) => p !== '/bondscope.html'),
        [],
      );
    });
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

  console.log(`webkit: ${passed} passed, ${failed} failed, in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
