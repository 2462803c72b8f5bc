#include <sys/stat.h>

#include <cstdint>

#include "source/file_source.h"
#include "source/mapped_source_posix.h"
#include "source/stream_source.h"

namespace bondscope {

std::unique_ptr<byte_source> open_file_source(std::FILE* stream,
                                              std::size_t read_size) {
  // Only a regular file has a size that fstat() tells and pages that can be
  // mapped; for anything else, or when fstat() fails, the read path
  // measures and reads as it always has.
  const int fd = fileno(stream);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return std::make_unique<mapped_source>(
        fd, static_cast<std::uint64_t>(st.st_size));
  }
  return std::make_unique<stream_source>(stream, read_size);
}

}  // namespace bondscope
