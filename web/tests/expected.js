// What the page should show, from the native program, shared by the
// chromium and WebKit tests: the reports of a file, the figures of its
// charts, and a layout that fits the window.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { splitReports, affectionFigures } = require('./reports.js');

// The browser decodes the program's Shift-JIS report; node's decoder is the
// same WHATWG one.
const sjis = new TextDecoder('shift_jis');

// The names and figures of a report's affection table as a chart shows
// them: names decoded (an empty one as a dash), figures as text.
function chartFigures(report, titleLine) {
  return affectionFigures(report, titleLine).map(({ name, talk, battle }) => ({
    name: sjis.decode(name) || '—',
    talk: String(talk),
    battle: String(battle),
  }));
}

// The native program `program`, run in `work` (file names are relative to
// it), and checks of what the page shows against it.
function expectations(program, work) {
  function native(args) {
    const run = spawnSync(program, args, { cwd: work, argv0: 'bondscope' });
    return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
  }

  // A file's part of the page shows what the native program writes for the
  // same file and sections: the report text, and the figures of each chart.
  function expectFile(shown, file, titleLine, statusTable) {
    const flags = (titleLine ? 't' : '') + (statusTable ? 's' : '');
    const expected = native(flags ? [`-${flags}`, file] : [file]);
    assert.equal(shown.state, 'done', shown.summary);
    assert.equal(shown.reports.join(''), sjis.decode(expected.stdout), `report text of ${file} -${flags}`);
    const reports = splitReports(expected.stdout);
    assert.equal(shown.charts.length, reports.length, 'one chart per save');
    reports.forEach((report, i) => {
      assert.deepEqual(shown.charts[i], chartFigures(report, titleLine), `chart of save ${i + 1}`);
    });
    return expected;
  }

  // The page shows one file, `file`.
  function expectShown(shown, file, titleLine, statusTable) {
    assert.equal(shown.files.length, 1, 'one file shown');
    assert.equal(shown.files[0].label, file, 'the file heading');
    return expectFile({ ...shown.files[0], state: shown.state }, file, titleLine, statusTable);
  }

  return { native, expectFile, expectShown };
}

// The layout at the window's present size, measured in the page: a function
// with no free names (playwright evaluates it, WebDriver runs its text).
function pageLayout() {
  const width = window.innerWidth;
  const boxes = [...document.querySelectorAll('.save-body')].map((body) => {
    const pre = body.querySelector('pre.report').getBoundingClientRect();
    const chart = body.querySelector('svg.chart').getBoundingClientRect();
    return { pre, chart, focusable: body.querySelector('pre.report').tabIndex === 0 };
  });
  const small = [...document.querySelectorAll('button, input, .pick-button')]
    .filter((e) => e.offsetParent !== null)
    .map((e) => ({ e: e.id || e.className || e.textContent, r: e.getBoundingClientRect() }))
    .filter(({ r }) => r.width < 24 || r.height < 24)
    .map(({ e, r }) => `${e} ${r.width}x${r.height}`);
  return { width, scrollWidth: document.documentElement.scrollWidth, boxes, small };
}

// Nothing wider than the window, each report box within it (scrolling
// inside, focusable), each chart within it and, in a narrow window, below
// its report; every control big enough.
function expectLayoutOf(layout, what) {
  assert.ok(layout.scrollWidth <= layout.width, `${what}: the page is ${layout.scrollWidth} px wide in ${layout.width}`);
  for (const [i, box] of layout.boxes.entries()) {
    assert.ok(box.focusable, `${what}: report ${i + 1} takes the focus`);
    assert.ok(box.pre.right <= layout.width && box.chart.right <= layout.width, `${what}: save ${i + 1} fits`);
    if (layout.width < 600) assert.ok(box.chart.top >= box.pre.bottom, `${what}: chart ${i + 1} below its report`);
  }
  assert.deepEqual(layout.small, [], `${what}: targets smaller than 24 x 24`);
}

module.exports = { sjis, expectations, pageLayout, expectLayoutOf };
