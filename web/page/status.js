// The page's summary above the files, with the progress bar: which file is
// read and how far, then what the whole set gave.  It shows; the scan's
// state is the scanner's (scanner.js).
'use strict';

const pageStatus = {
  progress: document.getElementById('progress'),
  summary: document.getElementById('summary'),

  // A new set of files is being read.
  begin() {
    this.progress.hidden = false;
    this.progress.removeAttribute('value');
    this.summary.classList.remove('error');
  },

  // File `index` of `count` (its `view`) is being read, `position` of its
  // `size` bytes so far when the worker has said.
  reading(view, index, count, position, size) {
    if (position !== undefined) {
      this.progress.max = Math.max(size, 1);
      this.progress.value = position;
      texts.setText(this.summary, 'readingProgress', view.file.name, { mib: position }, { mib: size }, view.reports.length);
      return;
    }
    this.progress.removeAttribute('value');
    if (count === 1) {
      texts.setText(this.summary, 'reading', view.file.name);
    } else {
      texts.setText(this.summary, 'readingOf', view.file.name, index + 1, count);
    }
  },

  // Every file of the set has been read: one file's own outcome (in a form
  // that follows the language), or the whole set's.
  finish(views) {
    this.progress.hidden = true;
    const failed = views.filter((v) => v.state === 'failed').length;
    if (views.length === 1) {
      FileView.showOutcome(this.summary, views[0].outcome);
    } else {
      const saves = views.reduce((n, v) => n + v.reports.length, 0);
      texts.setText(this.summary, 'allFiles', views.length, saves, failed);
    }
    this.summary.classList.toggle('error', views.length === 1 && failed === 1);
  },
};
