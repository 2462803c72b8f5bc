#!/usr/bin/env node
// The WebAssembly builds against the native program, under node.
//
//   node node_check.js --native BONDSCOPE --bsfixture BSFIXTURE
//       --wasm BONDSCOPE_JS --program PROGRAM_DIR --page-scripts PAGE_SOURCE_DIR
//       --sample CARD --work DIR
//
// 1. The program: bondscope.js (the command-line program in WebAssembly,
//    reading the host's files) and the native program run the same command
//    lines, every option set on every input plus the failures, in scratch
//    folders of the same contents.  Standard output, standard error, the exit
//    status and the report file written must be the same bytes.  Where the
//    two platforms' error texts differ, the case lists the WebAssembly text
//    it expects (KNOWN_DIFFERENCES), and the run reports it.
// 2. The page's entry point: bondscope-web.js (from PROGRAM_DIR) run through
//    scan-core.js (from PAGE_SOURCE_DIR), both loaded as plain scripts as the
//    page's worker has them, the very steps it takes, must hand over the native program's
//    report bytes save by save, chart figures that agree with them, progress
//    that ends at the file's size, and the native program's failure message.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { makeArchives } = require('./archives.js');
const { splitReports, affectionFigures } = require('./reports.js');

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) {
      throw new Error(`unexpected argument ${argv[i]}`);
    }
    options[argv[i].slice(2)] = path.resolve(argv[i + 1]);
  }
  for (const key of ['native', 'bsfixture', 'wasm', 'program', 'page-scripts', 'sample', 'work']) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

// Browsers, and node from 21 on, inflate raw deflate data (a zip member's)
// with DecompressionStream('deflate-raw'); Debian 12's node (18) knows only
// 'deflate' and 'gzip'.  There the check lends it node's own raw inflater,
// so that the page's entry point reads zipped cards under every node the
// test command meets (the browser tests use each browser's own).
(() => {
  try {
    new DecompressionStream('deflate-raw');
    return;
  } catch {}
  const { Duplex } = require('node:stream');
  const zlib = require('node:zlib');
  const Native = globalThis.DecompressionStream;
  globalThis.DecompressionStream = class DecompressionStream {
    constructor(format) {
      if (format !== 'deflate-raw') return new Native(format);
      const { readable, writable } = Duplex.toWeb(zlib.createInflateRaw());
      this.readable = readable;
      this.writable = writable;
    }
  };
})();

const options = parseArguments(process.argv.slice(2));
const fixtureDir = path.join(__dirname, 'fixtures');

let passed = 0;
let failed = 0;
const differences = [];

function check(name, body) {
  try {
    body();
    passed += 1;
  } catch (error) {
    failed += 1;
    console.log(`FAILED ${name}\n  ${String(error.message).replace(/\n/g, '\n  ')}`);
  }
}

async function checkAsync(name, body) {
  try {
    await body();
    passed += 1;
  } catch (error) {
    failed += 1;
    console.log(`FAILED ${name}\n  ${String(error.message).replace(/\n/g, '\n  ')}`);
  }
}

// --- Inputs -----------------------------------------------------------------

fs.rmSync(options.work, { recursive: true, force: true });
const inputDir = path.join(options.work, 'inputs');
fs.mkdirSync(inputDir, { recursive: true });

function buildFixture(name, recipe) {
  const target = path.join(inputDir, name);
  const run = spawnSync(options.bsfixture, [target], { input: recipe });
  if (run.status !== 0) {
    throw new Error(`bsfixture ${name}: ${run.stderr.toString()}`);
  }
}

fs.copyFileSync(options.sample, path.join(inputDir, 'card.mcr'));
for (const [name, recipe] of [
  ['several.bin', 'several.recipe'],
  ['wide.bin', 'wide-names.recipe'],
  ['controls.bin', 'controls.recipe'],
  ['none.bin', 'no-saves.recipe'],
]) {
  buildFixture(name, fs.readFileSync(path.join(fixtureDir, recipe)));
}
fs.writeFileSync(path.join(inputDir, 'empty.bin'), '');
// Long enough for several progress reports: saves between stretches of junk.
buildFixture(
  'long.bin',
  [
    'junk 5000000 41',
    'save',
    '  name 3 B4',
    '  talk 1 2 3 4',
    'end',
    'junk 6000000 42',
    'save',
    '  name 3 B5',
    '  battle 5 6 7 8',
    'end',
    'junk 100 43',
  ].join('\n'),
);
const inputs = ['card.mcr', 'several.bin', 'wide.bin', 'controls.bin', 'none.bin', 'empty.bin', 'long.bin'];

// --- 1. The program ---------------------------------------------------------

// A scratch folder holding a copy of every input, a folder and a file that
// the program cannot be given the wrong way round.
function scratch(name) {
  const dir = path.join(options.work, 'runs', name);
  fs.mkdirSync(dir, { recursive: true });
  for (const input of inputs) {
    fs.copyFileSync(path.join(inputDir, input), path.join(dir, input));
  }
  fs.mkdirSync(path.join(dir, 'folder'));
  fs.symlinkSync('card.mcr', path.join(dir, 'link.mcr'));
  spawnSync('mkfifo', [path.join(dir, 'pipe')]);
  return dir;
}

// Both programs are given argument 0 as node gives it to the WebAssembly
// one: the script's full path.
// `stdout`: a file in the scratch folder to append standard output to,
// instead of a pipe.
function runProgram(side, args, dir, stdout) {
  const out = stdout ? fs.openSync(path.join(dir, stdout), 'a') : 'pipe';
  const spawnOptions = { cwd: dir, timeout: 60000, stdio: ['ignore', out, 'pipe'] };
  try {
    const run =
      side === 'native'
        ? spawnSync(options.native, args, { ...spawnOptions, argv0: options.wasm })
        : spawnSync(process.execPath, [options.wasm, ...args], spawnOptions);
    if (run.error) throw run.error;
    return { status: run.status, stdout: run.stdout || Buffer.alloc(0), stderr: run.stderr };
  } finally {
    if (stdout) fs.closeSync(out);
  }
}

const optionSets = [[], ['-t'], ['-s'], ['-ts']];
const programCases = [];
for (const input of inputs) {
  for (const set of optionSets) {
    programCases.push({ name: `${input} ${set.join(' ')}`.trim(), args: [...set, input] });
  }
}
programCases.push(
  { name: 'options spelt otherwise', args: ['-S', 'card.mcr', '-tT', '-'] },
  { name: 'report to a file', args: ['-st', 'several.bin', 'out.txt'], output: 'out.txt' },
  { name: 'report file replaced', args: ['wide.bin', 'none.bin'], output: 'none.bin' },
  { name: 'help', args: ['-h'] },
  { name: 'help wins', args: ['card.mcr', '-xh'] },
  { name: 'no arguments', args: [] },
  { name: 'options only', args: ['-ts'] },
  { name: 'invalid option', args: ['-tx', 'card.mcr'] },
  { name: 'missing source', args: ['missing.bin'] },
  { name: 'source is a folder', args: ['folder'] },
  { name: 'source is a pipe', args: ['pipe'] },
  { name: 'destination is the source', args: ['card.mcr', 'card.mcr'] },
  { name: 'destination is a link to the source', args: ['card.mcr', 'link.mcr'] },
  { name: 'destination in a missing folder', args: ['card.mcr', 'nowhere/out.txt'] },
  { name: 'destination is a folder', args: ['card.mcr', 'folder'] },
  { name: 'destination is full', args: ['-ts', 'card.mcr', '/dev/full'] },
  { name: 'standard output to a file', args: ['-ts', 'several.bin'], stdout: 'out.txt', output: 'out.txt' },
  { name: 'standard output is the source', args: ['card.mcr'], stdout: 'card.mcr', output: 'card.mcr' },
);

// Where the platforms' error texts differ: the case, and the standard error
// the WebAssembly program writes instead of the native one's.  Everything
// else about such a case (output, status, files) must still be the same.
const KNOWN_DIFFERENCES = {
  // The C library in WebAssembly (musl) names ESPIPE otherwise than glibc.
  'source is a pipe': '${program}: Fatal error in fseek(): Invalid seek\n',
};

for (const [index, c] of programCases.entries()) {
  check(`program: ${c.name}`, () => {
    const results = {};
    for (const side of ['native', 'wasm']) {
      const dir = scratch(`${index}-${side}`);
      results[side] = runProgram(side, c.args, dir, c.stdout);
      if (c.output) {
        const file = path.join(dir, c.output);
        results[side].output = fs.existsSync(file) ? fs.readFileSync(file) : null;
      }
    }
    const { native, wasm } = results;
    assert.equal(wasm.status, native.status, 'exit status');
    assert.deepEqual(wasm.stdout, native.stdout, 'standard output');
    if (c.output) assert.deepEqual(wasm.output, native.output, `report file ${c.output}`);
    const known = KNOWN_DIFFERENCES[c.name]?.replace('${program}', options.wasm);
    if (known === undefined) {
      assert.equal(wasm.stderr.toString(), native.stderr.toString(), 'standard error');
    } else {
      assert.notEqual(native.stderr.toString(), known, 'listed as a difference, but the same');
      assert.equal(wasm.stderr.toString(), known, 'standard error (known difference)');
      differences.push({ name: c.name, native: native.stderr.toString(), wasm: known });
    }
  });
}

// --- 2. The page's entry point ----------------------------------------------

async function checkEntryPoint() {
  // The page's worker runs the module's glue and scan-core.js as one plain
  // script; here they run the same way, in a function that gives the glue
  // what node's module wrapper would (it reads files through NODEFS).
  const source = [
    path.join(options.program, 'bondscope-web.js'),
    path.join(options['page-scripts'], 'scan-core.js'),
  ]
    .map((file) => fs.readFileSync(file, 'utf8'))
    .join('\n');
  const glueFile = path.join(options.program, 'bondscope-web.js');
  const load = vm.runInThisContext(
    `(function (require, __filename, __dirname, module, exports) {\n${source}\n` +
      'return { createBondscope, runScan };\n})',
    { filename: 'worker-scripts.js' },
  );
  const { createBondscope: factory, runScan } = load(require, glueFile, path.dirname(glueFile), undefined, undefined);
  const wasmModule = await WebAssembly.compile(fs.readFileSync(path.join(options.program, 'bondscope-web.wasm')));

  // A file as a Blob: backed by the file where node can do that (20 and
  // later), read whole on node 18 (Debian 12's), which the fixtures allow.
  async function blobOf(file) {
    if (fs.openAsBlob) return fs.openAsBlob(file);
    return new Blob([fs.readFileSync(file)]);
  }

  // The file as the page's worker has it: a Blob (none for a missing name,
  // which the program never gets to read).
  async function scanFile(name, titleLine, statusTable, file, readSlice) {
    const saves = [];
    const progress = [];
    const kinds = [];
    const full = path.join(inputDir, name);
    const result = await runScan({
      factory,
      wasmModule,
      file: file || (fs.existsSync(full) ? await blobOf(full) : new Blob([])),
      readSlice,
      mount(FS) {
        FS.mkdir('/input');
        FS.mount(FS.filesystems.NODEFS, { root: inputDir }, '/input');
        FS.chdir('/input');
        return name;
      },
      titleLine,
      statusTable,
      onSave: (save) => saves.push(save),
      onProgress: (position, size) => progress.push([position, size]),
      onKind: (kind) => kinds.push(kind),
    });
    return { ...result, saves, progress, kinds };
  }

  for (const input of inputs) {
    for (const [titleLine, statusTable] of [[false, false], [true, false], [false, true], [true, true]]) {
      const flags = (titleLine ? 't' : '') + (statusTable ? 's' : '');
      await checkAsync(`entry point: ${input} -${flags}`, async () => {
        const native = spawnSync(options.native, flags ? [`-${flags}`, input] : [input], {
          cwd: inputDir,
          argv0: 'bondscope',
        });
        assert.equal(native.status, 0);
        const expected = native.stdout.length ? splitReports(native.stdout) : [];
        const got = await scanFile(input, titleLine, statusTable);
        assert.equal(got.exitCode, 0, `exit status (message: ${got.message})`);
        assert.equal(got.message, '');
        assert.equal(got.saves.length, expected.length, 'number of saves');
        // The kind of file, once, as the page's worker protocol names it.
        assert.deepEqual(got.kinds, ['plain'], 'the kind of file');
        got.saves.forEach((save, i) => {
          assert.deepEqual(Buffer.from(save.report), Buffer.from(expected[i]), `report of save ${i + 1}`);
          const figures = affectionFigures(expected[i], titleLine);
          assert.deepEqual(
            save.names.map((n) => Buffer.from(n)),
            figures.map((f) => f.name),
            `chart names of save ${i + 1}`,
          );
          assert.deepEqual(save.talk, figures.map((f) => f.talk), `talk points of save ${i + 1}`);
          assert.deepEqual(save.battle, figures.map((f) => f.battle), `battle points of save ${i + 1}`);
        });
        // Progress rises, and its last report is the whole file.
        const size = fs.statSync(path.join(inputDir, input)).size;
        assert.ok(got.progress.length >= 1, 'progress reported');
        for (let i = 1; i < got.progress.length; i++) {
          assert.ok(got.progress[i][0] >= got.progress[i - 1][0], 'progress never goes back');
        }
        assert.deepEqual(got.progress.at(-1), [size, size], 'the last progress report');
        if (size > 8 << 20) assert.ok(got.progress.length >= 3, 'progress during a long file');
      });
    }
  }

  await checkAsync('entry point: missing file', async () => {
    const native = spawnSync(options.native, ['missing.bin'], { cwd: inputDir, argv0: 'bondscope' });
    const got = await scanFile('missing.bin', true, true);
    assert.equal(got.exitCode, native.status);
    assert.equal(got.message + '\n', native.stderr.toString());
    assert.equal(got.saves.length, 0);
  });

  // A file's name is never taken for options, whatever it starts with.
  await checkAsync('entry point: a name that starts with a dash', async () => {
    fs.copyFileSync(path.join(inputDir, 'several.bin'), path.join(inputDir, '-t.bin'));
    const native = spawnSync(options.native, ['-s', './-t.bin'], { cwd: inputDir, argv0: 'bondscope' });
    const got = await scanFile('-t.bin', false, true);
    assert.equal(got.exitCode, 0, got.message);
    assert.deepEqual(Buffer.concat(got.saves.map((save) => save.report)), native.stdout);
    const missing = await scanFile('-missing.bin', false, false);
    assert.equal(missing.exitCode, 1);
    assert.equal(missing.message, 'bondscope: ./-missing.bin: No such file or directory');
  });

  // The bytes as the page reads them for a worker that cannot (WebKit from
  // disk): slices, asked for a few ahead, each a buffer of its own.
  const large = inputs.find((name) => fs.statSync(path.join(inputDir, name)).size > 8 << 20);
  const largeBytes = fs.readFileSync(path.join(inputDir, large));
  await checkAsync('entry point: the bytes in slices', async () => {
    const native = spawnSync(options.native, ['-ts', large], { cwd: inputDir, argv0: 'bondscope' });
    const asked = [];
    let inFlight = 0;
    let most = 0;
    const readSlice = async (position, length) => {
      asked.push([position, length]);
      most = Math.max(most, ++inFlight);
      await new Promise((resolve) => setImmediate(resolve));
      inFlight -= 1;
      return largeBytes.buffer.slice(largeBytes.byteOffset + position, largeBytes.byteOffset + position + length);
    };
    const got = await scanFile(large, true, true, undefined, readSlice);
    assert.equal(got.exitCode, 0, got.message);
    assert.deepEqual(Buffer.concat(got.saves.map((save) => save.report)), native.stdout);
    // Front to back, each slice asked for once, the last one short.
    let position = 0;
    for (const [start, length] of asked) {
      assert.equal(start, position);
      position += length;
    }
    assert.equal(position, largeBytes.length, 'the whole file, once');
    assert.ok(most <= 4, `at most 4 slices asked for at once, not ${most}`);
  });

  // The browser fails to read a file that changed on disk after it was
  // picked: the program stops as on any read error, after what it has read,
  // whether it reads the file's stream or slices of it.
  const failing = {
    stream: () => {
      let served = 0;
      return {
        size: largeBytes.length,
        stream: () =>
          new ReadableStream({
            type: 'bytes',
            pull(controller) {
              if (served >= 6 << 20) {
                controller.error(new Error('NotReadableError'));
                return;
              }
              controller.enqueue(new Uint8Array(largeBytes.subarray(served, served + 65536)));
              served += 65536;
            },
          }),
      };
    },
    slices: () => ({
      size: largeBytes.length,
      stream: () => {
        throw new TypeError('no stream of bytes');
      },
      slice: (start, end) => ({
        arrayBuffer: async () => {
          if (end > 6 << 20) throw new Error('NotReadableError');
          return new Uint8Array(largeBytes.subarray(start, end)).buffer;
        },
      }),
    }),
  };
  for (const [reading, make] of Object.entries(failing)) {
    await checkAsync(`entry point: the file cannot be read (${reading})`, async () => {
      const got = await scanFile(large, true, true, make());
      assert.equal(got.exitCode, 1);
      assert.equal(got.message, 'bondscope: Fatal error in fread(): I/O error');
      const [position, size] = got.progress.at(-1) || [0, 0];
      assert.equal(size, largeBytes.length);
      assert.ok(position >= 4 << 20 && position <= 6 << 20, `read up to the failure, ${position}`);
    });
  }

  // Archives as everyday tools make them, the sample and a file of several
  // saves inside: the page gives the native program's reports and
  // messages, members whose sizes follow their data included (read with
  // the central directory's sizes).  Not a gzip file of several members:
  // node's DecompressionStream reads on past a member's end, a browser's
  // does not (the browser test checks that one).
  const archiveDir = path.join(inputDir, 'archives');
  fs.mkdirSync(archiveDir, { recursive: true });
  fs.copyFileSync(path.join(inputDir, 'card.mcr'), path.join(archiveDir, 'card.mcr'));
  fs.copyFileSync(path.join(inputDir, 'several.bin'), path.join(archiveDir, 'several.bin'));
  for (const archive of makeArchives(archiveDir, ['card.mcr', 'several.bin'])) {
    if (archive.severalMembers) continue;
    await checkAsync(`entry point: ${archive.name}, made by a tool`, async () => {
      const name = path.join('archives', archive.name);
      const native = spawnSync(options.native, ['-ts', name], { cwd: inputDir, argv0: 'bondscope' });
      const got = await scanFile(name, true, true);
      const reports = Buffer.concat(got.saves.map((save) => save.report));
      assert.equal(got.exitCode, native.status, `exit status (message: ${got.message})`);
      assert.equal(got.message ? `${got.message}\n` : '', native.stderr.toString());
      assert.deepEqual(reports, native.stdout);
    });
  }
}

checkEntryPoint()
  .catch((error) => {
    failed += 1;
    console.log(`FAILED entry point\n  ${error.stack}`);
  })
  .finally(() => {
    if (differences.length > 0) {
      console.log('Error texts that differ between the native and the WebAssembly program:');
      for (const d of differences) {
        console.log(`  ${d.name}:\n    native: ${d.native.trimEnd()}\n    wasm:   ${d.wasm.trimEnd()}`);
      }
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exitCode = failed === 0 ? 0 : 1;
  });
