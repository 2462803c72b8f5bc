// Archives as everyday tools make them, made at test time from files in a
// folder: Info-ZIP's zip (to a file and to a pipe), bsdtar, 7-Zip, pigz and
// zopfli, Debian's (scripts/install-deps.sh test).  The node check and the
// browser test give them to the page and hold what it shows against the
// native program.
'use strict';

const { spawnSync } = require('node:child_process');

// name: the archive; members: the files it holds, in order; make: the
// shell command, run in the folder; sizesAfterData: its members' sizes
// follow their data (flag bit 3), so the page needs the central directory.
function recipes(files) {
  const list = files.join(' ');
  const first = files[0];
  return [
    { name: 'info.zip', make: `zip -q info.zip ${list}` },
    { name: 'info-stored.zip', make: `zip -q -0 info-stored.zip ${list}` },
    { name: 'piped.zip', make: `zip -q - ${list} | cat >piped.zip`, sizesAfterData: true },
    { name: 'piped-stored.zip', make: `zip -q -0 - ${list} | cat >piped-stored.zip`, sizesAfterData: true },
    { name: 'bsdtar.zip', make: `bsdtar --format zip -cf bsdtar.zip ${list}`, sizesAfterData: true },
    {
      name: 'bsdtar-stored.zip',
      make: `bsdtar --format zip --options zip:compression=store -cf bsdtar-stored.zip ${list}`,
      sizesAfterData: true,
    },
    { name: '7z.zip', make: `7zz a -tzip 7z.zip ${list} >/dev/null` },
    { name: '7z-stored.zip', make: `7zz a -tzip -mm=Copy 7z-stored.zip ${list} >/dev/null` },
    { name: 'pigz.zip', make: `pigz -K -c ${first} >pigz.zip`, sizesAfterData: true },
    { name: 'pigz.gz', make: `pigz -c ${first} >pigz.gz` },
    { name: 'zopfli.gz', make: `zopfli --i1 -c ${first} >zopfli.gz` },
    // Two gzip members, one from each tool: the page reads only the first.
    { name: 'members.gz', make: 'cat pigz.gz zopfli.gz >members.gz', severalMembers: true },
    { name: 'locked.zip', make: `zip -q -P secret locked.zip ${first}` },
    { name: 'deflate64.zip', make: `7zz a -tzip -mm=Deflate64 deflate64.zip ${first} >/dev/null` },
  ];
}

// Makes every archive whose tool is there, in `dir`, from `files` (names
// in `dir`); returns those made.  A tool missing is said once, on standard
// output, never silently passed over.
function makeArchives(dir, files) {
  const made = [];
  for (const recipe of recipes(files)) {
    const run = spawnSync('sh', ['-c', recipe.make], { cwd: dir, encoding: 'utf8' });
    if (run.status === 0) {
      made.push(recipe);
    } else {
      console.log(`not made (is its tool installed?): ${recipe.name}: ${run.stderr.trim()}`);
    }
  }
  return made;
}

module.exports = { makeArchives };
