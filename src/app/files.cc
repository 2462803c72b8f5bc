#include "app/files.h"

#include <cerrno>

#include "app/file_system.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

// Fails with "NAME:" and the error text of the call that failed, after
// closing `fd` (which must not change errno's story).
[[noreturn]] void fail_on(const std::string& path, int fd) {
  const int error_number = errno;
  os::close_descriptor(fd);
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

std::FILE* open_input_file(const std::string& path) {
  if (os::is_named_pipe(path.c_str())) {
    errno = ESPIPE;
    fatal("Fatal error in fseek():");
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) fatal("%s:", path.c_str());
  // Some platforms open a folder for reading without complaint; it can hold
  // no save, and reading it fails in ways that say little.
  if (os::is_directory(os::descriptor(in))) {
    errno = EISDIR;
    fatal("%s:", path.c_str());
  }
  std::setvbuf(in, nullptr, _IONBF, 0);
  return in;
}

file_identity source_identity(std::FILE* source, const std::string& path) {
  file_identity id;
  if (!os::identify(os::descriptor(source), &id)) fatal("%s:", path.c_str());
  return id;
}

standard_output_identity identify_standard_output() {
  standard_output_identity out;
  if (!os::identify(os::kStandardOutput, &out.identity) && errno != EBADF) {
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
  int fd = os::open_for_writing(name, os::create::only_new);
  if (fd < 0) {
    if (errno != EEXIST) fatal("%s:", name);
    fd = os::open_for_writing(name, os::create::never);
    // A dangling symbolic link is there but reaches nothing: creating its
    // target makes a new file, which cannot be the source either.
    if (fd < 0 && errno == ENOENT)
      fd = os::open_for_writing(name, os::create::if_missing);
    if (fd < 0) fatal("%s:", name);
    file_identity id;
    if (!os::identify(fd, &id)) fail_on(path, fd);
    if (same_file(id, source)) {
      os::close_descriptor(fd);
      fatal("Destination is the same file as the source");
    }
    if (os::empty_file(fd) != 0) fail_on(path, fd);
  }
  std::FILE* out = os::writing_stream(fd);
  if (out == nullptr) fail_on(path, fd);
  std::setvbuf(out, nullptr, _IONBF, 0);
  return out;
}

}  // namespace bondscope
