// One scan of one file by the page's entry point (bondscope-web.js and
// .wasm), in a fresh instance of the module: the runtime ends with the
// program, so an instance is never used twice.  Instantiating from a module
// compiled once costs a few milliseconds.
//
// Shared by the page's worker (loaded with importScripts) and the node check
// (loaded with require), so both run exactly the same steps.
(function (root) {
  'use strict';

  /**
   * Runs the entry point once.
   *   factory      createBondscope from bondscope-web.js
   *   wasmModule   the compiled WebAssembly.Module of bondscope-web.wasm
   *   mount(FS)    makes the file visible in the module's file system and
   *                returns the path to give the program
   *   title, status  the optional report sections (booleans)
   *   onSave(save)   for each save: {report: Uint8Array of Shift-JIS bytes,
   *                  names: four Uint8Arrays (Shift-JIS, affection order),
   *                  talk: four numbers, battle: four numbers}
   *   onProgress(position, size)  bytes read so far, every few MiB
   * Resolves to {status, message}: the exit status and the program's lines
   * on standard error.
   */
  async function runScan(options) {
    const messages = [];
    let exitStatus = null;
    const instance = await options.factory({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(options.wasmModule, imports).then(receive);
        return {};
      },
      // The runtime's default under node ends the whole process on exit;
      // here an exit ends only this run, as it does in the worker.
      quit(status, toThrow) {
        throw toThrow;
      },
      print() {},
      printErr(line) {
        messages.push(line);
      },
      onSave: options.onSave,
      onProgress: options.onProgress,
      onExit(status) {
        exitStatus = status;
      },
    });
    const path = options.mount(instance.FS);
    const sections =
      '-' + (options.title ? 't' : '') + (options.status ? 's' : '');
    const returned = instance.callMain([sections, path]);
    return {
      status: exitStatus === null ? returned : exitStatus,
      message: messages.join('\n'),
    };
  }

  if (typeof module === 'object' && module.exports) {
    module.exports = { runScan };
  } else {
    root.bondscopeScan = { runScan };
  }
})(typeof self !== 'undefined' ? self : this);
