// Where the scanner gets its bytes.
//
// The scanner never reads a file itself: it asks a source for the next span
// of bytes and says how many of the last span's bytes it still needs (the
// start of a signature cut by the span's end, or a block that runs past it).
// That one seam lets the same scan run over bytes read into a buffer, over a
// file mapped into memory a window at a time, or over data decompressed a
// piece at a time, without the scanner knowing which.
#ifndef BONDSCOPE_SOURCE_BYTE_SOURCE_H_
#define BONDSCOPE_SOURCE_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace bondscope {

class byte_source {
 public:
  virtual ~byte_source() = default;

  /// The next span of the current part: first the last `keep` bytes of the
  /// span handed out before (`keep` is 0 on a part's first call and never
  /// more than that span's size nor more than max_keep()), then the bytes
  /// that follow them: at least one, as many as the source has at hand.  A
  /// span of just the `keep` bytes means the part has ended; it stays ended.
  /// The bytes stay valid until the next call.  Failures are fatal, with the
  /// failing call's message.
  virtual std::span<const unsigned char> next(std::size_t keep) = 0;

  /// The most bytes a caller may keep from one span to the next.
  virtual std::size_t max_keep() const = 0;

  /// Moves on to the source's next part, which is scanned as a file of its
  /// own (a member of an archive).  False when there is none: a plain file
  /// is one part.
  virtual bool next_part() { return false; }

  /// The source's size as measured when it was opened, for progress.
  virtual std::uint64_t size() const = 0;
};

}  // namespace bondscope

#endif  // BONDSCOPE_SOURCE_BYTE_SOURCE_H_
