#include "scan/block_scanner.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "scan/find_signature.h"
#include "util/fatal.h"

namespace bondscope {

block_scanner::block_scanner(byte_source& source,
                             std::span<const unsigned char> signature,
                             std::size_t block_size)
    : source_(source), signature_(signature), block_size_(block_size) {
  cut_.reset(new (std::nothrow) unsigned char[block_size_]);
  if (!cut_) fatal("Fatal error in malloc()");
}

bool block_scanner::refill(std::size_t from) {
  const std::size_t keep = span_.size() - from;
  base_ += from;
  // Kept from a signature found ahead of the search's start: it is found
  // again at the span's start.
  search_from_ = std::max(search_from_, base_);
  span_ = source_.next(keep);
  return span_.size() > keep;
}

std::span<const unsigned char> block_scanner::next_block() {
  const std::size_t length = signature_.size();
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(search_from_ - base_);
    const std::size_t hit =
        start + find_signature(span_.subspan(start), signature_);
    if (hit < span_.size()) {
      if (hit + block_size_ <= span_.size()) {
        // The whole block is in the span: hand it out where it lies.
        block_offset_ = base_ + hit;
        search_from_ = block_offset_ + block_size_;
        return span_.subspan(hit, block_size_);
      }
      // The block runs past the bytes held: complete it from the next
      // span, or, at the end of the part, hand it out cut short.
      if (refill(hit)) continue;
      const std::size_t have = span_.size();  // the span now starts at hit
      std::memcpy(cut_.get(), span_.data(), have);
      std::memset(cut_.get() + have, 0, block_size_ - have);
      block_offset_ = base_;
      search_from_ = base_ + have;
      return {cut_.get(), block_size_};
    }
    // No whole signature in the bytes held.  Only its first length - 1
    // bytes can stand at their end, so keep those for the next search.
    const std::size_t from =
        std::max(start, span_.size() - std::min(span_.size(), length - 1));
    if (refill(from)) continue;
    // The part has ended.  The next one, if any, starts afresh.
    if (!source_.next_part()) return {};
    span_ = {};
    base_ = 0;
    search_from_ = 0;
  }
}

}  // namespace bondscope
