#!/usr/bin/env node
// How fast the page shows a card, and what a large file costs it.
//
//   node page_bench.js --page BONDSCOPE_HTML --bsfixture BSFIXTURE --sample CARD
//       [--chromium PATH] [--runs N] [--rounds N] [--sizes "256 1024"] [--tmp DIR]
//
// The page is opened from disk (file://), as a user opens it.
// 1. The sample card (128 KiB), given to the page --runs times (default 10):
//    the time from the file being given to its reports and charts being laid
//    out, as the page measures it (performance.now() in the file picker's
//    change handler to the first animation frame after the last save is
//    shown).
// 2. For each size in MiB (default 256 and 1024), a file of pseudo-random
//    bytes with a save at its start, its middle and its end, built in --tmp
//    (default $TMPDIR) and removed afterwards: the scan's time, how often
//    the page showed progress, and the peak memory of the whole browser
//    (proportional set size, every process of it added up), sampled every
//    100 ms.
//    Peak memory that does not grow with the size is the point: the last
//    line gives the growth from the smallest size to the largest.
//    Against the page's scan, in the same browser and taking turns with it
//    --rounds times (default 3), the browser's own rate of reading the same
//    file: a worker reading the file's stream to its end, with a reader
//    that brings its own buffer, as the page's reader does, doing nothing
//    with the bytes.  The medians of both, and their ratio.
'use strict';

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { launch, open, give } = require('../web/tests/harness.js');

function parseArguments(argv) {
  const options = { chromium: '/usr/bin/chromium', runs: '10', rounds: '3', sizes: '256 1024', tmp: os.tmpdir() };
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`unexpected argument ${argv[i]}`);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ['page', 'bsfixture', 'sample']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

const options = parseArguments(process.argv.slice(2));

// Every process of the browser: the one started with our profile and all
// its descendants.
function browserProcesses(profile) {
  const parents = new Map();
  let root = null;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = fs.readFileSync(`/proc/${entry}/status`, 'utf8');
      parents.set(entry, /^PPid:\s+(\d+)/m.exec(status)[1]);
      if (root === null) {
        const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
        if (cmdline.includes(`--user-data-dir=${profile}`) && !cmdline.includes('--type=')) root = entry;
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = new Set(root ? [root] : []);
  let grown = true;
  while (grown) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  return [...tree];
}

// "browser" for the main process, else its --type (renderer, gpu-process...).
function processKind(pid) {
  try {
    const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const type = /--type=([a-z-]+)/.exec(cmdline);
    if (!type) return 'browser';
    const service = /--utility-sub-type=([\w.]+)/.exec(cmdline);
    return service ? `${type[1]}:${service[1].split('.').pop()}` : type[1];
  } catch {
    return 'gone';
  }
}

// Proportional set size: each process's own memory plus its share of what
// it shares with the others, so the sum counts shared pages once.
// `field` Pss_Anon leaves out pages of mapped files, which the system can
// drop and read again.
function memoryKiB(pids, field = 'Pss') {
  let total = 0;
  for (const pid of pids) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(rollup)[1]);
    } catch {
      // Gone, or a kernel thread.
    }
  }
  return total;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The browser reading `file` through its stream in a worker of the page's
// own kind (from a Blob URL), to the end: the seconds it took, from the
// file being handed to the worker.  The file is given to an input of the
// benchmark's own, added to the page for it.
async function streamRead(page, file) {
  await page.evaluate(() => {
    if (document.getElementById('bench-file')) return;
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'bench-file';
    input.hidden = true;
    document.body.append(input);
  });
  await page.setInputFiles('#bench-file', file);
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const source = `self.onmessage = async (event) => {
          const reader = event.data.stream().getReader({ mode: 'byob' });
          let buffer = new ArrayBuffer(1 << 20);
          let total = 0;
          for (;;) {
            const { value, done } = await reader.read(new Uint8Array(buffer, 0, buffer.byteLength));
            if (done) break;
            total += value.length;
            buffer = value.buffer;
          }
          self.postMessage(total);
        };`;
        const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
        const worker = new Worker(url);
        const file = document.getElementById('bench-file').files[0];
        const started = performance.now();
        worker.onmessage = (event) => {
          const seconds = (performance.now() - started) / 1000;
          worker.terminate();
          URL.revokeObjectURL(url);
          if (event.data !== file.size) reject(new Error(`read ${event.data} of ${file.size} bytes`));
          resolve(seconds);
        };
        worker.onerror = (event) => reject(new Error(event.message));
        worker.postMessage(file);
      }),
  );
}

async function main() {
  const browser = await launch(options.chromium);
  const work = fs.mkdtempSync(path.join(options.tmp, 'bondscope-page-bench-'));
  try {
    const page = await browser.context.newPage();
    await open(page, pathToFileURL(path.resolve(options.page)).href);

    const times = [];
    for (let i = 0; i < Number(options.runs); i++) {
      const shown = await give(page, options.sample);
      if (shown.state !== 'done') throw new Error(shown.summary);
      times.push(shown.elapsed);
    }
    console.log(
      `sample card, 128 KiB, ${times.length} runs: reports and charts shown after ` +
        `median ${median(times)} ms, fastest ${Math.min(...times)} ms, slowest ${Math.max(...times)} ms`,
    );

    const pids = () => browserProcesses(browser.profile);
    console.log(`browser at rest: ${(memoryKiB(pids()) / 1024).toFixed(0)} MiB (proportional set size)`);
    const peaks = [];
    for (const size of options.sizes.split(/\s+/).filter(Boolean).map(Number)) {
      const file = path.join(work, `${size}mib.bin`);
      const third = Math.floor((size * 1048576 - 3 * 8192) / 2);
      const save = (n) => `save\n  name 3 B${n}\n  talk ${n} 2 3 4\nend\n`;
      const recipe = `${save(4)}junk ${third} 1\n${save(5)}junk ${third} 2\n${save(6)}`;
      const built = spawnSync(options.bsfixture, [file], { input: recipe });
      if (built.status !== 0) throw new Error(built.stderr.toString());

      let peak = 0;
      const peakByKind = {};
      const progress = new Set();
      const sampler = setInterval(() => {
        const list = pids();
        peak = Math.max(peak, memoryKiB(list));
        for (const pid of list) {
          const kind = processKind(pid);
          peakByKind[kind] = Math.max(peakByKind[kind] || 0, memoryKiB([pid]));
          peakByKind[`${kind} anonymous`] = Math.max(
            peakByKind[`${kind} anonymous`] || 0,
            memoryKiB([pid], 'Pss_Anon'),
          );
        }
      }, 100);
      const watcher = setInterval(async () => {
        try {
          progress.add(await page.evaluate(() => document.getElementById('progress').value));
        } catch {
          // The page is busy; the next look will do.
        }
      }, 250);
      const scans = [];
      const reads = [];
      let shown = null;
      // Once unmeasured, so that both read the file from the page cache.
      await streamRead(page, file);
      for (let round = 0; round < Number(options.rounds); round++) {
        shown = await give(page, file, 600000);
        if (shown.state !== 'done' || shown.reports.length !== 3) break;
        scans.push(shown.elapsed / 1000);
        reads.push(await streamRead(page, file));
      }
      clearInterval(sampler);
      clearInterval(watcher);
      fs.rmSync(file);
      if (shown.state !== 'done' || shown.reports.length !== 3) throw new Error(shown.summary);
      const scan = median(scans);
      const read = median(reads);
      // Each round's two runs share the machine's state of the moment: their
      // ratio is steadier than the ratio of the medians on a busy machine.
      const ratio = median(scans.map((t, i) => t / reads[i]));
      console.log(
        `${size} MiB, ${scans.length} rounds: the page scans it in ${scan.toFixed(2)} s ` +
          `(${(size / scan).toFixed(0)} MiB/s), the browser reads its stream in a worker in ` +
          `${read.toFixed(2)} s (${(size / read).toFixed(0)} MiB/s): ${(scan / read).toFixed(2)} times as long; ` +
          `median of the rounds' ratios ${ratio.toFixed(2)} ` +
          `[scans ${scans.map((t) => t.toFixed(2)).join(', ')}; reads ${reads.map((t) => t.toFixed(2)).join(', ')}]`,
      );
      peaks.push({ size, peak, renderer: peakByKind.renderer || 0 });
      console.log(
        `${size} MiB: ${progress.size} progress positions seen, ` +
          `browser peak ${(peak / 1024).toFixed(0)} MiB (proportional set size); by process: ` +
          Object.entries(peakByKind)
            .map(([kind, kib]) => `${kind} ${(kib / 1024).toFixed(0)}`)
            .join(', '),
      );
    }
    if (peaks.length >= 2) {
      const [first, last] = [peaks[0], peaks.at(-1)];
      const growth = (field) => ((last[field] - first[field]) / 1024).toFixed(0);
      console.log(
        `from ${first.size} MiB to ${last.size} MiB the browser's peak grew by ${growth('peak')} MiB, ` +
          `its renderer's by ${growth('renderer')} MiB`,
      );
    }
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.log(error.stack);
  process.exitCode = 1;
});
