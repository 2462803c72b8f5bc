#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "app/file_system.h"
#include "util/disk_file.h"

namespace bondscope::os {

const int kStandardOutput = STDOUT_FILENO;

bool identify(int fd, file_identity* id) {
  *id = {};
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  id->known = true;
  id->volume = static_cast<std::uint64_t>(st.st_dev);
  id->index = static_cast<std::uint64_t>(st.st_ino);
  // Two device nodes for one device (a disk reached as /dev/loop0 and
  // through a node of its own elsewhere) are the same file too.
  if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
    id->device =
        static_cast<std::uint64_t>(st.st_rdev) | (std::uint64_t{1} << 63);
    if (S_ISBLK(st.st_mode)) id->device |= std::uint64_t{1} << 62;
  }
  return true;
}

bool is_directory(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_named_pipe(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

int open_for_writing(const char* path, create how) {
  int flags = O_WRONLY | O_CLOEXEC;
  if (how == create::only_new) flags |= O_CREAT | O_EXCL;
  if (how == create::if_missing) flags |= O_CREAT;
  return open(path, flags, 0666);
}

// Only a regular file is truncated: opening a device or a pipe with O_TRUNC
// would not empty it either.
int empty_file(int fd) {
  const int disk = is_disk_file(fd);
  if (disk < 0) return -1;
  return disk == 1 ? ftruncate(fd, 0) : 0;
}

int descriptor(std::FILE* stream) { return fileno(stream); }
std::FILE* writing_stream(int fd) { return fdopen(fd, "w"); }
void close_descriptor(int fd) { close(fd); }

}  // namespace bondscope::os
