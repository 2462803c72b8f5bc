// Opening the source and the destination so that no run can destroy data.
//
// The destination is emptied when it is opened for the report.  If it is the
// source itself, by whatever name, link, device node or redirection, the
// input would be gone before it is read.  So "the same file" is decided from
// the identities of the open files (device and inode; on Windows the volume
// serial number and file index), before anything is emptied, and a file
// whose identity cannot be read is refused rather than risked.
#ifndef BONDSCOPE_APP_FILES_H_
#define BONDSCOPE_APP_FILES_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace bondscope {

/// Which file an open stream reaches.
struct file_identity {
  bool known = false;        ///< false: no file is behind the stream (closed)
  bool volume_known = true;  ///< false: compare the file numbers alone
  std::uint64_t volume = 0;
  std::uint64_t index = 0;       ///< the file's number on its volume
  std::uint64_t index_high = 0;  ///< its high half, where it is 128 bits
  std::uint64_t device = 0;      ///< the device a device node names, else 0
};

bool same_file(const file_identity& a, const file_identity& b);

/// Opens `path` for binary reading, unbuffered (the scan reads in large
/// pieces of its own).  A named pipe is not opened at all: opening it would
/// wait for a writer, and a pipe cannot be searched anyway, so it fails at
/// once as a pipe's first seek does ("Fatal error in fseek(): Illegal
/// seek").  A folder is refused as "NAME: Is a directory".  Other failures:
/// "NAME:" and the error text.
std::FILE* open_input_file(const std::string& path);

/// The identity of the file an open source reads; "NAME:" and the error
/// text when it cannot be read.
file_identity source_identity(std::FILE* source, const std::string& path);

/// The identity of standard output, read before anything else is opened (a
/// closed standard output would otherwise seem to be whatever file is
/// opened next).  Unknown when standard output is closed; an identity that
/// cannot be read for another reason is fatal ("standard output:" and the
/// error text) when check_standard_output() looks at it.
struct standard_output_identity {
  file_identity identity;
  int error = 0;  ///< errno of a failed look-up, 0 when none failed
};
standard_output_identity identify_standard_output();

/// Refuses ("Destination is the same file as the source") when standard
/// output reaches the source.
void check_standard_output(const standard_output_identity& output,
                           const file_identity& source);

/// Opens `path` for text writing without emptying it, refuses when it is
/// the source ("Destination is the same file as the source") or when its
/// identity cannot be read ("NAME:" and the error text), and only then
/// empties it.  A destination that did not exist is created.  The stream is
/// unbuffered: the driver writes whole saves' reports, a batch per call, so a
/// failed write leaves whole saves behind it.
std::FILE* open_destination(const std::string& path,
                            const file_identity& source);

}  // namespace bondscope

#endif  // BONDSCOPE_APP_FILES_H_
