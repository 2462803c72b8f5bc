// Which byte source the scan of a named file reads through.
//
// Where the platform can map files into memory (POSIX), a regular file is
// scanned where it lies in the page cache, a window at a time
// (mapped_source_posix.h): at every size that costs less than reading it,
// whose copy lands in fresh memory that must be faulted in page by page (for
// a 128 KiB card, a third of the page faults of the whole run).  Everything
// else (devices, Windows, the web page's build) is read into a buffer
// (stream_source.h).
// The build picks the one implementation of open_byte_source() that fits
// the platform.
#ifndef BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_
#define BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_

#include <cstdio>
#include <memory>

#include "scan/byte_source.h"

namespace bondscope {

/// The source for `stream`, open for binary reading, unbuffered and
/// positioned at its first byte; it stays the caller's to close, after the
/// source is gone.  Its end is measured here, once.  A stream whose end
/// cannot be measured fails as stream_source does ("Fatal error in
/// fseek():").
std::unique_ptr<byte_source> open_byte_source(std::FILE* stream);

}  // namespace bondscope

#endif  // BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_
