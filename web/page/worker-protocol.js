// What the page and its worker say to each other.  This script is part of
// both: the page's build joins it into the page's script and into the
// worker's, so both sides build and read the same messages.
//
// The page gives a worker one file to scan:
//   {file, titleLine, statusTable}        the File, and the report's optional
//                                         sections (booleans)
// The worker answers, in this order:
//   {type: 'kind', kind}                  the kind of file, by its first bytes:
//                                         one of kFileKinds, before any save
//   {type: 'saves', saves: [...]}         saves in the file's order, a batch
//                                         at a time (see scan-core.js)
//   {type: 'progress', position, size}    bytes read so far, every few MiB
// and last, once:
//   {type: 'file', exitCode, message}     the program ended: its exit status
//                                         and its lines on standard error
//   {type: 'file', failure}               the worker could not run it
// A worker scans one file and is ended after it.
'use strict';

// The kinds of file the program reads, as the entry point names them
// (web_main.cc): keys that stay the same whatever the program's own
// messages call them.
const kFileKinds = ['plain', 'zip', 'gzip', 'chunked-zlib'];

const workerProtocol = {
  // The page's request.
  scanRequest(file, sections) {
    return { file, titleLine: sections.titleLine, statusTable: sections.statusTable };
  },

  // The worker's messages.
  kind: (kind) => ({ type: 'kind', kind }),
  saves: (saves) => ({ type: 'saves', saves }),
  progress: (position, size) => ({ type: 'progress', position, size }),
  ended: (exitCode, message) => ({ type: 'file', exitCode, message }),
  failed: (failure) => ({ type: 'file', failure }),

  // Hands a message of the worker to the page's handler of its kind:
  // onKind(kind), onSaves(saves), onProgress(position, size), and
  // onEnd(result) with result {exitCode, message} or {failure}.
  dispatch(message, handlers) {
    switch (message.type) {
      case 'kind':
        handlers.onKind(message.kind);
        break;
      case 'saves':
        handlers.onSaves(message.saves);
        break;
      case 'progress':
        handlers.onProgress(message.position, message.size);
        break;
      case 'file':
        handlers.onEnd(
          message.failure !== undefined
            ? { failure: message.failure }
            : { exitCode: message.exitCode, message: message.message },
        );
        break;
      default:
        throw new Error(`unknown message from the worker: ${message.type}`);
    }
  },
};
