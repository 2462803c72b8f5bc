// One scan of one file by the page's entry point (bondscope-web.js and its
// WebAssembly program), in a fresh instance of the module: the runtime ends
// with the program, so an instance is never used twice.  Instantiating from
// a module compiled once costs a few milliseconds.
//
// The program reads the file's bytes through readPiece(), front to back,
// from the file's stream into one buffer kept for the whole scan (a reader
// that brings its own buffer), so a scan makes no garbage that grows with
// the file: the page's memory stays the same for a file of any size.
//
// Like every script of the page, this is a plain script: the page's build
// joins the worker's scripts (the module's glue, this file,
// worker-protocol.js, worker.js) into the one script the worker runs, and
// the node check loads the glue and this file the same way, so both run
// exactly the same steps.
'use strict';

/**
 * Runs the entry point once.
 *   factory      createBondscope from bondscope-web.js
 *   wasmModule   the compiled WebAssembly.Module of the program
 *   file         the file, as a Blob (a File in the page)
 *   mount(FS)    makes the file visible in the module's file system and
 *                returns the path to give the program, which opens it
 *                there (and so fails as the command line does on a name
 *                it cannot open) but reads its bytes from `file`
 *   titleLine, statusTable  the optional report sections (booleans)
 *   onSave(save)   for each save: {report: Uint8Array of Shift-JIS bytes,
 *                  names: four Uint8Arrays (Shift-JIS, affection order),
 *                  talk: four numbers, battle: four numbers}
 *   onProgress(position, size)  bytes read so far, every few MiB
 *   onKind(kind)   the kind of file, before its first save: "plain",
 *                  "zip", "gzip" or "chunked-zlib"
 * Resolves to {exitCode, message}: the program's exit status and its lines
 * on standard error.
 */
async function runScan(options) {
  const messages = [];
  let ended;
  const exited = new Promise((resolve) => {
    ended = resolve;
  });
  const instance = await options.factory({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(options.wasmModule, imports).then(receive);
      return {};
    },
    // The runtime's default under node ends the whole process on exit;
    // here an exit ends only this run, as it does in the worker.
    quit(exitCode, toThrow) {
      throw toThrow;
    },
    print() {},
    printErr(line) {
      messages.push(line);
    },
    onSave: options.onSave,
    onProgress: options.onProgress,
    onKind: options.onKind,
    readPiece: pieceReader(options.file),
    // The program always ends in exit(), at once or after it has slept.
    onExit: ended,
    onAbort(what) {
      messages.push(String(what));
      ended(1);
    },
  });
  const path = options.mount(instance.FS);
  const args = [];
  if (options.titleLine) args.push('-t');
  if (options.statusTable) args.push('-s');
  // The program reads its arguments as the command line does: a name that
  // starts with '-' would be taken for options, so it goes as ./NAME.
  args.push(path.startsWith('-') ? `./${path}` : path);
  instance.callMain(args);
  return { exitCode: await exited, message: messages.join('\n') };
}

// Size of each of the reader's own buffers; the program asks for more at a
// time, and one call fills it from several pieces.
const kPiece = 1 << 20;

// How many pieces the reader asks the file's stream for ahead of the
// program: the browser reads them while the program scans what it has.
const kAhead = 4;

/**
 * The one way the program gets a file's bytes: readPiece(target) for
 * `blob` fills the Uint8Array `target` (a view of the module's memory) with
 * the blob's next bytes, and resolves to how many, fewer only at the end.
 * It rejects when the browser cannot read the file.
 */
function pieceReader(blob) {
  let reader = null;
  const ahead = []; // reads asked of the stream, oldest first
  const spare = []; // buffers free for the next read
  let piece = null; // the piece being copied out, from `offset` on
  let offset = 0;
  let ended = false;
  let position = 0; // for the reader without buffers of its own

  // A read of the next piece into a buffer of the reader's own: the stream
  // hands the same memory back, so the buffers are reused, never garbage.
  const askAhead = () => {
    while (ahead.length < kAhead) {
      const buffer = spare.pop() || new ArrayBuffer(kPiece);
      const read = reader.read(new Uint8Array(buffer, 0, kPiece));
      read.catch(() => {}); // a failure is reported when its turn comes
      ahead.push(read);
    }
  };

  return async function readPiece(target) {
    if (reader === null) {
      try {
        reader = blob.stream().getReader({ mode: 'byob' });
      } catch {
        reader = false; // no such reader here: a slice at a time
      }
    }
    let got = 0;
    if (!reader) {
      while (got < target.length) {
        const end = Math.min(blob.size, position + target.length - got);
        if (end <= position) break;
        const slice = new Uint8Array(await blob.slice(position, end).arrayBuffer());
        target.set(slice, got);
        got += slice.length;
        position += slice.length;
      }
      return got;
    }
    while (got < target.length) {
      if (piece === null) {
        if (ended) break;
        askAhead();
        const { value, done } = await ahead.shift();
        if (done) {
          ended = true;
          break;
        }
        piece = value;
        offset = 0;
        askAhead();
      }
      const count = Math.min(piece.length - offset, target.length - got);
      target.set(piece.subarray(offset, offset + count), got);
      got += count;
      offset += count;
      if (offset === piece.length) {
        spare.push(piece.buffer);
        piece = null;
      }
    }
    return got;
  };
}
