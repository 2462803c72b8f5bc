#include <cerrno>

#include "source/stream64.h"
#include "util/disk_file.h"

namespace bondscope {

std::int64_t tell64(std::FILE* stream) { return _ftelli64(stream); }

// On Windows only files on a disk have positions.  Seeking anything else
// "succeeds" there with a position of 0, so the scan would take the stream
// for an empty file and report success without having read what it holds:
// such a stream fails like a pipe does on POSIX systems.
int seek64(std::FILE* stream, std::int64_t offset, int origin) {
  if (is_disk_file(_fileno(stream)) != 1) {
    errno = ESPIPE;
    return -1;
  }
  return _fseeki64(stream, offset, origin);
}

}  // namespace bondscope
