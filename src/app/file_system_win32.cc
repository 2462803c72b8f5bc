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

int open_for_writing(const char* path, create how) {
  int flags = _O_WRONLY | _O_TEXT;
  if (how == create::only_new) flags |= _O_CREAT | _O_EXCL;
  if (how == create::if_missing) flags |= _O_CREAT;
  return _open(path, flags, _S_IREAD | _S_IWRITE);
}

int empty_file(int fd) {
  const int disk = is_disk_file(fd);
  if (disk != 1) return disk;
  const errno_t e = _chsize_s(fd, 0);
  if (e != 0) errno = e;
  return e == 0 ? 0 : -1;
}

int descriptor(std::FILE* stream) { return _fileno(stream); }
std::FILE* writing_stream(int fd) { return _fdopen(fd, "w"); }
void close_descriptor(int fd) { _close(fd); }

}  // namespace bondscope::os
