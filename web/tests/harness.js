// What the browser test, the page benchmark (bench/page_bench.js) and the
// screenshots (docs/screenshots.js) share: a static server for the built
// page on the loopback address, Debian's chromium, headless, with nothing
// that calls out on its own, and the page's state as a user sees it.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

// Serves the one file `page` as / and /bondscope.html, nothing else, and
// notes every path asked for.
function serve(page) {
  const served = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    served.push(url.pathname);
    if (url.pathname !== '/' && url.pathname !== '/bondscope.html') {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    response.end(fs.readFileSync(page));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        served,
        origin: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

const kArgs = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function chromiumArgs() {
  // Chromium's sandbox refuses to start as root.
  return process.getuid && process.getuid() === 0 ? [...kArgs, '--no-sandbox'] : kArgs;
}

// The browser, for contexts of their own (a locale, a viewport each).
async function launchBrowser(executablePath) {
  return chromium.launch({ executablePath, headless: true, args: chromiumArgs() });
}

// Launches chromium with a profile of its own, which the benchmark finds
// its processes by; close() removes it again.
async function launch(executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bondscope-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: chromiumArgs(),
    viewport: { width: 1100, height: 800 },
    acceptDownloads: true,
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until it takes files.
async function open(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
}

// The page's state once a scan has ended, as the user sees it: the summary,
// and for each file its heading, state, summary, reports, charts and
// whether it offers downloads.  `reports` and `charts` gather every file's.
async function shownState(page) {
  return page.evaluate(() => {
    const charts = (root) =>
      [...root.querySelectorAll('svg.chart')].map((svg) =>
        [...svg.querySelectorAll('g.character')].map((row) => ({
          name: row.querySelector('text.name').textContent,
          talk: row.querySelector('text.talk-value').textContent,
          battle: row.querySelector('text.battle-value').textContent,
        })),
      );
    const reports = (root) => [...root.querySelectorAll('pre.report')].map((pre) => pre.textContent);
    const files = [...document.querySelectorAll('section.file')].map((section) => ({
      label: section.querySelector('h2').textContent,
      state: section.dataset.state,
      summary: section.querySelector('.file-summary').textContent,
      kind: section.querySelector('.file-kind:not([hidden])')?.textContent || '',
      reports: reports(section),
      charts: charts(section),
      downloads: !section.querySelector('.downloads').hidden,
    }));
    return {
      state: document.body.dataset.state,
      elapsed: Number(document.body.dataset.elapsed),
      summary: document.getElementById('summary').textContent,
      files,
      reports: reports(document),
      charts: charts(document),
    };
  });
}

async function waitForScan(page, timeout = 60000) {
  await page.waitForFunction(() => ['done', 'failed'].includes(document.body.dataset.state), null, {
    timeout,
    polling: 50,
  });
  return shownState(page);
}

// Marks the page as busy before an action that starts a scan, so that
// waitForScan waits for that scan's end rather than the last one's.
async function expectScan(page) {
  await page.evaluate(() => {
    document.body.dataset.state = 'giving';
  });
}

// Gives the page files (paths, or {name, mimeType, buffer}) through its
// file picker.
async function give(page, files, timeout) {
  await expectScan(page);
  await page.setInputFiles('#file', files);
  return waitForScan(page, timeout);
}

module.exports = { serve, launch, launchBrowser, open, shownState, waitForScan, expectScan, give };
