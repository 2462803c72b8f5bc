// Cutting the program's report into the reports of its saves, shared by the
// node check and the browser test.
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

module.exports = { splitReports };
