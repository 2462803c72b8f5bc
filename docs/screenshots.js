#!/usr/bin/env node
// The page's pictures in the documentation, made from the built page:
//
//   node screenshots.js --page BONDSCOPE_HTML --sample CARD --out DIR
//       [--chromium PATH]
//
// DIR/web-page.png        desktop (1100 px wide), English, the whole page
// DIR/web-page-phone.png  phone (390 x 844), Japanese, scrolled to the file:
//                         its heading, downloads and first save
// both showing the sample card with the title line off.
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { launchBrowser, open, give, expectScan, waitForScan } = require('../web/tests/harness.js');

function parseArguments(argv) {
  const options = { chromium: '/usr/bin/chromium' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'sample', 'out']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

async function shoot(browser, options, { locale, viewport, file, fullPage, toFile }) {
  const context = await browser.newContext({ locale, viewport, colorScheme: 'light' });
  const page = await context.newPage();
  await open(page, pathToFileURL(options.page).href);
  const shown = await give(page, options.sample);
  if (shown.state !== 'done') throw new Error(shown.summary);
  await expectScan(page);
  await page.click('#title-line');
  await waitForScan(page);
  if (toFile) await page.evaluate(() => document.querySelector('section.file').scrollIntoView());
  await page.screenshot({ path: path.join(options.out, file), fullPage });
  console.log(path.join(options.out, file));
  await context.close();
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const browser = await launchBrowser(options.chromium);
  try {
    await shoot(browser, options, {
      locale: 'en-US',
      viewport: { width: 1100, height: 800 },
      file: 'web-page.png',
      fullPage: true,
    });
    await shoot(browser, options, {
      locale: 'ja-JP',
      viewport: { width: 390, height: 844 },
      file: 'web-page-phone.png',
      fullPage: false,
      toFile: true,
    });
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error.stack);
  process.exitCode = 1;
});
