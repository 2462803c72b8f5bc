// The byte source an opened input file is read through.
//
// Where files can be mapped (POSIX), a regular file is scanned in place, a
// window at a time (mapped_source_posix.h): cheaper at every size than
// copying it into fresh memory that must be faulted in page by page.
// Everything else (devices, Windows, the web page's build) is read into a
// buffer (stream_source.h).  The build picks the implementation.
#ifndef BONDSCOPE_SOURCE_FILE_SOURCE_H_
#define BONDSCOPE_SOURCE_FILE_SOURCE_H_

#include <cstddef>
#include <cstdio>
#include <memory>

#include "source/byte_source.h"
#include "source/stream_source.h"

namespace bondscope {

/// The source for `stream`, open for binary reading, unbuffered and
/// positioned at its first byte; it stays the caller's to close, after the
/// source is gone.  Its end is measured here, once.  A stream whose end
/// cannot be measured fails as stream_source does ("Fatal error in
/// fseek():").  `read_size` is the buffer's size where the stream is read
/// rather than mapped.
std::unique_ptr<byte_source> open_file_source(
    std::FILE* stream, std::size_t read_size = stream_source::kDefaultCapacity);

}  // namespace bondscope

#endif  // BONDSCOPE_SOURCE_FILE_SOURCE_H_
