// What the browser test, the page benchmark (bench/page_bench.js) and the
// screenshots (docs/screenshots.js) share: a static server for the built
// page on the loopback address, Debian's chromium, headless, with nothing
// that calls out on its own, and the page's state as a user sees it.
// The WebKit test uses the server and the page's state over WebDriver,
// without playwright, so playwright-core is loaded only by the functions
// that launch chromium.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
// Loaded when first used: the node check shares this file's helpers and has
// neither package.
const chromium = () => require('playwright-core').chromium;
const axe = () => require('axe-core');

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

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// Serves the files of a folder, the site (build/web/site), as a static host
// does: / is index.html.  Notes every request as "METHOD PATH".  The folder
// can be swapped (`root`) as a host publishes a new release, and the network
// cut (`cut`): every connection is then dropped unanswered.  `extra` maps
// paths to [type, text] served besides the folder's files.
function serveSite(root, extra = {}) {
  const served = [];
  const site = { root, cut: false, served };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    served.push(`${request.method} ${url.pathname}`);
    if (site.cut) {
      request.socket.destroy();
      return;
    }
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.join(site.root, name);
    let body = null;
    let type = kTypes[path.extname(name)];
    if (extra[url.pathname]) {
      [type, body] = extra[url.pathname];
    } else if (request.method === 'GET' && !name.includes('/') && type && fs.existsSync(file)) {
      body = fs.readFileSync(file);
    }
    if (body === null) {
      response.writeHead(404);
      response.end();
      return;
    }
    // As a static host: the browser asks again each time (and so sees a new
    // release of sw.js at once).
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      site.origin = `http://127.0.0.1:${server.address().port}`;
      site.close = () => {
        server.closeAllConnections();
        return new Promise((done) => server.close(done));
      };
      resolve(site);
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
  return chromium().launch({ executablePath, headless: true, args: chromiumArgs() });
}

// Launches chromium with a profile of its own, which the benchmark finds
// its processes by; close() removes it again.
async function launch(executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bondscope-chromium-'));
  const context = await chromium().launchPersistentContext(profile, {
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
// Run in the page: a function with no free names, for playwright's evaluate
// and for WebDriver's execute (as its source text).
function pageState() {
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
}

async function shownState(page) {
  return page.evaluate(pageState);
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

// What axe-core's rules for WCAG 2.2 A and AA and its best practices find
// on the page, one line each.
async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    // Evaluated by the browser's debugging protocol, which the page's
    // Content-Security-Policy does not govern.
    await page.evaluate(axe().source);
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
      resultTypes: ['violations'],
    });
    return result.violations.map(
      (v) => `${v.id} (${v.impact}) ${v.help}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`,
    );
  });
}

module.exports = {
  accessibilityViolations,
  serve,
  serveSite,
  pageState,
  launch,
  launchBrowser,
  open,
  shownState,
  waitForScan,
  expectScan,
  give,
};
