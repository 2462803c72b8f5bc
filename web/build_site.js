#!/usr/bin/env node
// Makes the site: a folder any static host serves as it is, from which the
// page installs as an app and works with no network.
//
//   node build_site.js --page bondscope.html --manifest manifest.webmanifest
//       --sw sw.js --files "icon.svg;icon-192.png;icon-512.png" --out DIR
//       [--max-page-bytes N] [--max-site-bytes N]
//
// DIR gets, and holds nothing else:
//   index.html, bondscope.html   the page, the same bytes twice: the site's
//                                address opens the first, the second is
//                                the one to download for use from disk
//   manifest.webmanifest, the --files (the icons), as they are
//   sw.js                        the service worker, its @VERSION@ the first
//                                16 hex digits of the SHA-256 of every
//                                other file's name and bytes, its @FILES@
//                                the list it stores
//
// Fails (exit status 1) when the page is larger than --max-page-bytes
// (256 KiB) or the whole site larger than --max-site-bytes (512 KiB).
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

function parseArguments(argv) {
  const options = { 'max-page-bytes': String(256 * 1024), 'max-site-bytes': String(512 * 1024), files: '' };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ['page', 'manifest', 'sw', 'out']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const page = fs.readFileSync(options.page);
  if (page.length > Number(options['max-page-bytes'])) {
    throw new Error(`${options.page} is ${page.length} bytes, more than ${options['max-page-bytes']}`);
  }
  JSON.parse(fs.readFileSync(options.manifest, 'utf8')); // a typo fails here, not in a browser

  // What the worker stores, in this order; bondscope.html is not among
  // them: the worker answers for it with index.html, the same bytes.
  const files = new Map([
    ['index.html', page],
    ['manifest.webmanifest', fs.readFileSync(options.manifest)],
  ]);
  for (const file of options.files.split(';').filter(Boolean)) {
    files.set(path.basename(file), fs.readFileSync(file));
  }
  const digest = crypto.createHash('sha256');
  for (const [name, bytes] of files) {
    digest.update(`${name}\0${bytes.length}\0`);
    digest.update(bytes);
  }
  const version = digest.digest('hex').slice(0, 16);

  let worker = fs.readFileSync(options.sw, 'utf8');
  for (const key of ['@VERSION@', '@FILES@']) {
    if (worker.split(key).length !== 2) throw new Error(`${options.sw} must hold ${key} once`);
  }
  worker = worker.replace('@VERSION@', version).replace('@FILES@', JSON.stringify([...files.keys()]));

  const site = new Map([...files, ['bondscope.html', page], ['sw.js', Buffer.from(worker, 'utf8')]]);
  let total = 0;
  for (const bytes of site.values()) total += bytes.length;
  if (total > Number(options['max-site-bytes'])) {
    throw new Error(`the site would be ${total} bytes, more than ${options['max-site-bytes']}`);
  }

  // A folder of exactly these files: anything left from an earlier build
  // would be published with them.  Files only: a folder inside means DIR
  // is not the site's own, and nothing is removed.
  fs.mkdirSync(options.out, { recursive: true });
  const entries = fs.readdirSync(options.out, { withFileTypes: true });
  const folder = entries.find((entry) => !entry.isFile());
  if (folder) throw new Error(`${options.out} holds ${folder.name}, which is not a file: not a site's folder`);
  for (const entry of entries) {
    if (!site.has(entry.name)) fs.unlinkSync(path.join(options.out, entry.name));
  }
  for (const [name, bytes] of site) fs.writeFileSync(path.join(options.out, name), bytes);
  console.log(`${options.out}: ${site.size} files, ${total} bytes (${(total / 1024).toFixed(1)} KiB), version ${version}`);
}

try {
  main();
} catch (error) {
  console.error(`build_site.js: ${error.message}`);
  process.exitCode = 1;
}
