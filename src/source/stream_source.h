// A source read through a stdio stream into one buffer: the way to get the
// bytes of any file that has positions, on every platform.
#ifndef BONDSCOPE_SOURCE_STREAM_SOURCE_H_
#define BONDSCOPE_SOURCE_STREAM_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "source/byte_source.h"

namespace bondscope {

class stream_source final : public byte_source {
 public:
  /// Default size of the read buffer.
  static constexpr std::size_t kDefaultCapacity = std::size_t{256} * 1024;

  /// `stream` is open for binary reading and positioned at its first byte;
  /// it stays the caller's to close.  The end is measured once, here, so
  /// bytes appended while the scan runs are never examined and the scan
  /// always ends: a stream without positions (a pipe) is fatal, "Fatal
  /// error in fseek():" with the failing call's error text.  `capacity` is
  /// the buffer's size: a span never holds more; max_keep() is half of it
  /// (at least 1).  A buffer that cannot be allocated is fatal ("Fatal error
  /// in malloc()").
  explicit stream_source(std::FILE* stream,
                         std::size_t capacity = kDefaultCapacity);

  stream_source(const stream_source&) = delete;
  stream_source& operator=(const stream_source&) = delete;

  /// A read error is fatal ("Fatal error in fread():").  A stream that
  /// shrinks while it is read ends where reading stops.
  std::span<const unsigned char> next(std::size_t keep) override;
  std::size_t max_keep() const override { return capacity_ / 2; }
  std::uint64_t size() const override { return size_; }

 private:
  std::FILE* stream_;
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;  // capacity_ bytes
  std::size_t filled_ = 0;                   // bytes of buffer_ handed out
  std::uint64_t size_ = 0;                   // the stream's end
  std::uint64_t read_ = 0;                   // bytes read so far
};

}  // namespace bondscope

#endif  // BONDSCOPE_SOURCE_STREAM_SOURCE_H_
