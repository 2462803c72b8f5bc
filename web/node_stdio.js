// Linked into the program built for node (--post-js).  Node's file access
// (NODERAWFS) gives the standard streams no name, so fstat() on them fails,
// and the program, which compares its standard output with its input before
// it writes a report there, would refuse to run.  Linux names them
// /dev/stdin, /dev/stdout and /dev/stderr, and stat() follows those names to
// whatever the streams are: a terminal, a pipe, or the very file being read.
addOnInit(function () {
  ['/dev/stdin', '/dev/stdout', '/dev/stderr'].forEach(function (name, fd) {
    if (FS.streams[fd]) FS.streams[fd].path = name;
  });
});
