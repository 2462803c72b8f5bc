// What the readers of compressed inputs share: reading the raw file's bytes
// through its byte_source, and handing out what they decompress through a
// window of their own.  Internal to this library; its callers see only
// open_decompressed.h.
#ifndef BONDSCOPE_DECOMPRESS_COMPRESSED_SOURCE_H_
#define BONDSCOPE_DECOMPRESS_COMPRESSED_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "decompress/inflate.h"
#include "source/byte_source.h"

namespace bondscope {

/// The raw (compressed) bytes, read front to back from a byte_source, with
/// a few bytes at a time held across the source's spans for the formats'
/// headers.
class raw_reader {
 public:
  /// `first` is the span the source handed out last (possibly none yet).
  raw_reader(byte_source& source, std::span<const unsigned char> first)
      : source_(source), span_(first) {}

  /// The bytes at hand, not yet consumed; empty only at the end of the
  /// data.
  std::span<const unsigned char> available();

  /// Makes at least `n` bytes (a header's worth, far below the source's
  /// max_keep()) available at once; false when the data ends first.
  bool ensure(std::size_t n);

  void consume(std::size_t n) {
    at_ += n;
    offset_ += n;
  }

  /// Consumes `n` bytes; false when the data ends first.
  bool skip(std::uint64_t n);

  /// Bytes consumed since the start.
  std::uint64_t offset() const { return offset_; }

  /// The raw source's size, as measured when it was opened.
  std::uint64_t size() const { return source_.size(); }

 private:
  byte_source& source_;
  std::span<const unsigned char> span_;
  std::size_t at_ = 0;  // consumed bytes of span_
  std::uint64_t offset_ = 0;
};

/// A source that decompresses into a window of its own and hands the window
/// out: the decompressing readers implement fill() and, with members,
/// next_part().
class window_source : public byte_source {
 public:
  /// The window's size; a span never holds more, max_keep() is half.
  static constexpr std::size_t kWindow = std::size_t{256} * 1024;

  window_source(byte_source& raw, std::span<const unsigned char> first);

  std::span<const unsigned char> next(std::size_t keep) final;
  std::size_t max_keep() const final { return kWindow / 2; }
  std::uint64_t size() const final { return raw_.size(); }

 protected:
  /// Writes the current part's next bytes to `out`: at least one, at most
  /// out.size(); 0 when the part has ended.  Damage is fatal.
  virtual std::size_t fill(std::span<unsigned char> out) = 0;

  /// To be called by next_part() when a new part starts.
  void start_part() {
    filled_ = 0;
    part_ended_ = false;
  }

  raw_reader raw_;

 private:
  std::unique_ptr<unsigned char[]> window_;
  std::size_t filled_ = 0;
  bool part_ended_ = false;
};

/// Inflates a stream from `raw` into `out`: at least one byte unless the
/// stream ends first.  `limit` is how many raw bytes the stream has left
/// (UINT64_MAX: unknown, the inflater finds the end itself); it is lowered
/// by what is consumed.  Returns the bytes written and sets `ended` when
/// the stream has ended; calls `damaged()` (which must not return) on
/// damage, a cut-short input included.
template <typename Damaged>
std::size_t inflate_some(inflater& inflater, raw_reader& raw,
                         std::uint64_t& limit, std::span<unsigned char> out,
                         bool& ended, Damaged damaged);

/// The readers, each given the raw source and its first span (whose first
/// bytes are the format's signature).  `name` is the input's name, for
/// messages.
std::unique_ptr<byte_source> open_chunked_zlib(
    byte_source& raw, std::span<const unsigned char> first,
    const std::string& name);
std::unique_ptr<byte_source> open_zip(byte_source& raw,
                                      std::span<const unsigned char> first,
                                      const std::string& name);
std::unique_ptr<byte_source> open_gzip(byte_source& raw,
                                       std::span<const unsigned char> first,
                                       const std::string& name);

// --- Template definition ---------------------------------------------------

template <typename Damaged>
std::size_t inflate_some(inflater& inflater, raw_reader& raw,
                         std::uint64_t& limit, std::span<unsigned char> out,
                         bool& ended, Damaged damaged) {
  ended = false;
  for (;;) {
    std::span<const unsigned char> in = raw.available();
    if (in.size() > limit) in = in.first(static_cast<std::size_t>(limit));
    const bool known = limit != UINT64_MAX;
    const bool input_ends = known && in.size() == limit;
    if (in.empty() && !input_ends) damaged();  // the data ends too soon
    const inflate_step step = inflater.inflate(in, out, input_ends);
    raw.consume(step.consumed);
    if (known) limit -= step.consumed;
    if (step.status == inflate_status::damaged) damaged();
    if (step.status == inflate_status::end) {
      ended = true;
      return step.produced;
    }
    if (step.produced != 0) return step.produced;
  }
}

}  // namespace bondscope

#endif  // BONDSCOPE_DECOMPRESS_COMPRESSED_SOURCE_H_
