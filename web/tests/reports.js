// Reading the program's report, shared by the node check and the browser
// test: cutting it into the reports of its saves, and a save's figures.
'use strict';

const assert = require('node:assert/strict');

// Every save's report ends in its empty line, and no report line is empty,
// so each "\n\n" ends one save's report.
function splitReports(bytes) {
  const reports = [];
  let start = 0;
  for (let i = 0; i + 1 < bytes.length; i++) {
    if (bytes[i] === 0x0a && bytes[i + 1] === 0x0a) {
      reports.push(bytes.subarray(start, i + 2));
      start = i + 2;
      i += 1;
    }
  }
  assert.equal(start, bytes.length, 'the report ends in an empty line');
  return reports;
}

// The figures of a save's report's affection table: the four lines after
// its header (and after the title line, when there is one), each
// "NAME padded to 12 bytes :  TALK, BATTLE".  Names as their Shift-JIS
// bytes, figures as numbers.
function affectionFigures(report, titleLine) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < report.length; i++) {
    if (report[i] === 0x0a) {
      lines.push(report.subarray(start, i));
      start = i + 1;
    }
  }
  const table = lines.slice(titleLine ? 2 : 1, titleLine ? 6 : 5);
  return table.map((line) => {
    // Latin-1 keeps every byte as one character; the second byte of a
    // Shift-JIS character is never a space, a colon or a digit, so the
    // pattern cuts where the bytes do.
    const text = Buffer.from(line).toString('latin1');
    const match = /^(.*?) *:  +(\d+), +(\d+)$/s.exec(text);
    assert.ok(match, `an affection line: ${text}`);
    return {
      name: Buffer.from(match[1], 'latin1'),
      talk: Number(match[2]),
      battle: Number(match[3]),
    };
  });
}

module.exports = { splitReports, affectionFigures };
