#include "scan/block_scanner.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "scan/find_signature.h"
#include "scan/stream64.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

std::unique_ptr<unsigned char[]> allocate(std::size_t n) {
  std::unique_ptr<unsigned char[]> p(new (std::nothrow) unsigned char[n]);
  if (!p) fatal("Fatal error in malloc()");
  return p;
}

}  // namespace

block_scanner::block_scanner(std::FILE* source,
                             std::span<const unsigned char> signature,
                             std::size_t block_size, std::size_t capacity)
    : source_(source),
      signature_(signature),
      block_size_(block_size),
      capacity_(std::max(capacity, 2 * block_size)) {
  // The end is measured once: seek to it, tell where that is, and come back
  // to the first byte.  Each step is checked on its own, so the message
  // carries the error of the call that failed.
  if (seek64(source_, 0, SEEK_END) != 0) fatal("Fatal error in fseek():");
  const std::int64_t end = tell64(source_);
  if (end < 0) fatal("Fatal error in fseek():");
  if (seek64(source_, 0, SEEK_SET) != 0) fatal("Fatal error in fseek():");
  size_ = static_cast<std::uint64_t>(end);
  buffer_ = allocate(capacity_);
  cut_ = allocate(block_size_);
}

bool block_scanner::refill(std::size_t keep) {
  const std::uint64_t remaining = size_ - (base_ + filled_);
  if (remaining == 0) return false;
  const std::size_t kept = filled_ - keep;
  std::memmove(buffer_.get(), buffer_.get() + keep, kept);
  base_ += keep;
  next_ -= std::min(next_, keep);
  filled_ = kept;

  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(remaining, capacity_ - filled_));
  const std::size_t got = std::fread(buffer_.get() + filled_, 1, want, source_);
  if (got < want) {
    if (std::ferror(source_)) fatal("Fatal error in fread():");
    // The source shrank while it was read: its end is where reading stops.
    size_ = base_ + filled_ + got;
  }
  filled_ += got;
  // The bytes held have moved even when nothing more came, so the caller
  // searches again; with the end now where reading stopped, the next call
  // returns false.
  return true;
}

std::span<const unsigned char> block_scanner::next_block() {
  const std::size_t length = signature_.size();
  for (;;) {
    const std::span<const unsigned char> unsearched(buffer_.get() + next_,
                                                    filled_ - next_);
    const std::size_t hit = next_ + find_signature(unsearched, signature_);
    if (hit < filled_) {
      if (hit + block_size_ <= filled_) {
        // The whole block is in the buffer: hand it out where it lies.
        next_ = hit + block_size_;
        block_offset_ = base_ + hit;
        return {buffer_.get() + hit, block_size_};
      }
      // The block runs past the bytes held: complete it from the next read,
      // or, at the end of the source, hand it out cut short.
      if (refill(hit)) continue;
      const std::size_t have = filled_ - hit;
      std::memcpy(cut_.get(), buffer_.get() + hit, have);
      std::memset(cut_.get() + have, 0, block_size_ - have);
      block_offset_ = base_ + hit;
      next_ = filled_;
      return {cut_.get(), block_size_};
    }
    // No whole signature in the bytes held.  Only its first length - 1
    // bytes can stand at their end, so keep those for the next search.
    const std::size_t keep =
        std::max(next_, filled_ - std::min(filled_, length - 1));
    if (!refill(keep)) {
      next_ = filled_;
      return {};
    }
  }
}

}  // namespace bondscope
