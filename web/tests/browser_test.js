#!/usr/bin/env node
// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core (no browser of its own), checked by axe-core.
//
//   node browser_test.js --page BONDSCOPE_HTML --site SITE_DIR --native BONDSCOPE
//       --bsfixture BSFIXTURE --sample CARD --work DIR [--chromium PATH]
//
// Opens the built page from disk (file://), as a user who downloaded it
// would, gives it the sample and a few fixtures as a user would, and checks
// against the native program:
//   - the visible report text is the native report decoded by the same
//     decoder (node's TextDecoder('shift_jis'), as the browser's),
//   - each chart shows the names and figures of its save's affection table,
//   - the two options toggle the sections,
//   - the downloads hold the native bytes, and their UTF-8 form,
//   - a file without saves says so; a failure shows the program's message;
//     several files in one pick each get their own heading, saves and
//     summary, and one that fails stops none of the others,
//   - the page speaks the browser's language (en-US, ja-JP), its switch
//     changes and remembers it, and <html lang> follows,
//   - at 390 x 844 and 360 x 740 nothing scrolls sideways, the reports
//     scroll inside their boxes, the charts sit below them, and every
//     control is at least 24 x 24 CSS pixels,
//   - the whole flow works with the keyboard alone,
//   - axe-core finds no violation, in both languages, at every size, before
//     and after files are shown, in the dark scheme too,
//   - nothing is asked for but the page itself.
// Then it serves the site (the same file in its folder) on 127.0.0.1 and
// checks a card and the requests there.  It prints how long the sample took from being given to
// the page to being shown.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { sjis, expectations, pageLayout, expectLayoutOf } = require('./expected.js');
const { makeArchives } = require('./archives.js');
const { steps } = require('./steps.js');
const {
  accessibilityViolations,
  serveSite,
  launchBrowser,
  open,
  shownState,
  waitForScan,
  expectScan,
  give,
} = require('./harness.js');

function parseArguments(argv) {
  const options = { chromium: '/usr/bin/chromium' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`unexpected argument ${argv[i]}`);
    }
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'site', 'native', 'bsfixture', 'sample', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));

const kDesktop = { width: 1100, height: 800 };
const kPhone = { width: 390, height: 844 };
const kNarrow = { width: 360, height: 740 };
const kSizes = [
  ['desktop', kDesktop],
  ['phone 390 x 844', kPhone],
  ['narrow 360 x 740', kNarrow],
];

const { native, expectFile, expectShown } = expectations(options.native, options.work);

// --- The page, as a user drives it ------------------------------------------

async function setSections(page, titleLine, statusTable) {
  for (const [id, want] of [['title-line', titleLine], ['status-table', statusTable]]) {
    if ((await page.isChecked(`#${id}`)) !== want) {
      await expectScan(page);
      await page.click(`#${id}`);
      await waitForScan(page);
    }
  }
}

async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return fs.readFileSync(await download.path());
}

// axe-core's rules for WCAG 2.2 A and AA and its best practices.
async function expectAccessible(page, what) {
  const violations = await accessibilityViolations(page);
  assert.deepEqual(violations, [], `axe-core, ${what}`);
}

async function expectLayout(page, what) {
  expectLayoutOf(await page.evaluate(pageLayout), what);
}

// Both checks at every size, the window restored to the desktop size.
async function expectEverySize(page, what) {
  for (const [name, size] of kSizes) {
    await page.setViewportSize(size);
    await expectLayout(page, `${what}, ${name}`);
    await expectAccessible(page, `${what}, ${name}`);
  }
  await page.setViewportSize(kDesktop);
}

async function main() {
  fs.rmSync(options.work, { recursive: true, force: true });
  fs.mkdirSync(options.work, { recursive: true });
  const fixtures = path.join(__dirname, 'fixtures');
  const build = (name, recipe) => {
    const run = spawnSync(options.bsfixture, [path.join(options.work, name), path.join(fixtures, recipe)]);
    assert.equal(run.status, 0, run.stderr.toString());
  };
  fs.copyFileSync(options.sample, path.join(options.work, 'card.mcr'));
  build('several.bin', 'several.recipe');
  build('wide.bin', 'wide-names.recipe');
  build('none.bin', 'no-saves.recipe');
  build('slot2.bin', 'several.recipe');
  build('cards.zip', 'zipped.recipe');
  build('card.srm', 'compressed-save.recipe');
  build('card.gz', 'gzipped.recipe');
  build('members.gz', 'gzipped-members.recipe');
  const work = (name) => path.join(options.work, name);
  const card = work('card.mcr');

  const pageUrl = pathToFileURL(options.page).href;
  const browser = await launchBrowser(options.chromium);
  const requests = [];
  const pageErrors = [];
  const contexts = [];
  // A context of its own per locale: the browser's preferred languages.
  const newPage = async (locale, extra = {}) => {
    const context = await browser.newContext({ locale, viewport: kDesktop, acceptDownloads: true, ...extra });
    contexts.push(context);
    context.on('request', (request) => requests.push(request.url()));
    const page = await context.newPage();
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text());
    });
    return page;
  };

  const { step, finish } = steps();

  const sampleTimes = [];
  try {
    // --- English, from disk -------------------------------------------------
    const page = await newPage('en-US');
    await open(page, pageUrl);

    await step('English before any file, every size', async () => {
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      assert.equal((await shownState(page)).summary, 'No file yet.');
      await expectEverySize(page, 'English, no file');
    });
    await step('the sample, both sections', async () => {
      const shown = await give(page, card);
      sampleTimes.push(shown.elapsed);
      expectShown(shown, 'card.mcr', true, true);
      assert.equal(shown.summary, '3 saves in card.mcr (131,072 bytes).');
      assert.equal(shown.files[0].summary, shown.summary);
    });
    await step('the options toggle the sections', async () => {
      for (const [titleLine, statusTable] of [[false, true], [false, false], [true, false], [true, true]]) {
        await setSections(page, titleLine, statusTable);
        expectShown(await shownState(page), 'card.mcr', titleLine, statusTable);
      }
    });
    await step('the downloads', async () => {
      const expected = native(['-ts', 'card.mcr']).stdout;
      assert.deepEqual(await downloaded(page, '.file .download-sjis'), expected, 'Shift-JIS download');
      assert.deepEqual(
        await downloaded(page, '.file .download-utf8'),
        Buffer.from(sjis.decode(expected), 'utf8'),
        'UTF-8 download',
      );
    });
    await step('English with files, every size and the dark scheme', async () => {
      await expectEverySize(page, 'English, the sample');
      await page.emulateMedia({ colorScheme: 'dark' });
      await expectAccessible(page, 'English, the sample, dark');
      await page.emulateMedia({ colorScheme: 'light' });
    });
    await step('several saves', async () => {
      expectShown(await give(page, work('several.bin')), 'several.bin', true, true);
    });
    await step('names that push the columns', async () => {
      expectShown(await give(page, work('wide.bin')), 'wide.bin', true, true);
    });
    await step('a file without saves', async () => {
      const shown = await give(page, work('none.bin'));
      assert.equal(shown.state, 'done');
      assert.equal(shown.summary, 'No saves in none.bin (20,009 bytes).');
      assert.equal(shown.reports.length, 0);
      assert.equal(shown.files[0].downloads, false, 'nothing to download');
    });
    await step('a zipped card and a compressed save file, dropped', async () => {
      // Read decompressed, as by the program: the same reports as the native
      // program's, and a line that says what kind of file each is.
      const files = ['cards.zip', 'card.srm', 'card.gz'].map((name) => ({
        name,
        bytes: [...fs.readFileSync(work(name))],
      }));
      await expectScan(page);
      await page.evaluate((given) => {
        const transfer = new DataTransfer();
        for (const f of given) transfer.items.add(new File([new Uint8Array(f.bytes)], f.name));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
      }, files);
      const shown = await waitForScan(page);
      assert.equal(shown.state, 'done', shown.summary);
      assert.deepEqual(shown.files.map((f) => f.state), ['done', 'done', 'done']);
      shown.files.forEach((f, i) => expectFile(f, files[i].name, true, true));
      assert.deepEqual(
        shown.files.map((f) => f.kind),
        [
          'A zip archive: each member was searched as a file of its own.',
          'A compressed save file (chunked zlib): its decompressed data was searched.',
          'A gzip file: its decompressed data was searched.',
        ],
      );
      assert.deepEqual(shown.files.map((f) => f.reports.length), [2, 2, 2]);
      // A plain file says nothing of its kind.
      assert.equal((await give(page, card)).files[0].kind, '');
      // The browser's decompression reads one gzip member: a file of
      // several fails with a message that says so, after the first's saves.
      const members = await give(page, work('members.gz'));
      assert.equal(members.state, 'failed');
      assert.equal(
        members.files[0].summary,
        'bondscope: members.gz: Damaged gzip file, or one of several members, which only the program reads',
      );
      assert.equal(members.files[0].reports.length, 1);
    });
    await step('archives made by everyday tools, picked together', async () => {
      // Members whose sizes follow their data (bsdtar, pigz, zip to a pipe)
      // are read with the central directory's sizes: every archive gives the
      // native program's reports, or its one message.  Of two gzip members
      // the browser's stream reads the first, and the page says so.
      const dir = work('archives');
      fs.mkdirSync(dir);
      fs.copyFileSync(card, path.join(dir, 'card.mcr'));
      fs.copyFileSync(work('several.bin'), path.join(dir, 'several.bin'));
      const archives = makeArchives(dir, ['card.mcr', 'several.bin']);
      assert.ok(archives.some((a) => a.name === 'bsdtar.zip'), 'bsdtar made its zip');
      const shown = await give(page, archives.map((a) => path.join(dir, a.name)));
      assert.deepEqual(shown.files.map((f) => f.label), archives.map((a) => a.name));
      archives.forEach((archive, i) => {
        const f = shown.files[i];
        const run = (name) => spawnSync(options.native, ['-ts', name], { cwd: dir, argv0: 'bondscope' });
        const expected = run(archive.name);
        let reports = expected.stdout;
        let message = expected.stderr.toString().trimEnd();
        if (archive.severalMembers) {
          reports = run('card.mcr').stdout;
          message = `bondscope: ${archive.name}: Damaged gzip file, or one of several members, which only the program reads`;
        }
        assert.equal(f.reports.join(''), sjis.decode(reports), `reports of ${archive.name}`);
        assert.equal(f.state, message ? 'failed' : 'done', `${archive.name}: ${f.summary}`);
        if (message) assert.equal(f.summary, message, archive.name);
      });
    });
    await step('several files dropped, one the program cannot open', async () => {
      // A dropped item can carry any name; this one has none, and the
      // program fails on it as on the command line, where an empty name
      // names no file.
      const bytes = [...fs.readFileSync(card)];
      await expectScan(page);
      await page.evaluate((cardBytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(cardBytes)], 'card.mcr'));
        transfer.items.add(new File([new Uint8Array(16)], ''));
        transfer.items.add(new File([new Uint8Array(cardBytes)], 'copy.mcr'));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
      }, bytes);
      const shown = await waitForScan(page);
      assert.equal(shown.state, 'done');
      assert.deepEqual(shown.files.map((f) => f.state), ['done', 'failed', 'done']);
      assert.equal(shown.files[1].summary, 'bondscope: Too few arguments');
      assert.equal(shown.files[1].reports.length, 0);
      expectFile(shown.files[0], 'card.mcr', true, true);
      assert.deepEqual(shown.files[2].reports, shown.files[0].reports);
      assert.equal(shown.summary, '3 files read: 6 saves in all; 1 could not be read.');
    });
    await step('one file alone that fails', async () => {
      await expectScan(page);
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(16)], ''));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
      });
      const shown = await waitForScan(page);
      assert.equal(shown.state, 'failed');
      assert.equal(shown.summary, 'bondscope: Too few arguments');
    });
    await step('several files in one pick, one changed on disk after it', async () => {
      // A card that changed since it was picked (the emulator saved to it)
      // cannot be read any more; the program stops on it as on any read
      // error, and the other files are shown all the same.
      const shown = await give(page, [card, work('slot2.bin'), work('several.bin')]);
      assert.equal(shown.state, 'done');
      assert.deepEqual(shown.files.map((f) => f.label), ['card.mcr', 'slot2.bin', 'several.bin']);
      shown.files.forEach((f, i) => expectFile(f, ['card.mcr', 'slot2.bin', 'several.bin'][i], true, true));
      assert.equal(shown.summary, '3 files read: 11 saves in all.');
      assert.match(shown.files[1].summary, /^4 saves in slot2\.bin \(\d[\d,]* bytes\)\.$/);

      fs.appendFileSync(work('slot2.bin'), 'more');
      await setSections(page, false, true);
      const again = await shownState(page);
      assert.deepEqual(again.files.map((f) => f.state), ['done', 'failed', 'done']);
      assert.equal(again.files[1].summary, 'bondscope: Fatal error in fread(): I/O error');
      expectFile(again.files[0], 'card.mcr', false, true);
      expectFile(again.files[2], 'several.bin', false, true);
      assert.equal(again.summary, '3 files read: 7 saves in all; 1 could not be read.');
      await expectEverySize(page, 'English, three files, one failed');
      build('slot2.bin', 'several.recipe');
    });
    await step('a new pick while a scan runs replaces it', async () => {
      const long = work('long.bin');
      const built = spawnSync(options.bsfixture, [long], { input: 'junk 134217728 41\nsave\n  name 3 B4\nend\n' });
      assert.equal(built.status, 0, built.stderr.toString());
      await expectScan(page);
      await page.setInputFiles('#file', long);
      // The page starts a scan in the picker's change handler: it is under
      // way now, and far from done.
      assert.match(await page.textContent('#summary'), /^Reading long\.bin/);
      const shown = await give(page, card);
      expectShown(shown, 'card.mcr', false, true);
      fs.rmSync(long);
    });
    await step('the language switch, remembered', async () => {
      await setSections(page, true, true);
      await give(page, card);
      await page.click('button[data-language="ja"]');
      const shown = await shownState(page);
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      assert.equal(shown.summary, 'card.mcr（131,072 バイト）にセーブが 3 件あります。');
      assert.equal(await page.textContent('.file .download-sjis'), 'Shift-JIS（プログラムの出力そのまま）');
      assert.equal(await page.getAttribute('button[data-language="ja"]', 'aria-pressed'), 'true');
      assert.match(await page.textContent('svg.chart title'), /^会話と戦闘のポイント: /);
      expectShown(shown, 'card.mcr', true, true);
      await open(page, pageUrl);
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja', 'remembered');
      assert.equal((await shownState(page)).summary, 'ファイルはまだ選ばれていません。');
      await page.click('button[data-language="en"]');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      assert.equal((await shownState(page)).summary, 'No file yet.');
    });
    await step('the screenshot: the sample, title line off', async () => {
      await give(page, card);
      await setSections(page, false, true);
      const shown = await give(page, card);
      sampleTimes.push(shown.elapsed);
      expectShown(shown, 'card.mcr', false, true);
      await page.screenshot({ path: work('page.png'), fullPage: true });
      await setSections(page, true, true);
    });
    for (let i = 0; i < 3; i++) sampleTimes.push((await give(page, card)).elapsed);

    // --- Japanese, from disk ------------------------------------------------
    const ja = await newPage('ja-JP');
    await open(ja, pageUrl);
    await step('Japanese from the browser, before any file, every size', async () => {
      assert.equal(await ja.evaluate(() => document.documentElement.lang), 'ja');
      assert.equal((await shownState(ja)).summary, 'ファイルはまだ選ばれていません。');
      assert.equal(await ja.textContent('.pick-button'), 'ファイルを選ぶ');
      await expectEverySize(ja, 'Japanese, no file');
    });
    await step('Japanese with files, every size', async () => {
      const shown = await give(ja, [card, work('none.bin')]);
      expectFile(shown.files[0], 'card.mcr', true, true);
      assert.equal(shown.files[1].summary, 'none.bin（20,009 バイト）にセーブはありません。');
      assert.equal(shown.summary, '2 個のファイルを読み込みました。セーブは合わせて 3 件です。');
      await expectEverySize(ja, 'Japanese, two files');
      await ja.emulateMedia({ colorScheme: 'dark' });
      await expectAccessible(ja, 'Japanese, two files, dark');
    });

    // --- The keyboard alone, on a narrow window -----------------------------
    const keys = await newPage('en-US', { viewport: kNarrow });
    // Playwright intercepts file choosers only while a listener is attached,
    // and turns that on asynchronously: a listener attached with the key
    // press could miss the chooser the press opens, which then never comes.
    // One attached for the page's whole life, before it is even opened, has
    // interception in effect long before any key is pressed.
    keys.on('filechooser', () => {});
    await open(keys, pageUrl);
    await step('the keyboard alone', async () => {
      const focused = () =>
        keys.evaluate(() => {
          const e = document.activeElement;
          return e.id || e.dataset.language || e.className || e.tagName;
        });
      const tabTo = async (want, most = 12) => {
        const seen = [];
        for (let i = 0; i < most; i++) {
          await keys.keyboard.press('Tab');
          seen.push(await focused());
          if (seen.at(-1) === want) return seen;
        }
        throw new Error(`Tab never reached ${want}: ${seen.join(', ')}`);
      };
      assert.deepEqual(await tabTo('file'), ['en', 'ja', 'file']);
      await expectScan(keys);
      const [chooser] = await Promise.all([keys.waitForEvent('filechooser'), keys.keyboard.press('Space')]);
      assert.ok(chooser.isMultiple(), 'several files at once');
      await chooser.setFiles([card, work('several.bin')]);
      let shown = await waitForScan(keys);
      expectFile(shown.files[0], 'card.mcr', true, true);
      assert.deepEqual(await tabTo('title-line'), ['title-line']);
      await expectScan(keys);
      await keys.keyboard.press('Space');
      shown = await waitForScan(keys);
      expectFile(shown.files[1], 'several.bin', false, true);
      await tabTo('status-table');
      await tabTo('download-sjis');
      const [download] = await Promise.all([keys.waitForEvent('download'), keys.keyboard.press('Enter')]);
      assert.deepEqual(fs.readFileSync(await download.path()), native(['-s', 'card.mcr']).stdout);
      await tabTo('download-utf8');
      await tabTo('report');
      // The status table is wider than a narrow window: its box scrolls.
      const scrolled = await keys.evaluate(async () => {
        const pre = document.activeElement;
        return { wide: pre.scrollWidth > pre.clientWidth, left: pre.scrollLeft };
      });
      assert.ok(scrolled.wide, 'the report is wider than its box');
      for (let i = 0; i < 5; i++) await keys.keyboard.press('ArrowRight');
      await keys.waitForFunction(() => document.activeElement.scrollLeft > 0, null, { timeout: 5000 });
      await keys.click('button[data-language="ja"]');
      await keys.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'en', 'the language buttons in order');
    });
  } finally {
    for (const context of contexts) await context.close();
  }

  // --- Served from 127.0.0.1 ------------------------------------------------
  // The site's folder, as a host serves it; the page registers its service
  // worker there, which stores the site's files (site_test.js checks the
  // page as an installed app).
  const server = await serveSite(options.site);
  try {
    const served = await newPage('en-US');
    await step('served from 127.0.0.1', async () => {
      await open(served, `${server.origin}/bondscope.html`);
      const shown = await give(served, card);
      expectShown(shown, 'card.mcr', true, true);
      assert.deepEqual(await downloaded(served, '.file .download-sjis'), native(['-ts', 'card.mcr']).stdout);
      const others = server.served.filter(
        (request) => !/^GET \/(bondscope\.html|index\.html|sw\.js|manifest\.webmanifest|icon[-\w]*\.(png|svg))$/.test(request),
      );
      assert.deepEqual(others, [], "the page asked for nothing but the site's files");
    });
  } finally {
    for (const context of contexts) await context.close();
    await browser.close();
    await server.close();
  }

  console.log(
    `sample card (128 KiB) from file://: reports and charts on the page ${sampleTimes.join(', ')} ms ` +
      'after the file was given',
  );
  await step('no errors on the page', async () => {
    assert.deepEqual(pageErrors, []);
  });
  // Only the page itself (and, served, the site's files) was asked for:
  // nothing from the network, and nothing but blob: and data: URLs of its
  // own making.
  await step('no request beyond the page', async () => {
    const foreign = requests.filter(
      (url) =>
        !url.startsWith('blob:') &&
        !url.startsWith('data:') &&
        url !== pageUrl &&
        !url.startsWith(`${server.origin}/`),
    );
    assert.deepEqual(foreign, []);
  });

  finish();
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
