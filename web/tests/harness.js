// What the browser test and the page benchmark share: a static server for
// the built page on the loopback address, and Debian's chromium, headless,
// with a fresh profile and nothing that calls out on its own.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves the files of `root` (no folders) and notes every path asked for.
function serve(root) {
  const served = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    served.push(url.pathname);
    const file = path.join(root, name);
    if (name.includes('/') || name.startsWith('.') || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    response.end(fs.readFileSync(file));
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

// Launches chromium with a profile of its own; close() removes it again.
async function launch(executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bondscope-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args,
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

// The page's state once a scan has ended, as the user sees it.
async function waitForScan(page, timeout = 60000) {
  await page.waitForFunction(
    () => ['done', 'failed'].includes(document.body.dataset.state),
    null,
    { timeout, polling: 50 },
  );
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    elapsed: Number(document.body.dataset.elapsed),
    summary: document.getElementById('summary').textContent,
    reports: [...document.querySelectorAll('pre.report')].map((pre) => pre.innerText),
    charts: [...document.querySelectorAll('svg.chart')].map((svg) =>
      [...svg.querySelectorAll('g.character')].map((row) => ({
        name: row.querySelector('text.name').textContent,
        talk: row.querySelector('text.talk-value').textContent,
        battle: row.querySelector('text.battle-value').textContent,
      })),
    ),
    downloads: !document.getElementById('download-sjis').disabled,
  }));
}

// Gives the page a file through its file picker.
async function give(page, file, timeout) {
  await page.evaluate(() => {
    document.body.dataset.state = 'giving';
  });
  await page.setInputFiles('#file', file);
  return waitForScan(page, timeout);
}

module.exports = { serve, launch, waitForScan, give };
