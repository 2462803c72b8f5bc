// Which byte source the scan of a named file reads through.
//
// Where the platform can map files into memory (POSIX), a regular file large
// enough to be worth it is scanned where it lies in the page cache, a window
// at a time (mapped_source_posix.h); everything else (small files, devices,
// Windows, the web page's build) is read into a buffer (stream_source.h).
// The build picks the one implementation of open_byte_source() that fits
// the platform.
#ifndef BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_
#define BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>

#include "scan/byte_source.h"

namespace bondscope {

/// Files of at least this many bytes are mapped where mapping is possible.
/// Below it, reading costs no more than setting a mapping up: a read of a
/// few hundred KiB takes one system call, a mapping several.
inline constexpr std::uint64_t kMapThreshold = std::uint64_t{1} << 20;

/// The source for `stream`, open for binary reading, unbuffered and
/// positioned at its first byte; it stays the caller's to close, after the
/// source is gone.  Its end is measured here, once.  A stream whose end
/// cannot be measured fails as stream_source does ("Fatal error in
/// fseek():").
std::unique_ptr<byte_source> open_byte_source(std::FILE* stream);

}  // namespace bondscope

#endif  // BONDSCOPE_SCAN_SOURCE_FOR_FILE_H_
