// Walking a source from one block to the next: the scan's one reader.
//
// Blocks may lie at any byte offset of the source, after any amount of other
// data, and are found by the signature they start with.  The scanner reads
// the source forward once, in large pieces, into one buffer it owns for the
// whole run; the search and the handing out of each block both work on that
// buffer, so a block costs no system call of its own and memory does not
// grow with the source.
#ifndef BONDSCOPE_SCAN_BLOCK_SCANNER_H_
#define BONDSCOPE_SCAN_BLOCK_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

namespace bondscope {

class block_scanner {
 public:
  /// Default size of the read buffer.
  static constexpr std::size_t kDefaultCapacity = std::size_t{256} * 1024;

  /// `source` is open for binary reading and positioned at its first byte.
  /// The source's end is measured once, here, so bytes appended while the
  /// scan runs are never examined and the scan always ends: a source that
  /// has no positions (a pipe) is fatal, "Fatal error in fseek():" with the
  /// failing call's error text.  `signature` (at least one byte) must stay
  /// valid while the scanner lives; `block_size` is at least its length.
  /// `capacity` is the read buffer's size, raised to hold at least two
  /// blocks.  A buffer that cannot be allocated is fatal ("Fatal error in
  /// malloc()").
  block_scanner(std::FILE* source, std::span<const unsigned char> signature,
                std::size_t block_size,
                std::size_t capacity = kDefaultCapacity);

  block_scanner(const block_scanner&) = delete;
  block_scanner& operator=(const block_scanner&) = delete;

  /// The next block: `block_size` bytes from the first byte of the leftmost
  /// signature not yet passed; a block cut short by the end of the source
  /// has zeros in its tail.  The search after it starts `block_size` bytes
  /// after that signature, so a signature inside a block is never reported
  /// on its own, and a signature cut short by the end is never found.  An
  /// empty span when there is no further signature.  The bytes stay valid
  /// until the next call.  A read error is fatal ("Fatal error in
  /// fread():").
  std::span<const unsigned char> next_block();

  /// Offset in the source of the last block handed out.
  std::uint64_t block_offset() const { return block_offset_; }

  /// How many bytes of the source have been read so far (for progress).
  std::uint64_t position() const { return base_ + filled_; }

  /// The source's end, as measured when the scan started.
  std::uint64_t size() const { return size_; }

 private:
  // Reads more of the source after the bytes held, keeping those from
  // buffer_[keep] on (moved to the buffer's start).  False when the source
  // has nothing more up to its measured end.
  bool refill(std::size_t keep);

  std::FILE* source_;
  std::span<const unsigned char> signature_;
  std::size_t block_size_;
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;  // capacity_ bytes
  std::unique_ptr<unsigned char[]> cut_;     // a block cut short, zero-filled
  std::uint64_t size_ = 0;                   // the source's end
  std::uint64_t base_ = 0;                   // source offset of buffer_[0]
  std::size_t filled_ = 0;  // bytes of buffer_ holding source data
  std::size_t next_ = 0;    // where the next search starts in buffer_
  std::uint64_t block_offset_ = 0;
};

}  // namespace bondscope

#endif  // BONDSCOPE_SCAN_BLOCK_SCANNER_H_
