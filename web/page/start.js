// The page's start: its texts in the language chosen, the language switch,
// the file picker, dropped files and folders, and the two options.  The
// scans themselves are the scanner's (scanner.js).
'use strict';

const picker = document.getElementById('file');
const drop = document.getElementById('drop');
const titleLine = document.getElementById('title-line');
const statusTable = document.getElementById('status-table');

// The report sections the options ask for now.
function sections() {
  return { titleLine: titleLine.checked, statusTable: statusTable.checked };
}

picker.addEventListener('change', () => {
  const startedAt = performance.now();
  const files = [...picker.files].map((file) => ({ file, label: file.webkitRelativePath || file.name }));
  if (files.length > 0) scanner.start(files, sections(), startedAt);
  // Picking the same files again (after they changed on disk) is a new scan.
  picker.value = '';
});

for (const box of [titleLine, statusTable]) {
  box.addEventListener('change', () => scanner.rescan(sections()));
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
  drop.classList.add('over');
});
window.addEventListener('dragleave', () => drop.classList.remove('over'));
window.addEventListener('drop', async (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const startedAt = performance.now();
  if (!event.dataTransfer) return;
  const files = await droppedFiles(event.dataTransfer);
  if (files.length > 0) scanner.start(files, sections(), startedAt);
});

texts.buildSwitch(document.querySelector('.languages'));
texts.fill(document);
texts.setLanguage(texts.initialLanguage(), false);
scanner.prepare();
setPageState('ready');
