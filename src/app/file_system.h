// What opening files safely needs from the operating system, implemented
// once for POSIX systems (file_system_posix.cc) and once for Windows
// (file_system_win32.cc); the build picks one.  files.cc holds the decisions
// (the order of opening, when two files are the same) and calls these.
#ifndef BONDSCOPE_APP_FILE_SYSTEM_H_
#define BONDSCOPE_APP_FILE_SYSTEM_H_

#include <cstdio>

#include "app/files.h"

namespace bondscope::os {

/// The descriptor of standard output.
extern const int kStandardOutput;

/// The identity of the file open as `fd`.  A kind of file that can never be
/// the source (on Windows anything that is not a disk file) is left
/// unknown.  False, with errno set, when it cannot be read.
bool identify(int fd, file_identity* id);

/// Whether `fd` is a folder.
bool is_directory(int fd);

/// Whether `path` names a FIFO (opening one for reading waits for a
/// writer).  Never on Windows, which has no named pipes in its file system.
bool is_named_pipe(const char* path);

/// Creates `path` for text writing; -1 with errno set on failure (EEXIST
/// when the name is taken).
int create_new(const char* path);

/// Opens `path`, which is there (or a symbolic link whose target is missing,
/// which is then created), for writing without emptying it.  A regular file
/// is opened for binary reading as well, so that what it holds can be
/// checked through the very descriptor that empties it afterwards;
/// *readable says whether it was.  Anything else (a device, a FIFO) is
/// opened for writing alone, as opening it for reading could wait or have
/// effects of its own.  -1 with errno set on failure.
int open_existing(const char* path, bool* readable);

/// A stream reading, from its first byte, the file open (readable) as `fd`:
/// binary, unbuffered, on a duplicate of `fd` that closing the stream
/// closes.  nullptr with errno set on failure.
std::FILE* reading_stream(int fd);

/// Empties a file on a disk and moves `fd` back to its first byte; other
/// kinds of file (devices, pipes) have nothing to empty.  -1 with errno set
/// on failure.
int empty_file(int fd);

/// The descriptor behind a stream, a text stream for a descriptor opened
/// for writing (nullptr on failure), and closing a descriptor.
int descriptor(std::FILE* stream);
std::FILE* writing_stream(int fd);
void close_descriptor(int fd);

}  // namespace bondscope::os

#endif  // BONDSCOPE_APP_FILE_SYSTEM_H_
