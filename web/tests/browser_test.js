#!/usr/bin/env node
// The page in a real browser: Debian's chromium, headless, driven by
// playwright-core (no browser of its own).
//
//   node browser_test.js --page PAGE_DIR --native BONDSCOPE
//       --bsfixture BSFIXTURE --sample CARD --work DIR [--chromium PATH]
//
// Serves the built page on 127.0.0.1 itself, gives it the sample and a few
// fixtures as a user would, and checks against the native program:
//   - the visible report text is the native report decoded by the same
//     decoder (node's TextDecoder('shift_jis'), as the browser's),
//   - each chart shows the names and figures of its save's affection table,
//   - the two options toggle the sections,
//   - the downloads hold the native bytes, and their UTF-8 form,
//   - a file without saves says so; a failure shows the program's message,
//   - no request leaves for anything but the page's own files.
// It leaves page.png (the sample, title line off) in DIR, and prints how
// long the sample took from being given to the page to being shown.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { splitReports } = require('./reports.js');
const { serve, launch, waitForScan, give } = require('./harness.js');

function parseArguments(argv) {
  const options = { chromium: '/usr/bin/chromium' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`unexpected argument ${argv[i]}`);
    }
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'native', 'bsfixture', 'sample', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));
const sjis = new TextDecoder('shift_jis');

// --- Expectations from the native program -----------------------------------

function native(args) {
  const run = spawnSync(options.native, args, { cwd: options.work, argv0: 'bondscope' });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

// The names and figures of a report's affection table, decoded.
function affectionFigures(report, title) {
  const lines = sjis.decode(report).split('\n');
  return lines.slice(title ? 2 : 1, title ? 6 : 5).map((line) => {
    const match = /^(.*?) *:  +(\d+), +(\d+)$/s.exec(line);
    assert.ok(match, `an affection line: ${line}`);
    return { name: match[1] || '—', talk: match[2], battle: match[3] };
  });
}

// --- The page, as a user drives it ------------------------------------------

async function setSections(page, title, status) {
  for (const [id, want] of [['title', title], ['status', status]]) {
    if ((await page.isChecked(`#${id}`)) !== want) {
      await page.evaluate(() => {
        document.body.dataset.state = 'toggling';
      });
      await page.click(`#${id}`);
      await waitForScan(page);
    }
  }
}

// The page shows what the native program writes for the same file and
// sections: the report text, and the figures of each chart.
function expectShown(shown, file, title, status) {
  const flags = (title ? 't' : '') + (status ? 's' : '');
  const expected = native(flags ? [`-${flags}`, file] : [file]);
  assert.equal(shown.state, 'done', shown.summary);
  assert.equal(shown.reports.join(''), sjis.decode(expected.stdout), `report text of ${file} -${flags}`);
  const reports = splitReports(expected.stdout);
  assert.equal(shown.charts.length, reports.length, 'one chart per save');
  reports.forEach((report, i) => {
    assert.deepEqual(shown.charts[i], affectionFigures(report, title), `chart of save ${i + 1}`);
  });
  return expected;
}

async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  return fs.readFileSync(await download.path());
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

  const server = await serve(options.page);
  const { served, origin } = server;
  const browser = await launch(options.chromium);
  const { context } = browser;
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  // Anything not for the page's own server is refused as well as noted.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(origin + '/')) return route.continue();
    return route.abort();
  });
  const pageErrors = [];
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

  try {
    const page = context.pages()[0] || (await context.newPage());
    page.on('pageerror', (error) => pageErrors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text());
    });
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');

    const card = path.join(options.work, 'card.mcr');
    let sampleTimes = [];
    await step('the sample, both sections', async () => {
      const shown = await give(page, card);
      sampleTimes.push(shown.elapsed);
      expectShown(shown, 'card.mcr', true, true);
      assert.match(shown.summary, /^3 saves in card\.mcr \(131,072 bytes\)\.$/);
    });
    await step('the options toggle the sections', async () => {
      for (const [title, status] of [[false, true], [false, false], [true, false], [true, true]]) {
        await setSections(page, title, status);
        expectShown(await waitForScan(page), 'card.mcr', title, status);
      }
    });
    await step('the downloads', async () => {
      const expected = native(['-ts', 'card.mcr']).stdout;
      assert.deepEqual(await downloaded(page, '#download-sjis'), expected, 'Shift-JIS download');
      assert.deepEqual(
        await downloaded(page, '#download-utf8'),
        Buffer.from(sjis.decode(expected), 'utf8'),
        'UTF-8 download',
      );
    });
    await step('several saves', async () => {
      expectShown(await give(page, path.join(options.work, 'several.bin')), 'several.bin', true, true);
    });
    await step('names that push the columns', async () => {
      expectShown(await give(page, path.join(options.work, 'wide.bin')), 'wide.bin', true, true);
    });
    await step('a file without saves', async () => {
      const shown = await give(page, path.join(options.work, 'none.bin'));
      assert.equal(shown.state, 'done');
      assert.equal(shown.summary, 'No saves in none.bin (20,009 bytes).');
      assert.equal(shown.reports.length, 0);
      assert.equal(shown.downloads, false, 'nothing to download');
    });
    await step('a file whose name the program cannot open', async () => {
      // A dropped item can carry any name; this one has none, and the
      // program fails on it as on the command line: "bondscope: : ...".
      await page.evaluate(() => {
        document.body.dataset.state = 'giving';
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(16)], ''));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
      });
      const shown = await waitForScan(page);
      assert.equal(shown.state, 'failed');
      assert.equal(shown.summary, 'bondscope: : No such file or directory');
      assert.equal(shown.reports.length, 0);
    });
    await step('the screenshot: the sample, title line off', async () => {
      await setSections(page, false, true);
      const shown = await give(page, card);
      sampleTimes.push(shown.elapsed);
      expectShown(shown, 'card.mcr', false, true);
      await page.screenshot({ path: path.join(options.work, 'page.png'), fullPage: true });
    });
    for (let i = 0; i < 3; i++) {
      sampleTimes.push((await give(page, card)).elapsed);
    }
    console.log(
      `sample card (128 KiB): reports and charts on the page ${sampleTimes.join(', ')} ms ` +
        'after the file was given',
    );
    await step('no errors on the page', async () => {
      assert.deepEqual(pageErrors, []);
    });
  } finally {
    await browser.close();
    await server.close();
  }

  // Only the page's own files were asked for, from the page's own server.
  await step('no request beyond the page', async () => {
    const own = new Set(['/', '/index.html', '/app.js', '/style.css', '/worker.js',
      '/scan-core.js', '/bondscope-web.js', '/bondscope-web.wasm']);
    const foreign = requests.filter((url) => {
      if (url.startsWith('blob:') || url.startsWith('data:')) return false;
      return !url.startsWith(origin + '/') || !own.has(new URL(url).pathname);
    });
    assert.deepEqual(foreign, []);
    assert.deepEqual(served.filter((p) => !own.has(p)), []);
    assert.ok(served.includes('/bondscope-web.wasm'), 'the page loaded its program');
  });

  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
