// The page's worker: scans one file away from the page, so the page stays
// responsive however long the file is.  The file is mounted with WORKERFS,
// so the program finds it by its name, and its bytes reach the program a
// piece at a time from the file's stream (pieceReader in scan-core.js), so a
// dump of many gigabytes never has to fit in memory.  The page starts a
// worker for each file and ends it after.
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

self.onmessage = async (event) => {
  const { file, titleLine, statusTable } = event.data;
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
};
