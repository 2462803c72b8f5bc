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

int create_new(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int open_existing(const char* path, bool* readable) {
  // Which way to open is decided by what the name reaches now (a name that
  // reaches nothing is a dangling link, whose target is created as a
  // regular file), and confirmed on the open descriptor: the name may have
  // been pointed elsewhere in between.
  struct stat st;
  bool regular = stat(path, &st) != 0 || S_ISREG(st.st_mode);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd =
        open(path, (regular ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0) {
      const int error_number = errno;
      close(fd);
      errno = error_number;
      return -1;
    }
    if (S_ISREG(st.st_mode) == regular) {
      *readable = regular;
      return fd;
    }
    close(fd);
    regular = !regular;
  }
  // The name keeps changing what it reaches: nothing is risked.
  errno = EAGAIN;
  return -1;
}

std::FILE* reading_stream(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* stream = fdopen(copy, "rb");
  if (stream == nullptr) {
    const int error_number = errno;
    close(copy);
    errno = error_number;
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// Only a regular file is truncated: opening a device or a pipe with O_TRUNC
// would not empty it either.  The descriptor was read through by the check
// (its duplicates share the position), so writing starts at the first byte
// again.
int empty_file(int fd) {
  const int disk = is_disk_file(fd);
  if (disk != 1) return disk;
  if (ftruncate(fd, 0) != 0) return -1;
  return lseek(fd, 0, SEEK_SET) == 0 ? 0 : -1;
}

int descriptor(std::FILE* stream) { return fileno(stream); }
std::FILE* writing_stream(int fd) { return fdopen(fd, "w"); }
void close_descriptor(int fd) { close(fd); }

}  // namespace bondscope::os
