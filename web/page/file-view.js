// One file of a scan, as the page shows it: its heading, its summary (or
// the message it failed with), what kind of file it was, its downloads and
// its saves, each save's report (the program's own Shift-JIS bytes, decoded
// by the browser) beside its chart.  The markup is the templates of
// page.html; the view's state is in its fields.
'use strict';

// Showing a save costs a few dozen page elements; a whole disk dump can hold
// a hundred thousand saves.  Past this many in one file the page lists no
// more, and says so; the downloads always hold every save's report.
const kShownSaves = 1000;

// The kinds of file the program reads decompressed, by the worker's key
// (worker-protocol.js), and the text that says so; a plain file needs no
// word.
const kKindTexts = {
  zip: 'readZip',
  gzip: 'readGzip',
  'chunked-zlib': 'readChunkedZlib',
};

function fromTemplate(id) {
  const copy = document.getElementById(id).content.firstElementChild.cloneNode(true);
  texts.fill(copy);
  return copy;
}

class FileView {
  // `label` is the name shown: a dropped folder's files keep their path.
  constructor(file, label, index) {
    this.file = file;
    this.label = label;
    this.reports = []; // every save's report bytes, for the downloads
    // 'waiting', 'scanning', 'done' or 'failed'; mirrored on the section
    // (data-state) for styles and tests.
    this.state = null;
    // How the file's scan ended, for the page's summary of a single file:
    // {key, args} (a text), {message} (the program's words) or null.
    this.outcome = null;
    this.section = fromTemplate('file-template');
    const heading = this.section.querySelector('h2');
    heading.id = `file-${index + 1}`;
    heading.textContent = label;
    this.section.setAttribute('aria-labelledby', heading.id);
    this.summary = this.section.querySelector('.file-summary');
    this.kind = this.section.querySelector('.file-kind');
    this.downloads = this.section.querySelector('.downloads');
    texts.setLabel(this.downloads, 'downloads');
    this.section.querySelector('.download-sjis').addEventListener('click', () => this.downloadSjis());
    this.section.querySelector('.download-utf8').addEventListener('click', () => this.downloadUtf8());
    this.saves = this.section.querySelector('.saves');
    this.setState('waiting');
    texts.setText(this.summary, 'waiting');
  }

  setState(state) {
    this.state = state;
    this.section.dataset.state = state;
  }

  start() {
    this.setState('scanning');
    texts.setText(this.summary, 'reading', this.file.name);
  }

  // The kind of file the program found, by its first bytes: a key of the
  // worker's protocol.
  setKind(kind) {
    const key = kKindTexts[kind];
    this.kind.hidden = key === undefined;
    if (key !== undefined) texts.setText(this.kind, key);
  }

  addSaves(saves) {
    const fragment = document.createDocumentFragment();
    for (const save of saves) {
      if (this.reports.length < kShownSaves) fragment.append(this.showSave(save, this.reports.length));
      this.reports.push(save.report);
    }
    this.saves.append(fragment);
  }

  showSave(save, index) {
    const article = fromTemplate('save-template');
    texts.setText(article.querySelector('h3'), 'save', index + 1);
    const pre = article.querySelector('pre.report');
    texts.setLabel(pre, 'reportOf', index + 1, this.label);
    pre.textContent = sjis.decode(save.report);
    article.querySelector('.save-body').append(chart(save));
    return article;
  }

  // The scan of this file has ended: `failure` is the message, or null.
  finish(failure) {
    this.setState(failure === null ? 'done' : 'failed');
    this.summary.classList.toggle('error', failure !== null);
    const count = this.reports.length;
    if (failure !== null) {
      this.outcome = { message: failure };
    } else if (count === 0) {
      this.outcome = { key: 'noSaves', args: [this.file.name, this.file.size] };
    } else {
      this.outcome = { key: 'saves', args: [count, this.file.name, this.file.size, count !== 1] };
    }
    FileView.showOutcome(this.summary, this.outcome);
    if (failure === null && count > kShownSaves) {
      const more = document.createElement('p');
      texts.setText(more, 'firstShown', kShownSaves);
      this.summary.after(more);
    }
    this.downloads.hidden = count === 0;
  }

  // Shows an outcome of finish() in `element`.
  static showOutcome(element, outcome) {
    if (outcome.key !== undefined) {
      texts.setText(element, outcome.key, ...outcome.args);
    } else {
      texts.setPlain(element, outcome.message);
    }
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
