// Walking a source from one block to the next.
//
// Blocks may lie at any byte offset of the source, after any amount of other
// data, and are found by the signature they start with.  The scanner takes
// the source's bytes a span at a time from a byte_source and hands each
// block out where it lies in that span, so a block costs no copy and no
// system call of its own; only a block cut short by the end of the data is
// copied, to give it its zero tail.  Memory does not grow with the source.
#ifndef BONDSCOPE_SCAN_BLOCK_SCANNER_H_
#define BONDSCOPE_SCAN_BLOCK_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "source/byte_source.h"

namespace bondscope {

class block_scanner {
 public:
  /// `source` must outlive the scanner and let it keep at least
  /// `block_size` - 1 bytes (its max_keep()).  `signature` (at least one
  /// byte) must stay valid while the scanner lives; `block_size` is at least
  /// its length.  A buffer that cannot be allocated is fatal ("Fatal error
  /// in malloc()").
  block_scanner(byte_source& source, std::span<const unsigned char> signature,
                std::size_t block_size);

  block_scanner(const block_scanner&) = delete;
  block_scanner& operator=(const block_scanner&) = delete;

  /// The next block: `block_size` bytes from the first byte of the leftmost
  /// signature not yet passed; a block cut short by the end of its part of
  /// the source has zeros in its tail.  The search after it starts
  /// `block_size` bytes after that signature, so a signature inside a block
  /// is never reported on its own, and a signature cut short by the end of a
  /// part is never found.  Each part of the source (each member of an
  /// archive) is scanned as a file of its own, one after another.  An empty
  /// span when there is no further signature.  The bytes stay valid until
  /// the next call.  The source's failures are fatal.
  std::span<const unsigned char> next_block();

  /// Offset in its part of the source of the last block handed out.
  std::uint64_t block_offset() const { return block_offset_; }

  /// How many bytes of the current part have been taken so far.
  std::uint64_t position() const { return base_ + span_.size(); }

  /// The source's size, as measured when it was opened.
  std::uint64_t size() const { return source_.size(); }

 private:
  // Asks the source for more bytes, keeping those from span_[from] on.
  // False when the part has nothing more.
  bool refill(std::size_t from);

  byte_source& source_;
  std::span<const unsigned char> signature_;
  std::size_t block_size_;
  std::unique_ptr<unsigned char[]> cut_;  // a block cut short, zero-filled
  std::span<const unsigned char> span_;   // the bytes held
  std::uint64_t base_ = 0;                // part offset of span_[0]
  std::uint64_t search_from_ = 0;         // part offset of the next search
  std::uint64_t block_offset_ = 0;
};

}  // namespace bondscope

#endif  // BONDSCOPE_SCAN_BLOCK_SCANNER_H_
