#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#include <sys/stat.h>

#include <cstdint>

#include "scan/mapped_source_posix.h"
#include "scan/source_for_file.h"
#include "scan/stream_source.h"

namespace bondscope {

std::unique_ptr<byte_source> open_byte_source(std::FILE* stream) {
  // Only a regular file has a size that fstat() tells and pages that can be
  // mapped; for anything else, or when fstat() fails, the read path
  // measures and reads as it always has.
  const int fd = fileno(stream);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return std::make_unique<mapped_source>(
        fd, static_cast<std::uint64_t>(st.st_size));
  }
  return std::make_unique<stream_source>(stream);
}

}  // namespace bondscope
