#!/usr/bin/env node
// The page from disk in a second engine: Debian's Firefox ESR, headless,
// driven through WebDriver BiDi (the browser's own protocol, over node's
// WebSocket: run with --experimental-websocket on node 20).
//
//   node --experimental-websocket firefox_test.js --page BONDSCOPE_HTML
//       --native BONDSCOPE --sample CARD --work DIR [--firefox PATH]
//
// Opens bondscope.html from file:// with the browser's languages set to
// Japanese first, gives it the sample card and checks the page's language,
// the shown reports against the native program's, the charts' count, and
// that the switch turns the page English.
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

function parseArguments(argv) {
  const options = { firefox: '/usr/bin/firefox-esr' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['page', 'native', 'sample', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));

// Starts Firefox with a fresh profile and resolves to its BiDi address.
function startFirefox(profile) {
  fs.writeFileSync(
    path.join(profile, 'user.js'),
    ['user_pref("intl.accept_languages", "ja, en-US");', 'user_pref("browser.shell.checkDefaultBrowser", false);'].join(
      '\n',
    ),
  );
  const child = spawn(
    options.firefox,
    ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0'],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  return new Promise((resolve, reject) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const match = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(text);
      if (match) resolve({ child, address: match[1] });
    });
    child.on('exit', (code) => reject(new Error(`firefox ended (${code}): ${text}`)));
  });
}

// A minimal BiDi client: send(method, params) resolves to the result.
function connect(address) {
  const socket = new WebSocket(`${address}/session`);
  let next = 1;
  const pending = new Map();
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.type === 'error') waiting.reject(new Error(`${message.error}: ${message.message}`));
    else waiting.resolve(message.result);
  };
  const send = (method, params) =>
    new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve, reject });
      socket.send(JSON.stringify({ id, method, params }));
    });
  return new Promise((resolve, reject) => {
    socket.onopen = () => resolve({ send, close: () => socket.close() });
    socket.onerror = () => reject(new Error(`cannot connect to ${address}`));
  });
}

async function main() {
  fs.rmSync(options.work, { recursive: true, force: true });
  const profile = path.join(options.work, 'profile');
  fs.mkdirSync(profile, { recursive: true });
  const { child, address } = await startFirefox(profile);
  let bidi = null;
  try {
    bidi = await connect(address);
    await bidi.send('session.new', { capabilities: {} });
    const { contexts } = await bidi.send('browsingContext.getTree', {});
    const context = contexts[0].context;
    const evaluate = async (expression) => {
      const { result } = await bidi.send('script.evaluate', {
        expression,
        target: { context },
        awaitPromise: true,
      });
      return result.value;
    };
    const waitFor = async (expression) => {
      for (let i = 0; i < 300; i++) {
        if (await evaluate(expression)) return;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error(`never true: ${expression}`);
    };
    await bidi.send('browsingContext.navigate', {
      context,
      url: pathToFileURL(options.page).href,
      wait: 'complete',
    });
    await waitFor("document.body.dataset.state === 'ready'");
    assert.equal(await evaluate('document.documentElement.lang'), 'ja', 'Japanese first: the page is Japanese');

    const { result: input } = await bidi.send('script.evaluate', {
      expression: "document.getElementById('file')",
      target: { context },
      awaitPromise: false,
    });
    await bidi.send('input.setFiles', { context, element: { sharedId: input.sharedId }, files: [options.sample] });
    await waitFor("['done', 'failed'].includes(document.body.dataset.state)");
    const shown = JSON.parse(
      await evaluate(
        "JSON.stringify({state: document.body.dataset.state, summary: document.getElementById('summary').textContent, " +
          "reports: [...document.querySelectorAll('pre.report')].map((pre) => pre.textContent), " +
          "charts: document.querySelectorAll('svg.chart').length})",
      ),
    );
    const expected = spawnSync(options.native, ['-ts', options.sample]).stdout;
    assert.equal(shown.state, 'done', shown.summary);
    assert.equal(shown.reports.join(''), new TextDecoder('shift_jis').decode(expected), 'the reports');
    assert.equal(shown.charts, 3, 'one chart per save');
    assert.match(shown.summary, /セーブが 3 件あります。$/);
    await evaluate("document.querySelector('button[data-language=\"en\"]').click()");
    assert.equal(await evaluate('document.documentElement.lang'), 'en');
    assert.match(await evaluate("document.getElementById('summary').textContent"), /^3 saves in /);
    console.log('firefox: the page from file://, Japanese first, the sample shown as the program writes it: ok');
  } finally {
    if (bidi) {
      await bidi.send('browser.close', {}).catch(() => {});
      bidi.close();
    }
    child.kill();
  }
}

main().catch((error) => {
  console.log(`FAILED ${error.stack}`);
  process.exitCode = 1;
});
