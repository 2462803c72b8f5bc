// The scans: the one owner of what is being scanned.  Each file is scanned
// in a worker of its own, started from the page's own copy of its script,
// so the page needs no server.  A worker that has scanned is ended, never
// given another file: a worker kept for scan after scan of large files was
// seen to stall, its reads of the next file never answered.  The next
// worker is started while a file is scanned, so it has compiled the
// program by the time it is needed.  A new set of files while a scan runs
// ends that scan's worker.
'use strict';

const scanner = {
  workerUrl: URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }),
  ),
  spare: null, // started, not yet given a file
  active: null, // scanning a file
  id: 0, // the scan now; a worker's messages from an earlier one are ignored
  files: [], // the set shown: [{file, label}]
  sections: null, // {titleLine, statusTable} of the scan now
  views: [],
  startedAt: 0,
  list: document.getElementById('files'),

  // Starts the first worker, so the program is compiled before any file.
  prepare() {
    this.spare = new Worker(this.workerUrl);
  },

  takeWorker() {
    const worker = this.spare || new Worker(this.workerUrl);
    this.spare = new Worker(this.workerUrl);
    return worker;
  },

  // Scans `files` ([{file, label}]) one after the other, with the report
  // sections `sections`; `startedAt` is when the user gave them.
  start(files, sections, startedAt = performance.now()) {
    this.files = files;
    this.sections = sections;
    this.startedAt = startedAt;
    this.id += 1;
    if (this.active !== null) {
      this.active.terminate();
      this.active = null;
    }
    this.views = files.map(({ file, label }, index) => new FileView(file, label, index));
    this.list.replaceChildren(...this.views.map((view) => view.section));
    texts.sweep();
    // One file: the page's summary above says all its own would.
    this.list.classList.toggle('single', this.views.length === 1);
    setPageState('scanning');
    pageStatus.begin();
    this.scanFile(this.id, 0);
  },

  // The same files again, with other sections; nothing when there are none.
  rescan(sections) {
    if (this.files.length > 0) this.start(this.files, sections);
  },

  // Scans file `index` of scan `id`, then the next: a file that fails stops
  // none of the others.
  scanFile(id, index) {
    if (id !== this.id) return;
    if (index >= this.views.length) {
      this.finish();
      return;
    }
    const view = this.views[index];
    const worker = this.takeWorker();
    this.active = worker;
    const next = (failure) => {
      worker.terminate();
      if (id !== this.id) return;
      this.active = null;
      view.finish(failure);
      this.scanFile(id, index + 1);
    };
    const handlers = {
      onKind: (kind) => view.setKind(kind),
      onSaves: (saves) => view.addSaves(saves),
      onProgress: (position, size) => pageStatus.reading(view, index, this.views.length, position, size),
      onEnd: (result) => {
        if (result.failure !== undefined) {
          next(texts.text('stopped', result.failure));
        } else if (result.exitCode !== 0) {
          next(result.message || texts.text('failedStatus', result.exitCode));
        } else {
          next(null);
        }
      },
    };
    worker.onmessage = (event) => {
      if (id === this.id) workerProtocol.dispatch(event.data, handlers);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (id === this.id) next(texts.text('stopped', event.message || 'worker error'));
    };
    view.start();
    pageStatus.reading(view, index, this.views.length);
    worker.postMessage(workerProtocol.scanRequest(view.file, this.sections));
  },

  finish() {
    pageStatus.finish(this.views);
    const failed = this.views.length === 1 && this.views[0].state === 'failed';
    // The figures are on the page once the browser has laid them out.
    requestAnimationFrame(() => {
      document.body.dataset.elapsed = (performance.now() - this.startedAt).toFixed(1);
      setPageState(failed ? 'failed' : 'done');
    });
  },
};

// The page's state for styles and tests (data-state on <body>): 'loading',
// 'ready', 'scanning', 'done' or 'failed'.
function setPageState(state) {
  document.body.dataset.state = state;
}
