// One scan of one file by the page's entry point (bondscope-web.js and its
// WebAssembly program), in a fresh instance of the module: the runtime ends
// with the program, so an instance is never used twice.  Instantiating from
// a module compiled once costs a few milliseconds.
//
// The program reads the file's bytes through readPiece(), front to back,
// from the file's stream into one buffer kept for the whole scan (a reader
// that brings its own buffer), so a scan makes no garbage that grows with
// the file: the page's memory stays the same for a file of any size.
// Where the stream has no such reader (WebKit), or where the worker cannot
// read the file at all and the page reads it for the worker, the bytes come
// as slices of the file, a few asked for ahead: memory stays bounded too.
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
 *   readSlice(position, length)  where the bytes come from when not from
 *                `file` itself: resolves to an ArrayBuffer of the file's
 *                `length` bytes from `position` on (fewer only at its
 *                end), rejects when they cannot be read (optional)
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
    readPiece: options.readSlice
      ? sliceReader(options.file.size, options.readSlice)
      : pieceReader(options.file),
    // A zip archive's directory, at its end, is read apart from the pieces,
    // from wherever the pieces come from.
    readAt: (target, offset) => readAt(options.readSlice || sliceOf(options.file), target, offset),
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

// readSlice(position, length) for `blob`'s own bytes.
function sliceOf(blob) {
  return (position, length) => blob.slice(position, position + length).arrayBuffer();
}

// Reads the file's bytes from `offset` into the Uint8Array `target` through
// readSlice(position, length), apart from the pieces (a zip archive's
// directory, at its end), and resolves to how many, fewer only at the end.
async function readAt(readSlice, target, offset) {
  const bytes = new Uint8Array(await readSlice(offset, target.length));
  target.set(bytes);
  return bytes.length;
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
 * It rejects when the browser cannot read the file.  The blob's stream,
 * read into buffers of the reader's own, or slices of the blob where the
 * stream has no such reader.
 */
function pieceReader(blob) {
  let reader;
  try {
    reader = blob.stream().getReader({ mode: 'byob' });
  } catch {
    return sliceReader(blob.size, sliceOf(blob));
  }
  const ahead = []; // reads asked of the stream, oldest first
  const spare = []; // buffers free for the next read
  let piece = null; // the piece being copied out, from `offset` on
  let offset = 0;
  let ended = false;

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
    let got = 0;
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

/**
 * readPiece(target) as above, for a file of `size` bytes read a slice at a
 * time by readSlice(position, length) (an ArrayBuffer): kAhead slices of
 * kPiece bytes are asked for ahead of the program.  Each slice is a new
 * buffer, dropped once copied, so at most kAhead + 1 are alive.  A slice
 * shorter than asked for (the file shrank) ends the file there.
 */
function sliceReader(size, readSlice) {
  const ahead = []; // {read, length} asked for, oldest first
  let asked = 0; // where the next slice to ask for starts
  let piece = null; // the slice being copied out, from `offset` on
  let offset = 0;

  const askAhead = () => {
    while (ahead.length < kAhead && asked < size) {
      const length = Math.min(kPiece, size - asked);
      const read = readSlice(asked, length);
      read.catch(() => {}); // a failure is reported when its turn comes
      ahead.push({ read, length });
      asked += length;
    }
  };

  return async function readPiece(target) {
    let got = 0;
    while (got < target.length) {
      if (piece === null) {
        askAhead();
        const next = ahead.shift();
        if (!next) break;
        piece = new Uint8Array(await next.read);
        offset = 0;
        if (piece.length < next.length) {
          asked = size;
          ahead.length = 0;
        }
        askAhead();
      }
      const count = Math.min(piece.length - offset, target.length - got);
      target.set(piece.subarray(offset, offset + count), got);
      got += count;
      offset += count;
      if (offset === piece.length) piece = null;
    }
    return got;
  };
}
