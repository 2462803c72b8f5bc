// The page's worker: runs the scan away from the page, so the page stays
// responsive however long the file is.  The picked file is mounted with
// WORKERFS, so the program finds it by its name, and its bytes reach the
// program a piece at a time from the file's stream (scan-core.js), so a dump
// of many gigabytes never has to fit in memory.
//
// Messages in:  {file, title, status}
// Messages out: {type: 'saves', saves: [...]}  (in order, a batch at a time)
//               {type: 'progress', position, size}
//               {type: 'done', status, message}
//               {type: 'failed', message}  (the worker itself failed)
'use strict';
importScripts('bondscope-web.js', 'scan-core.js');

let compiled = null;

async function wasmModule() {
  if (compiled === null) {
    const response = await fetch('bondscope-web.wasm');
    if (!response.ok) throw new Error('bondscope-web.wasm: ' + response.status);
    compiled = await WebAssembly.compile(await response.arrayBuffer());
  }
  return compiled;
}

// Saves go to the page in batches: one message per save would cost more than
// the scan itself on a dump with a save every 8 KiB.
const kBatch = 256;

self.onmessage = async (event) => {
  const { file, title, status } = event.data;
  let batch = [];
  const flush = () => {
    if (batch.length === 0) return;
    self.postMessage({ type: 'saves', saves: batch });
    batch = [];
  };
  try {
    const result = await self.bondscopeScan.runScan({
      factory: self.createBondscope,
      wasmModule: await wasmModule(),
      file,
      mount(FS) {
        FS.mkdir('/input');
        FS.mount(FS.filesystems.WORKERFS, { files: [file] }, '/input');
        FS.chdir('/input');
        return file.name;
      },
      title,
      status,
      onSave(save) {
        batch.push(save);
        if (batch.length >= kBatch) flush();
      },
      onProgress(position, size) {
        flush();
        self.postMessage({ type: 'progress', position, size });
      },
    });
    flush();
    self.postMessage({ type: 'done', status: result.status, message: result.message });
  } catch (error) {
    flush();
    self.postMessage({ type: 'failed', message: String(error && error.message || error) });
  }
};
