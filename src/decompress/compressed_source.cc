#include "decompress/compressed_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "util/fatal.h"

namespace bondscope {

std::span<const unsigned char> raw_reader::available() {
  if (at_ == span_.size()) {
    span_ = source_.next(0);
    at_ = 0;
  }
  return span_.subspan(at_);
}

bool raw_reader::ensure(std::size_t n) {
  while (span_.size() - at_ < n) {
    // Keep what is left of this span: the source hands it out again, first
    // in the next span.
    const std::size_t keep = span_.size() - at_;
    span_ = source_.next(keep);
    at_ = 0;
    if (span_.size() == keep) return false;
  }
  return true;
}

bool raw_reader::skip(std::uint64_t n) {
  while (n > 0) {
    const std::span<const unsigned char> in = available();
    if (in.empty()) return false;
    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, in.size()));
    consume(k);
    n -= k;
  }
  return true;
}

window_source::window_source(byte_source& raw,
                             std::span<const unsigned char> first)
    : raw_(raw, first) {
  window_.reset(new (std::nothrow) unsigned char[kWindow]);
  if (!window_) fatal("Fatal error in malloc()");
}

std::span<const unsigned char> window_source::next(std::size_t keep) {
  keep = std::min(keep, filled_);
  std::memmove(window_.get(), window_.get() + filled_ - keep, keep);
  filled_ = keep;
  if (!part_ended_) {
    const std::size_t got = fill({window_.get() + filled_, kWindow - filled_});
    if (got == 0) part_ended_ = true;
    filled_ += got;
  }
  return {window_.get(), filled_};
}

}  // namespace bondscope
