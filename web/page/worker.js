// The page's worker: scans one file away from the page, so the page stays
// responsive however long the file is.  The file is mounted with WORKERFS,
// so the program finds it by its name, and its bytes reach the program a
// piece at a time from the file's stream (pieceReader in scan-core.js), so a
// dump of many gigabytes never has to fit in memory.  The page starts a
// worker for each file and ends it after.
//
// WebKit does not let this worker (started from a Blob URL) read a File
// picked on a page opened from disk: every read fails (NotReadableError),
// though the page reads the same File and the worker reads it when the
// page is served.  So the worker first reads one byte of the file; when it
// cannot, it asks the page for the file's bytes, a slice at a time and a
// few ahead, and the page transfers each slice's buffer to it: the scan
// still runs here, and no more than a few slices are held at once.
//
// The page's build puts the program (kProgramBase64), the module's glue
// (createBondscope), scan-core.js and worker-protocol.js (the messages
// in and out) before this script.
'use strict';

// Compiled as soon as the worker starts, before it is given a file.
const compiled = (() => {
  const text = atob(kProgramBase64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return WebAssembly.compile(bytes);
})();
compiled.catch(() => {}); // reported with the file it fails

// Saves go to the page in batches: one message per save would cost more than
// the scan itself on a dump with a save every 8 KiB.
const kBatch = 256;

// The reads asked of the page, by the position they start at.
const pageReads = new Map();

function readThroughPage(position, length) {
  return new Promise((resolve, reject) => {
    pageReads.set(position, { resolve, reject });
    self.postMessage(workerProtocol.read(position, length));
  });
}

function pageRead(message) {
  const waiting = pageReads.get(message.position);
  if (!waiting) return;
  pageReads.delete(message.position);
  if (message.buffer) waiting.resolve(message.buffer);
  else waiting.reject(new Error(message.error));
}

async function readableHere(file) {
  if (file.size === 0) return true;
  try {
    await file.slice(0, 1).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

self.onmessage = (event) => {
  if (event.data.type === 'bytes') pageRead(event.data);
  else scan(event.data);
};

async function scan({ file, titleLine, statusTable }) {
  let batch = [];
  const flush = () => {
    if (batch.length === 0) return;
    self.postMessage(workerProtocol.saves(batch));
    batch = [];
  };
  try {
    const result = await runScan({
      factory: createBondscope,
      wasmModule: await compiled,
      file,
      readSlice: (await readableHere(file)) ? undefined : readThroughPage,
      mount(FS) {
        FS.mkdir('/input');
        FS.mount(FS.filesystems.WORKERFS, { files: [file] }, '/input');
        FS.chdir('/input');
        return file.name;
      },
      titleLine,
      statusTable,
      onSave(save) {
        batch.push(save);
        if (batch.length >= kBatch) flush();
      },
      onKind(kind) {
        self.postMessage(workerProtocol.kind(kind));
      },
      onProgress(position, size) {
        flush();
        self.postMessage(workerProtocol.progress(position, size));
      },
    });
    flush();
    self.postMessage(workerProtocol.ended(result.exitCode, result.message));
  } catch (error) {
    flush();
    self.postMessage(workerProtocol.failed(String((error && error.message) || error)));
  }
}
