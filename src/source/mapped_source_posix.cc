#include "source/mapped_source_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "util/fatal.h"
#include "util/printable.h"

// Older C library headers lack it; the kernel answers EINVAL where it is
// unknown, and the pages are then faulted in as the scan touches them.
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace bondscope {
namespace {

// What the SIGBUS handler needs, set by the source before any byte of a
// window is touched.  The signal comes from the program's own memory
// accesses on its one thread, so plain stores suffice, with a signal fence
// to keep the compiler from moving them past the accesses.
struct live_window {
  const unsigned char* begin = nullptr;  // null: no window mapped
  std::size_t length = 0;
  std::uint64_t offset = 0;  // file offset of begin
  int fd = -1;
  std::size_t page = 4096;
  volatile std::sig_atomic_t shrank = 0;
  bool handler_installed = false;
  struct sigaction previous = {};
};
live_window g_window;

// The line the read path writes for a read error, made before any window is
// mapped: a signal handler may not format text.
char g_read_error[kProgramNameLimit + 256];
std::size_t g_read_error_length = 0;

void append(const char* text, bool replace_control_bytes) {
  for (; *text != '\0' && g_read_error_length + 2 < sizeof g_read_error;
       ++text) {
    g_read_error[g_read_error_length++] =
        replace_control_bytes ? printable(*text) : *text;
  }
}

void prepare_read_error_message() {
  g_read_error_length = 0;
  if (program_name()[0] != '\0') {
    append(program_name(), true);
    append(": ", false);
  }
  append("Fatal error in fread(): ", false);
  append(std::strerror(EIO), true);
  g_read_error[g_read_error_length++] = '\n';
}

[[noreturn]] void die_of_read_error() {
  const char* p = g_read_error;
  std::size_t n = g_read_error_length;
  while (n > 0) {
    const ssize_t k = ::write(STDERR_FILENO, p, n);
    if (k <= 0) break;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  _exit(1);
}

void on_bus_error(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto begin = reinterpret_cast<std::uintptr_t>(g_window.begin);
  if (g_window.begin == nullptr || address < begin ||
      address - begin >= g_window.length) {
    // Not the window's: let the fault take its course when the access is
    // made again.
    sigaction(SIGBUS, &g_window.previous, nullptr);
    return;
  }
  const std::uintptr_t page = address & ~(std::uintptr_t{g_window.page} - 1);
  const std::uint64_t page_offset = g_window.offset + (page - begin);
  // A touch past the end raises SIGBUS; a page inside the file that cannot
  // be read does too.  Only the file's size tells them apart.
  struct stat st;
  if (fstat(g_window.fd, &st) != 0 ||
      static_cast<std::uint64_t>(st.st_size) > page_offset) {
    die_of_read_error();
  }
  // Zeros from this page to the window's end, where the file's pages were.
  if (mmap(reinterpret_cast<void*>(page), begin + g_window.length - page,
           PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
           0) == MAP_FAILED) {
    die_of_read_error();
  }
  g_window.shrank = 1;
}

void install_handler() {
  if (g_window.handler_installed) return;
  struct sigaction action = {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &g_window.previous) == 0) {
    g_window.handler_installed = true;
  }
}

void remove_handler() {
  if (!g_window.handler_installed) return;
  sigaction(SIGBUS, &g_window.previous, nullptr);
  g_window.handler_installed = false;
}

}  // namespace

mapped_source::mapped_source(int fd, std::uint64_t size, std::size_t window)
    : fd_(fd), size_(size), end_(size) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t page_size =
      page > 0 ? static_cast<std::size_t>(page) : 4096;
  window = std::max(window, max_keep() + 2 * page_size);
  window_ = (window + page_size - 1) / page_size * page_size;
  g_window.page = page_size;
  g_window.fd = fd;
  g_window.shrank = 0;
  prepare_read_error_message();
}

mapped_source::~mapped_source() {
  unmap();
  remove_handler();
}

void mapped_source::unmap() {
  if (map_ == nullptr) return;
  g_window.begin = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  munmap(map_, map_length_);
  map_ = nullptr;
  map_length_ = 0;
}

std::span<const unsigned char> mapped_source::next(std::size_t keep) {
  if (buffer_) return read_next(keep);
  keep = std::min(keep, span_.size());
  const std::span<const unsigned char> kept = span_.last(keep);
  if (g_window.shrank) {
    // The file shrank under the window: its end is where reading stops.
    // The bytes past the cut already read as zeros.
    end_ = taken_;
  }
  if (taken_ >= end_) {
    span_ = kept;
    return span_;
  }

  const std::uint64_t from = taken_ - keep;
  const std::uint64_t offset = from - from % g_window.page;
  const std::size_t length =
      static_cast<std::size_t>(std::min<std::uint64_t>(window_, end_ - offset));
  // The window before goes first, so that address space for one window is
  // all the scan ever needs; the kept bytes are mapped again (or read
  // again).
  unmap();
  void* const mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_,
                            static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) {
    // Carry on with reads, from the first byte kept.
    remove_handler();
    buffer_.reset(new (std::nothrow) unsigned char[kReadCapacity]);
    if (!buffer_) fatal("Fatal error in malloc()");
    filled_ = 0;
    taken_ = from;
    read_more(keep);
    if (filled_ < keep) {
      // Cut since they were mapped: past the cut they read as zeros there.
      std::memset(buffer_.get() + filled_, 0, keep - filled_);
      filled_ = keep;
    }
    return read_next(keep);
  }
  map_ = static_cast<unsigned char*>(mapped);
  map_length_ = length;
  g_window.begin = map_;
  g_window.length = length;
  g_window.offset = offset;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  install_handler();
  // Hints only: read ahead, and fault the window's pages in with one call
  // rather than one fault per few pages.  A page past a cut makes the
  // second fail without a signal; the scan's touch then raises it.
  madvise(mapped, length, MADV_SEQUENTIAL);
  madvise(mapped, length, MADV_POPULATE_READ);
  const std::size_t skip = static_cast<std::size_t>(from - offset);
  span_ = {map_ + skip, length - skip};
  taken_ = offset + length;
  return span_;
}

void mapped_source::read_more(std::size_t want) {
  while (want > 0 && taken_ < end_) {
    const ssize_t got =
        pread(fd_, buffer_.get() + filled_, want, static_cast<off_t>(taken_));
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal("Fatal error in fread():");
    }
    if (got == 0) {
      // The file shrank while it was read: its end is where reading stops.
      end_ = taken_;
      break;
    }
    const auto n = static_cast<std::size_t>(got);
    taken_ += n;
    filled_ += n;
    want -= n;
  }
}

std::span<const unsigned char> mapped_source::read_next(std::size_t keep) {
  keep = std::min(keep, filled_);
  std::memmove(buffer_.get(), buffer_.get() + filled_ - keep, keep);
  filled_ = keep;
  read_more(static_cast<std::size_t>(std::min<std::uint64_t>(
      end_ - std::min(end_, taken_), kReadCapacity - filled_)));
  span_ = {buffer_.get(), filled_};
  return span_;
}

}  // namespace bondscope
