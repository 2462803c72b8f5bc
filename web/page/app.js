// The page: takes a file, has the worker scan it, and shows each save's
// report (the program's own Shift-JIS bytes, decoded by the browser) beside
// a chart of the four characters' talk and battle points, whose figures come
// from the program's decoder, never from the report's text.

const sjis = new TextDecoder('shift_jis');

// Showing a save costs a few dozen page elements; a whole disk dump can hold
// a hundred thousand saves.  Past this many the page lists no more, and says
// so; the downloads always hold every save's report.
const kShownSaves = 1000;

// The counters are single bytes, so every chart shares one scale.
const kMaxPoints = 255;

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'),
  drop: $('drop'),
  fileName: $('file-name'),
  title: $('title'),
  status: $('status'),
  progress: $('progress'),
  summary: $('summary'),
  saves: $('saves'),
  downloadSjis: $('download-sjis'),
  downloadUtf8: $('download-utf8'),
};

let current = null; // the file shown, or being scanned
let worker = null; // the worker of the scan under way
let reports = []; // every save's report bytes, for the downloads

function formatBytes(n) {
  return n.toLocaleString('en-US') + ' bytes';
}

function formatMiB(n) {
  return (n / 1048576).toFixed(1);
}

function setState(state) {
  document.body.dataset.state = state;
}

function clearResults() {
  reports = [];
  ui.saves.replaceChildren();
  ui.downloadSjis.disabled = true;
  ui.downloadUtf8.disabled = true;
}

const svgNS = 'http://www.w3.org/2000/svg';

function svg(name, attributes, text) {
  const element = document.createElementNS(svgNS, name);
  for (const [key, value] of Object.entries(attributes)) {
    element.setAttribute(key, value);
  }
  if (text !== undefined) element.textContent = text;
  return element;
}

// A bar pair per character: talk above battle, the figure at each bar's end.
function chart(save) {
  const labelWidth = 96;
  const barSpan = 200;
  const rowHeight = 34;
  const top = 22;
  const width = labelWidth + barSpan + 40;
  const height = top + rowHeight * 4 + 4;
  const root = svg('svg', {
    class: 'chart',
    viewBox: `0 0 ${width} ${height}`,
    width,
    height,
    role: 'img',
  });
  const names = save.names.map((bytes) => sjis.decode(bytes));
  root.append(
    svg('title', {}, 'Talk and battle points: ' +
      names.map((name, k) =>
        `${name || 'unnamed'} ${save.talk[k]} and ${save.battle[k]}`).join(', ')));
  root.append(svg('rect', { class: 'talk', x: labelWidth, y: 4, width: 10, height: 10 }));
  root.append(svg('text', { class: 'legend', x: labelWidth + 14, y: 13 }, 'talk'));
  root.append(svg('rect', { class: 'battle', x: labelWidth + 60, y: 4, width: 10, height: 10 }));
  root.append(svg('text', { class: 'legend', x: labelWidth + 74, y: 13 }, 'battle'));
  names.forEach((name, k) => {
    const y = top + rowHeight * k;
    const row = svg('g', { class: 'character' });
    row.append(svg('text', { class: name ? 'name' : 'name unnamed', x: 0, y: y + 18 },
      name || '—'));
    [['talk', save.talk[k], y + 2], ['battle', save.battle[k], y + 16]].forEach(
      ([kind, value, barY]) => {
        const length = Math.max(1, (barSpan * Math.min(value, kMaxPoints)) / kMaxPoints);
        row.append(svg('rect', { class: kind, x: labelWidth, y: barY, width: length, height: 12 }));
        row.append(svg('text', { class: `value ${kind}-value`, x: labelWidth + length + 4, y: barY + 10 },
          String(value)));
      });
    root.append(row);
  });
  return root;
}

function showSave(save, index) {
  const article = document.createElement('article');
  article.className = 'save';
  const heading = document.createElement('h2');
  heading.textContent = `Save ${index + 1}`;
  const body = document.createElement('div');
  body.className = 'save-body';
  const pre = document.createElement('pre');
  pre.className = 'report';
  pre.textContent = sjis.decode(save.report);
  body.append(pre, chart(save));
  article.append(heading, body);
  return article;
}

function addSaves(saves) {
  const fragment = document.createDocumentFragment();
  for (const save of saves) {
    if (reports.length < kShownSaves) fragment.append(showSave(save, reports.length));
    reports.push(save.report);
  }
  ui.saves.append(fragment);
}

function concatenated() {
  const total = reports.reduce((n, r) => n + r.length, 0);
  const all = new Uint8Array(total);
  let at = 0;
  for (const r of reports) {
    all.set(r, at);
    at += r.length;
  }
  return all;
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

ui.downloadSjis.addEventListener('click', () => {
  download(concatenated(), `${current.name}.txt`, 'text/plain; charset=Shift_JIS');
});
ui.downloadUtf8.addEventListener('click', () => {
  const text = sjis.decode(concatenated());
  download(new TextEncoder().encode(text), `${current.name}.utf8.txt`,
    'text/plain; charset=UTF-8');
});

function finish(message, failed, started) {
  ui.progress.hidden = true;
  ui.summary.textContent = message;
  ui.summary.classList.toggle('error', failed);
  ui.downloadSjis.disabled = ui.downloadUtf8.disabled = reports.length === 0;
  // The figures are on the page once the browser has laid them out.
  requestAnimationFrame(() => {
    document.body.dataset.elapsed = (performance.now() - started).toFixed(1);
    setState(failed ? 'failed' : 'done');
  });
}

function scan(file, started = performance.now()) {
  if (worker) worker.terminate();
  current = file;
  clearResults();
  setState('scanning');
  ui.fileName.textContent = file.name;
  ui.summary.classList.remove('error');
  ui.summary.textContent = `Reading ${file.name}…`;
  ui.progress.hidden = false;
  ui.progress.removeAttribute('value');

  const thisWorker = new Worker('worker.js');
  worker = thisWorker;
  thisWorker.onmessage = (event) => {
    if (worker !== thisWorker) return;
    const m = event.data;
    if (m.type === 'saves') {
      addSaves(m.saves);
    } else if (m.type === 'progress') {
      ui.progress.max = Math.max(m.size, 1);
      ui.progress.value = m.position;
      ui.summary.textContent =
        `Reading ${file.name}: ${formatMiB(m.position)} of ${formatMiB(m.size)} MiB, ` +
        `${reports.length.toLocaleString('en-US')} saves so far…`;
    } else {
      thisWorker.terminate();
      worker = null;
      if (m.type === 'failed') {
        finish(`The scan stopped: ${m.message}`, true, started);
      } else if (m.status !== 0) {
        finish(m.message || `The scan failed (status ${m.status}).`, true, started);
      } else if (reports.length === 0) {
        finish(`No saves in ${file.name} (${formatBytes(file.size)}).`, false, started);
      } else {
        const count = reports.length;
        let text = `${count.toLocaleString('en-US')} ${count === 1 ? 'save' : 'saves'} ` +
          `in ${file.name} (${formatBytes(file.size)}).`;
        if (count > kShownSaves) {
          text += ` The first ${kShownSaves.toLocaleString('en-US')} are shown;` +
            ' the downloads hold every report.';
        }
        finish(text, false, started);
      }
    }
  };
  thisWorker.postMessage({ file, title: ui.title.checked, status: ui.status.checked });
}

ui.file.addEventListener('change', () => {
  const started = performance.now();
  if (ui.file.files.length > 0) scan(ui.file.files[0], started);
  // Picking the same file again (after it changed on disk) is a new scan.
  ui.file.value = '';
});

for (const box of [ui.title, ui.status]) {
  box.addEventListener('change', () => {
    if (current) scan(current);
  });
}

// The whole window takes a dropped file, so a near miss does not make the
// browser open the file in place of the page.
window.addEventListener('dragover', (event) => {
  event.preventDefault();
  ui.drop.classList.add('over');
});
window.addEventListener('dragleave', () => ui.drop.classList.remove('over'));
window.addEventListener('drop', (event) => {
  event.preventDefault();
  ui.drop.classList.remove('over');
  const started = performance.now();
  const files = event.dataTransfer && event.dataTransfer.files;
  if (files && files.length > 0) scan(files[0], started);
});

setState('ready');
