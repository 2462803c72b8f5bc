// The steps of a browser test.  Each step runs whatever the ones before it
// did: a failure is printed with its stack and the test goes on, so one run
// shows every broken step.  The closing line counts them.
'use strict';

function steps() {
  let passed = 0;
  let failed = 0;
  return {
    // Runs `body` (async) as the step `name`.
    async step(name, body) {
      try {
        await body();
        passed += 1;
      } catch (error) {
        failed += 1;
        console.log(`FAILED ${name}\n  ${String(error.stack).replace(/\n/g, '\n  ')}`);
      }
    },
    // Prints "N passed, N failed" (after `label`, before `tail`) and sets
    // the exit status: 1 when a step failed.
    finish(label = '', tail = '') {
      console.log(`${label}${passed} passed, ${failed} failed${tail}`);
      process.exitCode = failed === 0 ? 0 : 1;
    },
  };
}

module.exports = { steps };
