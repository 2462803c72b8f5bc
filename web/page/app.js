// The page: takes files, has the worker scan them one after the other, and
// shows, file by file, each save's report (the program's own Shift-JIS
// bytes, decoded by the browser) beside a chart of the four characters' talk
// and battle points, whose figures come from the program's decoder, never
// from the report's text.
//
// Every text of the page comes from strings.js, in the language chosen.  An
// element showing a text carries its key (data-text) and the figures it was
// made from (data-args), so switching the language rewrites each in place.
'use strict';

const sjis = new TextDecoder('shift_jis');

// Showing a save costs a few dozen page elements; a whole disk dump can hold
// a hundred thousand saves.  Past this many in one file the page lists no
// more, and says so; the downloads always hold every save's report.
const kShownSaves = 1000;

// The counters are single bytes, so every chart shares one scale.
const kMaxPoints = 255;

// Where the chosen language is remembered.
const kLanguageKey = 'bondscope.language';

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'),
  drop: $('drop'),
  titleLine: $('title-line'),
  statusTable: $('status-table'),
  progress: $('progress'),
  summary: $('summary'),
  files: $('files'),
  languages: [...document.querySelectorAll('[data-language]')],
};

let language = 'en';

// --- Texts -------------------------------------------------------------------

function locale() {
  return language === 'ja' ? 'ja-JP' : 'en-US';
}

function number(n) {
  return n.toLocaleString(locale());
}

function mib(n) {
  return (n / 1048576).toFixed(1);
}

function text(key, args) {
  const entry = kTexts[language][key];
  return typeof entry === 'function' ? entry(...args) : entry;
}

// Shows the text `key` in `element`, remembering it for a language switch.
// Arguments are kept as they are given (numbers unformatted), so a switch
// formats them anew.
function setText(element, key, ...args) {
  element.dataset.text = key;
  if (args.length > 0) {
    element.dataset.args = JSON.stringify(args);
  } else {
    delete element.dataset.args;
  }
  render(element);
}

// Numbers among the arguments are written as the language writes them;
// {mib: n} as MiB with one decimal.
function render(element) {
  const args = element.dataset.args ? JSON.parse(element.dataset.args) : [];
  const shown = args.map((a) => {
    if (typeof a === 'number') return number(a);
    if (a && typeof a === 'object' && 'mib' in a) return mib(a.mib);
    return a;
  });
  element.textContent = text(element.dataset.text, shown);
}

function setLabel(element, key, ...args) {
  element.dataset.label = key;
  element.dataset.labelArgs = JSON.stringify(args);
  element.setAttribute('aria-label', text(key, args.map((a) => (typeof a === 'number' ? number(a) : a))));
}

function setLanguage(code, remember) {
  language = code;
  document.documentElement.lang = code;
  for (const button of ui.languages) {
    button.setAttribute('aria-pressed', String(button.dataset.language === code));
  }
  for (const element of document.querySelectorAll('[data-text]')) render(element);
  for (const element of document.querySelectorAll('[data-label]')) {
    setLabel(element, element.dataset.label, ...JSON.parse(element.dataset.labelArgs));
  }
  for (const chartElement of document.querySelectorAll('svg.chart')) describeChart(chartElement);
  if (remember) {
    try {
      localStorage.setItem(kLanguageKey, code);
    } catch {
      // Storage refused (a private window, a locked-down file:// page): the
      // choice holds until the page is closed.
    }
  }
}

function initialLanguage() {
  try {
    const stored = localStorage.getItem(kLanguageKey);
    if (kTexts[stored]) return stored;
  } catch {
    // No storage: the browser's languages decide.
  }
  return preferredLanguage(navigator.languages || [navigator.language]);
}

// --- Charts ------------------------------------------------------------------

const svgNS = 'http://www.w3.org/2000/svg';

function svg(name, attributes, content) {
  const element = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes)) {
    element.setAttribute(key, value);
  }
  if (content !== undefined) element.textContent = content;
  return element;
}

let chartCount = 0;

// A bar pair per character: talk above battle, the figure at each bar's end.
// The chart's text alternative (its <title>) gives every name and figure.
function chart(save) {
  const labelWidth = 96;
  const barSpan = 200;
  const rowHeight = 34;
  const top = 22;
  const width = labelWidth + barSpan + 40;
  const height = top + rowHeight * 4 + 4;
  const id = `chart-${++chartCount}`;
  const root = svg('svg', {
    class: 'chart',
    viewBox: `0 0 ${width} ${height}`,
    width,
    height,
    role: 'img',
    'aria-labelledby': `${id}-title`,
  });
  const names = save.names.map((bytes) => sjis.decode(bytes));
  root.dataset.figures = JSON.stringify({ names, talk: save.talk, battle: save.battle });
  root.append(svg('title', { id: `${id}-title` }));
  const legend = svg('g', { 'aria-hidden': 'true' });
  legend.append(svg('rect', { class: 'talk', x: labelWidth, y: 4, width: 10, height: 10 }));
  legend.append(svg('text', { class: 'legend talk-legend', x: labelWidth + 14, y: 13 }));
  legend.append(svg('rect', { class: 'battle', x: labelWidth + 60, y: 4, width: 10, height: 10 }));
  legend.append(svg('text', { class: 'legend battle-legend', x: labelWidth + 74, y: 13 }));
  root.append(legend);
  names.forEach((name, k) => {
    const y = top + rowHeight * k;
    const row = svg('g', { class: 'character', 'aria-hidden': 'true' });
    row.append(svg('text', { class: name ? 'name' : 'name unnamed', x: 0, y: y + 18 }, name || '—'));
    [['talk', save.talk[k], y + 2], ['battle', save.battle[k], y + 16]].forEach(([kind, value, barY]) => {
      const length = Math.max(1, (barSpan * Math.min(value, kMaxPoints)) / kMaxPoints);
      row.append(svg('rect', { class: kind, x: labelWidth, y: barY, width: length, height: 12 }));
      row.append(
        svg('text', { class: `value ${kind}-value`, x: labelWidth + length + 4, y: barY + 10 }, String(value)),
      );
    });
    root.append(row);
  });
  describeChart(root);
  return root;
}

// The chart's words in the page's language: its legend and its title.
function describeChart(root) {
  const { names, talk, battle } = JSON.parse(root.dataset.figures);
  root.querySelector('.talk-legend').textContent = text('talk', []);
  root.querySelector('.battle-legend').textContent = text('battle', []);
  const rows = names.map((name, k) => ({
    name: name || text('unnamed', []),
    talk: number(talk[k]),
    battle: number(battle[k]),
  }));
  root.querySelector('title').textContent = text('chartText', [rows]);
}

// --- Files -------------------------------------------------------------------

// The kinds of file the program reads decompressed, as it names them, and
// the text that says so; a plain file needs no word.
const kFileKinds = {
  'zip archive': 'readZip',
  'gzip file': 'readGzip',
  'chunked zlib file': 'readChunkedZlib',
};

// One file of the current set: where it is shown and what it gave.
class FileView {
  constructor(file, label, index) {
    this.file = file;
    this.label = label; // the name shown: a dropped folder's files keep their path
    this.reports = []; // every save's report bytes, for the downloads
    this.section = document.createElement('section');
    this.section.className = 'file';
    this.section.dataset.state = 'waiting';
    const headingId = `file-${index + 1}`;
    this.section.setAttribute('aria-labelledby', headingId);
    const heading = document.createElement('h2');
    heading.id = headingId;
    heading.textContent = label;
    this.summary = document.createElement('p');
    this.summary.className = 'file-summary';
    setText(this.summary, 'waiting');
    this.downloads = document.createElement('div');
    this.downloads.className = 'downloads';
    this.downloads.setAttribute('role', 'group');
    setLabel(this.downloads, 'downloads');
    this.downloads.hidden = true;
    const sjisButton = document.createElement('button');
    sjisButton.type = 'button';
    sjisButton.className = 'download-sjis';
    setText(sjisButton, 'downloadSjis');
    sjisButton.addEventListener('click', () => this.downloadSjis());
    const utf8Button = document.createElement('button');
    utf8Button.type = 'button';
    utf8Button.className = 'download-utf8';
    setText(utf8Button, 'downloadUtf8');
    utf8Button.addEventListener('click', () => this.downloadUtf8());
    const downloadsLabel = document.createElement('span');
    downloadsLabel.className = 'downloads-label';
    downloadsLabel.setAttribute('aria-hidden', 'true');
    setText(downloadsLabel, 'downloads');
    this.downloads.append(downloadsLabel, sjisButton, utf8Button);
    // A compressed file says how it was read.
    this.kind = document.createElement('p');
    this.kind.className = 'file-kind';
    this.kind.hidden = true;
    this.saves = document.createElement('div');
    this.saves.className = 'saves';
    this.section.append(heading, this.summary, this.kind, this.downloads, this.saves);
  }

  // The kind of file the program found, by its first bytes.
  setKind(kind) {
    const key = kFileKinds[kind];
    this.kind.hidden = key === undefined;
    if (key !== undefined) setText(this.kind, key);
  }

  addSaves(saves) {
    const fragment = document.createDocumentFragment();
    for (const save of saves) {
      if (this.reports.length < kShownSaves) fragment.append(showSave(save, this.reports.length, this.label));
      this.reports.push(save.report);
    }
    this.saves.append(fragment);
  }

  // The scan of this file has ended: `failure` is the message, or null.
  finish(failure) {
    this.section.dataset.state = failure === null ? 'done' : 'failed';
    this.summary.classList.toggle('error', failure !== null);
    if (failure !== null) {
      this.summary.textContent = failure;
      delete this.summary.dataset.text;
      delete this.summary.dataset.args;
    } else if (this.reports.length === 0) {
      setText(this.summary, 'noSaves', this.file.name, this.file.size);
    } else {
      const count = this.reports.length;
      setText(this.summary, 'saves', count, this.file.name, this.file.size, count !== 1);
      if (count > kShownSaves) {
        const more = document.createElement('p');
        setText(more, 'firstShown', kShownSaves);
        this.summary.after(more);
      }
    }
    this.downloads.hidden = this.reports.length === 0;
  }

  concatenated() {
    const total = this.reports.reduce((n, r) => n + r.length, 0);
    const all = new Uint8Array(total);
    let at = 0;
    for (const r of this.reports) {
      all.set(r, at);
      at += r.length;
    }
    return all;
  }

  downloadSjis() {
    download(this.concatenated(), `${this.file.name}.txt`, 'text/plain; charset=Shift_JIS');
  }

  downloadUtf8() {
    const utf8 = new TextEncoder().encode(sjis.decode(this.concatenated()));
    download(utf8, `${this.file.name}.utf8.txt`, 'text/plain; charset=UTF-8');
  }
}

function showSave(save, index, fileLabel) {
  const article = document.createElement('article');
  article.className = 'save';
  const heading = document.createElement('h3');
  setText(heading, 'save', index + 1);
  const body = document.createElement('div');
  body.className = 'save-body';
  // A report wider than its box scrolls inside it; the box takes the
  // keyboard's focus so that the arrow keys scroll it too.
  const pre = document.createElement('pre');
  pre.className = 'report';
  pre.tabIndex = 0;
  pre.setAttribute('role', 'region');
  setLabel(pre, 'reportOf', index + 1, fileLabel);
  pre.textContent = sjis.decode(save.report);
  body.append(pre, chart(save));
  article.append(heading, body);
  return article;
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// --- Scanning ------------------------------------------------------------------

// Each file is scanned in a worker of its own, started from the page's own
// copy of its script, so the page needs no server.  A worker that has
// scanned is ended, never given another file: a worker kept for scan after
// scan of large files was seen to stall, its reads of the next file never
// answered.  The next worker is started while a file is scanned, so it has
// compiled the program by the time it is needed.  A new set of files while
// a scan runs ends that scan's worker.
const workerUrl = URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' }),
);
let spare = null; // started, not yet given a file
let active = null; // scanning a file
let scanId = 0;
let current = []; // the files shown: [{file, label}]
let views = [];
let started = 0;

function takeWorker() {
  const worker = spare || new Worker(workerUrl);
  spare = new Worker(workerUrl);
  return worker;
}

function setState(state) {
  document.body.dataset.state = state;
}

function scan(files, startedAt = performance.now()) {
  current = files;
  started = startedAt;
  scanId += 1;
  if (active !== null) {
    active.terminate();
    active = null;
  }
  views = files.map(({ file, label }, index) => new FileView(file, label, index));
  ui.files.replaceChildren(...views.map((view) => view.section));
  // One file: the page's summary above says all its own would.
  ui.files.classList.toggle('single', views.length === 1);
  setState('scanning');
  ui.progress.hidden = false;
  ui.progress.removeAttribute('value');
  ui.summary.classList.remove('error');
  scanFile(scanId, 0, { titleLine: ui.titleLine.checked, statusTable: ui.statusTable.checked });
}

// Scans file `index` of scan `id`, then the next: a file that fails stops
// none of the others.
function scanFile(id, index, sections) {
  if (id !== scanId) return;
  if (index >= views.length) {
    finishAll();
    return;
  }
  const view = views[index];
  const worker = takeWorker();
  active = worker;
  const next = (failure) => {
    worker.terminate();
    if (id !== scanId) return;
    active = null;
    view.finish(failure);
    scanFile(id, index + 1, sections);
  };
  worker.onmessage = (event) => {
    if (id !== scanId) return;
    const m = event.data;
    if (m.type === 'saves') {
      view.addSaves(m.saves);
    } else if (m.type === 'kind') {
      view.setKind(m.kind);
    } else if (m.type === 'progress') {
      ui.progress.max = Math.max(m.size, 1);
      ui.progress.value = m.position;
      showReading(index, m.position, m.size);
    } else if (m.type === 'file') {
      if (m.failure !== undefined) {
        next(text('stopped', [m.failure]));
      } else if (m.exitCode !== 0) {
        next(m.message || text('failedStatus', [m.exitCode]));
      } else {
        next(null);
      }
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (id === scanId) next(text('stopped', [event.message || 'worker error']));
  };
  view.section.dataset.state = 'scanning';
  setText(view.summary, 'reading', view.file.name);
  ui.progress.removeAttribute('value');
  showReading(index);
  worker.postMessage({ file: view.file, ...sections });
}

function showReading(index, position, size) {
  const view = views[index];
  if (position !== undefined) {
    setText(ui.summary, 'readingProgress', view.file.name, { mib: position }, { mib: size }, view.reports.length);
  } else if (views.length === 1) {
    setText(ui.summary, 'reading', view.file.name);
  } else {
    setText(ui.summary, 'readingOf', view.file.name, index + 1, views.length);
  }
}

function finishAll() {
  ui.progress.hidden = true;
  const failed = views.filter((v) => v.section.dataset.state === 'failed').length;
  if (views.length === 1) {
    // One file: its own summary, in a form that follows the language.
    const own = views[0].summary;
    if (own.dataset.text) {
      setText(ui.summary, own.dataset.text, ...JSON.parse(own.dataset.args || '[]'));
    } else {
      ui.summary.textContent = own.textContent;
      delete ui.summary.dataset.text;
    }
  } else {
    const saves = views.reduce((n, v) => n + v.reports.length, 0);
    setText(ui.summary, 'allFiles', views.length, saves, failed);
  }
  ui.summary.classList.toggle('error', views.length === 1 && failed === 1);
  // The figures are on the page once the browser has laid them out.
  requestAnimationFrame(() => {
    document.body.dataset.elapsed = (performance.now() - started).toFixed(1);
    setState(views.length === 1 && failed === 1 ? 'failed' : 'done');
  });
}

// --- Input -------------------------------------------------------------------

ui.file.addEventListener('change', () => {
  const startedAt = performance.now();
  const files = [...ui.file.files].map((file) => ({ file, label: file.webkitRelativePath || file.name }));
  if (files.length > 0) scan(files, startedAt);
  // Picking the same files again (after they changed on disk) is a new scan.
  ui.file.value = '';
});

for (const box of [ui.titleLine, ui.statusTable]) {
  box.addEventListener('change', () => {
    if (current.length > 0) scan(current);
  });
}

for (const button of ui.languages) {
  button.addEventListener('click', () => setLanguage(button.dataset.language, true));
}

// The files of a dropped folder, and of the folders in it, by path.
async function folderFiles(entry) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ file, label: entry.fullPath.replace(/^\//, '') }];
  }
  const reader = entry.createReader();
  const entries = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    entries.push(...batch);
  }
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const files = [];
  for (const child of entries) files.push(...(await folderFiles(child)));
  return files;
}

// What was dropped: files, and the files of dropped folders.  The drop's
// items are only readable while the event is handled, so they are taken
// before the first wait.
async function droppedFiles(transfer) {
  const items = [...(transfer.items || [])].filter((item) => item.kind === 'file');
  const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  const plain = items.length > 0 ? items.map((item) => item.getAsFile()) : [...(transfer.files || [])];
  const files = [];
  for (const [k, file] of plain.entries()) {
    if (entries[k] && entries[k].isDirectory) {
      files.push(...(await folderFiles(entries[k])));
    } else if (file) {
      files.push({ file, label: file.name });
    }
  }
  return files;
}

// The whole window takes dropped files, so a near miss does not make the
// browser open a file in place of the page.
window.addEventListener('dragover', (event) => {
  event.preventDefault();
  ui.drop.classList.add('over');
});
window.addEventListener('dragleave', () => ui.drop.classList.remove('over'));
window.addEventListener('drop', async (event) => {
  event.preventDefault();
  ui.drop.classList.remove('over');
  const startedAt = performance.now();
  if (!event.dataTransfer) return;
  const files = await droppedFiles(event.dataTransfer);
  if (files.length > 0) scan(files, startedAt);
});

setLanguage(initialLanguage(), false);
spare = new Worker(workerUrl);
setState('ready');
