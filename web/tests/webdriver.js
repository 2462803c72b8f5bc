// A minimal W3C WebDriver client over node's fetch, for WebKitGTK: its
// driver (WebKitWebDriver, Debian's webkit2gtk-driver) runs MiniBrowser in
// automation mode on a virtual display (xvfb-run), since the GTK browser
// has no headless mode.  Only the commands the WebKit test needs.
'use strict';

const { spawn } = require('node:child_process');
const net = require('node:net');

const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
// Every element reference in the protocol is an object under this key.
const kElement = 'element-6066-11e4-a52e-4f735466cecf';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One request; the protocol wraps every answer in {value}, an error as
// {value: {error, message}}.
async function command(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await response.json();
  if (!response.ok) {
    const error = new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    error.webdriver = value.error;
    throw error;
  }
  return value;
}

// Starts the driver on a virtual display, its environment (and so the
// browser's: languages, home) being `env`.  Resolves to {base, stop}; stop()
// ends the driver, the browser and the display, which run in a process
// group of their own.
async function startDriver({ driver = 'WebKitWebDriver', env = process.env } = {}) {
  const port = await freePort();
  const child = spawn(
    'xvfb-run',
    ['--auto-servernum', '--server-args=-screen 0 1280x1024x24', driver, `--port=${port}`],
    { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let log = '';
  child.stderr.on('data', (chunk) => {
    log += chunk;
  });
  let exited = false;
  child.on('exit', () => {
    exited = true;
  });
  const stop = async () => {
    if (exited) return;
    const gone = new Promise((resolve) => child.on('exit', resolve));
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      return;
    }
    // At most 5 s, a wait that keeps node from ending no longer.
    await Promise.race([gone, new Promise((resolve) => setTimeout(resolve, 5000).unref())]);
  };
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 200; i++) {
    if (exited) throw new Error(`${driver} ended: ${log}`);
    try {
      const status = await command(base, 'GET', '/status');
      if (status.ready) return { base, stop, log: () => log };
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  await stop();
  throw new Error(`${driver} never answered on ${base}: ${log}`);
}

// A session with MiniBrowser.  The methods are the protocol's commands.
// Full screen, MiniBrowser has no toolbar, whose width would keep the
// window wider than a phone's; the window can still be given any size.
async function newSession(base, { browser = kMiniBrowser } = {}) {
  const { sessionId } = await command(base, 'POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: browser, args: ['--automation', '--full-screen'] },
        unhandledPromptBehavior: 'dismiss',
      },
    },
  });
  const at = `/session/${sessionId}`;
  const call = (method, path, body) => command(base, method, `${at}${path}`, body);
  const session = {
    navigate: (url) => call('POST', '/url', { url }),
    // The browser's own reload of the page shown.
    refresh: () => call('POST', '/refresh', {}),
    // The value of `script`, a function body run in the page with `args`.
    execute: (script, ...args) => call('POST', '/execute/sync', { script, args }),
    // The same for a body that returns a promise.
    executeAsync: (script, ...args) =>
      call('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve((async () => { ${script} })(...arguments)).then(
                   (value) => done({ value }), (error) => done({ error: String(error) }));`,
        args,
      }).then((result) => {
        if (result.error) throw new Error(result.error);
        return result.value;
      }),
    find: async (css) => (await call('POST', '/element', { using: 'css selector', value: css }))[kElement],
    click: (element) => call('POST', `/element/${element}/click`, {}),
    // For a file input: the paths it is given, one per line.
    sendKeys: (element, text) => call('POST', `/element/${element}/value`, { text }),
    setWindowSize: (width, height) => call('POST', '/window/rect', { width, height }),
    // Polls `script` until it returns something true, and returns that.
    waitFor: async (script, timeout = 60000) => {
      const end = Date.now() + timeout;
      for (;;) {
        const value = await session.execute(script);
        if (value) return value;
        if (Date.now() > end) throw new Error(`never true: ${script}`);
        await sleep(50);
      }
    },
    quit: () => command(base, 'DELETE', at),
  };
  await call('POST', '/timeouts', { script: 120000, pageLoad: 60000 });
  return session;
}

module.exports = { startDriver, newSession, kMiniBrowser };
