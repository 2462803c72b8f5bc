#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "app/file_system.h"
#include "util/disk_file.h"

namespace bondscope::os {

const int kStandardOutput = 1;

// Only files on a disk can be the source (nothing else has positions
// there), so a file of any other kind has no identity worth comparing.
bool identify(int fd, file_identity* id) {
  *id = {};
  const int disk = is_disk_file(fd);
  if (disk < 0) return false;
  // A console, a pipe or NUL: never the source, so nothing to compare.
  if (disk == 0) return true;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // The 128-bit file id first: Wine gives it for every handle, also for a
  // standard output inherited from a Unix process, where the older call
  // fails.  File systems without it (FAT) take the older call, and their
  // volume serial numbers are short, so the two kinds never compare equal.
  FILE_ID_INFO file_id;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &file_id, sizeof file_id)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    static_assert(sizeof file_id.FileId.Identifier == 16);
    std::memcpy(&low, file_id.FileId.Identifier, 8);
    std::memcpy(&high, file_id.FileId.Identifier + 8, 8);
    id->known = true;
    // Wine reports volume 0 for a standard output inherited from a Unix
    // process, and the true volume for the same file opened by name; with
    // the volume unknown the file numbers alone decide, which can refuse a
    // run but never let one through.
    id->volume_known = file_id.VolumeSerialNumber != 0;
    id->volume = file_id.VolumeSerialNumber;
    id->index = low;
    id->index_high = high;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
  }
  id->known = true;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
              info.nFileIndexLow;
  return true;
}

bool is_directory(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool is_named_pipe(const char*) { return false; }

int create_new(const char* path) {
  return _open(path, _O_WRONLY | _O_TEXT | _O_CREAT | _O_EXCL,
               _S_IREAD | _S_IWRITE);
}

// As on POSIX systems: a file on a disk is opened for reading too (in
// binary mode, for the check; writing_stream() turns it to text), anything
// else (NUL, a console) for writing alone, confirmed on the open file.
int open_existing(const char* path, bool* readable) {
  struct _stat64 st;
  bool regular = _stat64(path, &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFREG;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int flags = regular ? _O_RDWR | _O_BINARY | _O_CREAT
                              : _O_WRONLY | _O_TEXT | _O_CREAT;
    const int fd = _open(path, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return -1;
    const int disk = is_disk_file(fd);
    if (disk < 0) {
      const int error_number = errno;
      _close(fd);
      errno = error_number;
      return -1;
    }
    if ((disk == 1) == regular) {
      *readable = regular;
      return fd;
    }
    _close(fd);
    regular = !regular;
  }
  errno = EAGAIN;
  return -1;
}

std::FILE* reading_stream(int fd) {
  const int copy = _dup(fd);
  if (copy < 0) return nullptr;
  std::FILE* stream = _fdopen(copy, "rb");
  if (stream == nullptr) {
    const int error_number = errno;
    _close(copy);
    errno = error_number;
    return nullptr;
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

int empty_file(int fd) {
  const int disk = is_disk_file(fd);
  if (disk != 1) return disk;
  const errno_t e = _chsize_s(fd, 0);
  if (e != 0) {
    errno = e;
    return -1;
  }
  return _lseeki64(fd, 0, SEEK_SET) == 0 ? 0 : -1;
}

int descriptor(std::FILE* stream) { return _fileno(stream); }
std::FILE* writing_stream(int fd) {
  // A file opened for the check is in binary mode; the report is text.
  if (_setmode(fd, _O_TEXT) == -1) return nullptr;
  return _fdopen(fd, "w");
}
void close_descriptor(int fd) { _close(fd); }

}  // namespace bondscope::os
