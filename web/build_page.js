#!/usr/bin/env node
// Makes the page one self-contained file, bondscope.html, that opens from
// disk (file://) with no server and no network:
//
//   node build_page.js --template page.html --style style.css
//       --scripts "strings.js;texts.js" --worker-scripts "glue.js;core.js;worker.js"
//       --wasm program.wasm --out bondscope.html [--max-bytes N]
//       [--strip-comments DIR --acorn ACORN_MODULE]
//
// The style and the page's scripts go inline, joined in the order given.
// The worker's scripts are joined after the program, which goes in as base64
// (kProgramBase64), into a block the browser does not run
// (<script type="text/x-bondscope-worker">); the page starts the worker
// from that text through a Blob URL.
//
// The Content-Security-Policy allows exactly the inline script and style
// written here, by their SHA-256 hashes, computed from the bytes written:
// no 'unsafe-inline', no request to anywhere but the site's own service
// worker and manifest (when a site serves the page), workers from blob: URLs
// and that service worker only, and WebAssembly compilation
// ('wasm-unsafe-eval').
//
// Fails (exit status 1) when an inline part could end its element early
// ("</script", "</style", "<!--") or when the page is larger than
// --max-bytes.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

let options = {};

function parseArguments(argv) {
  const options = { 'max-bytes': String(256 * 1024) };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ['template', 'style', 'scripts', 'worker-scripts', 'wasm', 'out']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

// The page's own scripts without their comments (and blank lines), which
// are for their readers, not the browser: the page goes on a site twice
// (index.html and bondscope.html), within 512 KiB.  acorn (the parser
// emscripten itself uses) finds the comments, so nothing inside a string or
// a template is touched.
function withoutComments(text) {
  const acorn = require(options.acorn);
  const cuts = [];
  acorn.parse(text, { ecmaVersion: 'latest', onComment: (block, body, start, end) => cuts.push([start, end]) });
  let out = '';
  let at = 0;
  for (const [start, end] of cuts) {
    out += text.slice(at, start);
    at = end;
  }
  out += text.slice(at);
  return out
    .split('\n')
    .map((line) => line.trimEnd())
    .filter((line) => line !== '')
    .join('\n');
}

function joined(list) {
  return list
    .split(';') // a CMake list: file names may hold blanks
    .filter(Boolean)
    .map((file) => {
      const text = fs.readFileSync(file, 'utf8');
      const own = options['strip-comments'] && path.resolve(file).startsWith(path.resolve(options['strip-comments']) + path.sep);
      return (own ? withoutComments(text) : text).trimEnd() + '\n';
    })
    .join('\n');
}

// Text that would end (or confuse the parsing of) its raw-text element.
function checkInline(name, text, element) {
  for (const bad of [`</${element}`, '<!--']) {
    if (text.toLowerCase().includes(bad)) throw new Error(`${name} holds "${bad}"`);
  }
  return text;
}

function hash(text) {
  return `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

function main() {
  options = parseArguments(process.argv.slice(2));
  const style = checkInline('the style', fs.readFileSync(options.style, 'utf8'), 'style');
  const script = checkInline('the page script', joined(options.scripts), 'script');
  const program = fs.readFileSync(options.wasm).toString('base64');
  const worker = checkInline(
    'the worker script',
    `const kProgramBase64 = '${program}';\n${joined(options['worker-scripts'])}`,
    'script',
  );
  const csp = [
    "default-src 'none'",
    `script-src ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    // The site's service worker, sw.js beside the page (blob: for the
    // scans' workers), its manifest and the manifest's icons (the browser
    // loads them under the page's policy): only asked for when a site serves
    // the page; from disk the page asks for none of them.
    "worker-src blob: 'self'",
    "manifest-src 'self'",
    "img-src data: 'self'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');

  const parts = { CSP: csp, STYLE: style, SCRIPT: script, WORKER: worker };
  const template = fs.readFileSync(options.template, 'utf8');
  const page = template.replace(/@(CSP|STYLE|SCRIPT|WORKER)@/g, (_, key) => {
    const part = parts[key];
    delete parts[key];
    if (part === undefined) throw new Error(`@${key}@ appears twice in ${options.template}`);
    return part;
  });
  const missing = Object.keys(parts);
  if (missing.length > 0) throw new Error(`${options.template} has no @${missing.join('@, @')}@`);

  const bytes = Buffer.byteLength(page, 'utf8');
  if (bytes > Number(options['max-bytes'])) {
    throw new Error(`${options.out} would be ${bytes} bytes, more than ${options['max-bytes']}`);
  }
  fs.writeFileSync(options.out, page);
  console.log(`${options.out}: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`);
}

try {
  main();
} catch (error) {
  console.error(`build_page.js: ${error.message}`);
  process.exitCode = 1;
}
