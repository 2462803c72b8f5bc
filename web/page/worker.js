// The page's worker: runs the scans away from the page, so the page stays
// responsive however long a file is.  Each picked file is mounted with
// WORKERFS, so the program finds it by its name, and its bytes reach the
// program a piece at a time from the file's stream (pieceReader in
// scan-core.js), so a dump of many gigabytes never has to fit in memory.
//
// The page's build puts the program (kProgramBase64), the module's glue
// (createBondscope) and scan-core.js before this script.
//
// Messages in:  {type: 'scan', id, files: [File...], titleLine, statusTable}
// Messages out, each with the scan's id and the file's index:
//   {type: 'start'}                      the file's scan begins
//   {type: 'saves', saves: [...]}        in order, a batch at a time
//   {type: 'progress', position, size}
//   {type: 'kind', kind}                 what kind of file it is (see
//                                        scan-core.js), before its saves
//   {type: 'file', exitCode, message}    the program ended
//   {type: 'file', failure}              the worker could not run it
// and, after the last file, {type: 'done', id}.
'use strict';

let compiled = null;

function programModule() {
  if (compiled === null) {
    const text = atob(kProgramBase64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// Saves go to the page in batches: one message per save would cost more than
// the scan itself on a dump with a save every 8 KiB.
const kBatch = 256;

async function scanOne(id, index, file, sections) {
  let batch = [];
  const flush = () => {
    if (batch.length === 0) return;
    self.postMessage({ type: 'saves', id, index, saves: batch });
    batch = [];
  };
  self.postMessage({ type: 'start', id, index });
  try {
    const result = await runScan({
      factory: createBondscope,
      wasmModule: await programModule(),
      file,
      mount(FS) {
        FS.mkdir('/input');
        FS.mount(FS.filesystems.WORKERFS, { files: [file] }, '/input');
        FS.chdir('/input');
        return file.name;
      },
      ...sections,
      onSave(save) {
        batch.push(save);
        if (batch.length >= kBatch) flush();
      },
      onKind(kind) {
        self.postMessage({ type: 'kind', id, index, kind });
      },
      onProgress(position, size) {
        flush();
        self.postMessage({ type: 'progress', id, index, position, size });
      },
    });
    flush();
    self.postMessage({ type: 'file', id, index, exitCode: result.exitCode, message: result.message });
  } catch (error) {
    flush();
    self.postMessage({ type: 'file', id, index, failure: String((error && error.message) || error) });
  }
}

// One file after the other: a file that fails does not stop the rest.
self.onmessage = async (event) => {
  const { id, files, titleLine, statusTable } = event.data;
  for (const [index, file] of files.entries()) {
    await scanOne(id, index, file, { titleLine, statusTable });
  }
  self.postMessage({ type: 'done', id });
};
