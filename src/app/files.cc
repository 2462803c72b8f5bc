#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "util/fatal.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bondscope {
namespace {

#if defined(_WIN32)

// Only files on a disk can be the source (nothing else has positions
// there), so a stream of any other kind has no identity worth comparing.
// Returns false with errno set when the identity cannot be read.
bool identify(int fd, file_identity* id) {
  *id = {};
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) {
    errno = EBADF;
    return false;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  // A console, a pipe or NUL: never the source, so nothing to compare.
  if (GetFileType(h) != FILE_TYPE_DISK) return true;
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

bool is_directory_fd(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool is_named_pipe(const std::string&) { return false; }

int open_for_writing(const char* path, int how) {
  return _open(path, _O_WRONLY | _O_TEXT | how, _S_IREAD | _S_IWRITE);
}
constexpr int kCreateNew = _O_CREAT | _O_EXCL;
constexpr int kCreate = _O_CREAT;

// Empties a file on a disk; other kinds of file have nothing to empty.
int empty_file(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;
  const errno_t e = _chsize_s(fd, 0);
  if (e != 0) errno = e;
  return e == 0 ? 0 : -1;
}

constexpr int kStandardOutput = 1;
#define BONDSCOPE_FDOPEN _fdopen
#define BONDSCOPE_CLOSE _close
#define BONDSCOPE_FILENO _fileno

#else  // POSIX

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

bool is_directory_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_named_pipe(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

int open_for_writing(const char* path, int how) {
  return open(path, O_WRONLY | O_CLOEXEC | how, 0666);
}
constexpr int kCreateNew = O_CREAT | O_EXCL;
constexpr int kCreate = O_CREAT;

// Empties a regular file; a device or a pipe has nothing to empty (opening
// it with O_TRUNC would not empty it either).
int empty_file(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? ftruncate(fd, 0) : 0;
}

constexpr int kStandardOutput = STDOUT_FILENO;
#define BONDSCOPE_FDOPEN fdopen
#define BONDSCOPE_CLOSE close
#define BONDSCOPE_FILENO fileno

#endif

// Fails with "NAME:" and the error text of the call that failed, after
// closing `fd` (which must not change errno's story).
[[noreturn]] void fail_on(const std::string& path, int fd) {
  const int error_number = errno;
  BONDSCOPE_CLOSE(fd);
  errno = error_number;
  fatal("%s:", path.c_str());
}

}  // namespace

bool same_file(const file_identity& a, const file_identity& b) {
  if (!a.known || !b.known) return false;
  if (a.device != 0 && a.device == b.device) return true;
  const bool same_volume =
      !a.volume_known || !b.volume_known || a.volume == b.volume;
  return same_volume && a.index == b.index && a.index_high == b.index_high;
}

std::FILE* open_source(const std::string& path) {
  if (is_named_pipe(path)) {
    errno = ESPIPE;
    fatal("Fatal error in fseek():");
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) fatal("%s:", path.c_str());
  // Some platforms open a folder for reading without complaint; it can hold
  // no save, and reading it fails in ways that say little.
  if (is_directory_fd(BONDSCOPE_FILENO(in))) {
    errno = EISDIR;
    fatal("%s:", path.c_str());
  }
  std::setvbuf(in, nullptr, _IONBF, 0);
  return in;
}

file_identity source_identity(std::FILE* source, const std::string& path) {
  file_identity id;
  if (!identify(BONDSCOPE_FILENO(source), &id)) fatal("%s:", path.c_str());
  return id;
}

standard_output_identity identify_standard_output() {
  standard_output_identity out;
  if (!identify(kStandardOutput, &out.identity) && errno != EBADF) {
    out.error = errno;
  }
  return out;
}

void check_standard_output(const standard_output_identity& output,
                           const file_identity& source) {
  if (output.error != 0) {
    errno = output.error;
    fatal("%s:", "standard output");
  }
  if (same_file(output.identity, source)) {
    fatal("Destination is the same file as the source");
  }
}

std::FILE* open_destination(const std::string& path,
                            const file_identity& source) {
  const char* name = path.c_str();
  // A file created here is new, so it cannot be the source.  One that is
  // already there is opened without emptying it, and compared first.
  int fd = open_for_writing(name, kCreateNew);
  if (fd < 0) {
    if (errno != EEXIST) fatal("%s:", name);
    fd = open_for_writing(name, 0);
    // A dangling symbolic link is there but reaches nothing: creating its
    // target makes a new file, which cannot be the source either.
    if (fd < 0 && errno == ENOENT) fd = open_for_writing(name, kCreate);
    if (fd < 0) fatal("%s:", name);
    file_identity id;
    if (!identify(fd, &id)) fail_on(path, fd);
    if (same_file(id, source)) {
      BONDSCOPE_CLOSE(fd);
      fatal("Destination is the same file as the source");
    }
    if (empty_file(fd) != 0) fail_on(path, fd);
  }
  std::FILE* out = BONDSCOPE_FDOPEN(fd, "w");
  if (out == nullptr) fail_on(path, fd);
  std::setvbuf(out, nullptr, _IONBF, 0);
  return out;
}

}  // namespace bondscope
