#include "source/stream_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "source/stream64.h"
#include "util/fatal.h"

namespace bondscope {

stream_source::stream_source(std::FILE* stream, std::size_t capacity)
    : stream_(stream), capacity_(std::max<std::size_t>(capacity, 2)) {
  // The end is measured once: seek to it, tell where that is, and come back
  // to the first byte.  Each step is checked on its own, so the message
  // carries the error of the call that failed.
  if (seek64(stream_, 0, SEEK_END) != 0) fatal("Fatal error in fseek():");
  const std::int64_t end = tell64(stream_);
  if (end < 0) fatal("Fatal error in fseek():");
  if (seek64(stream_, 0, SEEK_SET) != 0) fatal("Fatal error in fseek():");
  size_ = static_cast<std::uint64_t>(end);
  buffer_.reset(new (std::nothrow) unsigned char[capacity_]);
  if (!buffer_) fatal("Fatal error in malloc()");
}

std::span<const unsigned char> stream_source::next(std::size_t keep) {
  keep = std::min(keep, filled_);
  std::memmove(buffer_.get(), buffer_.get() + filled_ - keep, keep);
  filled_ = keep;
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(size_ - read_, capacity_ - filled_));
  if (want != 0) {
    const std::size_t got =
        std::fread(buffer_.get() + filled_, 1, want, stream_);
    if (got < want) {
      if (std::ferror(stream_)) fatal("Fatal error in fread():");
      // The source shrank while it was read: its end is where reading stops.
      size_ = read_ + got;
    }
    read_ += got;
    filled_ += got;
  }
  return {buffer_.get(), filled_};
}

}  // namespace bondscope
