#include <io.h>
#include <windows.h>

#include <cerrno>

#include "util/disk_file.h"

namespace bondscope {

// Wine presents a Unix pipe opened by name, such as /dev/stdin, as a
// character device: not a disk file either.
int is_disk_file(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) {
    errno = EBADF;
    return -1;
  }
  return GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_DISK ? 1
                                                                         : 0;
}

}  // namespace bondscope
