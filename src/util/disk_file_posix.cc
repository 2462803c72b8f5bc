#include <sys/stat.h>

#include "util/disk_file.h"

namespace bondscope {

int is_disk_file(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? 1 : 0;
}

}  // namespace bondscope
