// The inflater backed by zlib, for the program on every platform it is built
// for natively.
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "decompress/inflate.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

// zlib counts in uInt: hand it at most this much at a time.
constexpr std::size_t kMaxStep = std::numeric_limits<uInt>::max();

int window_bits(inflate_format format) {
  switch (format) {
    case inflate_format::zlib:
      return 15;
    case inflate_format::deflate:
      return -15;
    case inflate_format::gzip:
      return 15 + 16;
  }
  return 15;
}

class zlib_inflater final : public inflater {
 public:
  explicit zlib_inflater(inflate_format format) : bits_(window_bits(format)) {
    if (inflateInit2(&stream_, bits_) != Z_OK) fatal("Fatal error in malloc()");
  }
  ~zlib_inflater() override { inflateEnd(&stream_); }
  zlib_inflater(const zlib_inflater&) = delete;
  zlib_inflater& operator=(const zlib_inflater&) = delete;

  void restart() override {
    inflateReset(&stream_);
    status_ = inflate_status::more;
  }

  inflate_step inflate(std::span<const unsigned char> input,
                       std::span<unsigned char> output,
                       bool input_ends) override {
    inflate_step step;
    step.status = status_;
    if (status_ != inflate_status::more) return step;
    // zlib never writes through next_in; its interface just predates const.
    stream_.next_in = const_cast<unsigned char*>(input.data());
    stream_.avail_in = static_cast<uInt>(std::min(input.size(), kMaxStep));
    stream_.next_out = output.data();
    stream_.avail_out = static_cast<uInt>(std::min(output.size(), kMaxStep));
    const uInt in_before = stream_.avail_in;
    const uInt out_before = stream_.avail_out;
    const int rc = ::inflate(&stream_, Z_NO_FLUSH);
    step.consumed = in_before - stream_.avail_in;
    step.produced = out_before - stream_.avail_out;
    switch (rc) {
      case Z_OK:
        break;
      case Z_STREAM_END:
        status_ = inflate_status::end;
        break;
      case Z_BUF_ERROR:  // no progress possible: more input is needed
        break;
      case Z_MEM_ERROR:
        fatal("Fatal error in malloc()");
      default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        status_ = inflate_status::damaged;
        break;
    }
    // All input given, every byte of it taken, the room not filled, and yet
    // no end: the stream is cut short.
    if (status_ == inflate_status::more && input_ends &&
        step.consumed == input.size() && stream_.avail_out != 0) {
      status_ = inflate_status::damaged;
    }
    step.status = status_;
    return step;
  }

  bool finds_end() const override { return true; }

 private:
  z_stream stream_{};
  int bits_;
  inflate_status status_ = inflate_status::more;
};

}  // namespace

std::unique_ptr<inflater> make_inflater(inflate_format format) {
  return std::make_unique<zlib_inflater>(format);
}

std::uint32_t crc32_update(std::uint32_t crc,
                           std::span<const unsigned char> bytes) {
  uLong c = crc;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kMaxStep);
    c = ::crc32(c, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<std::uint32_t>(c);
}

}  // namespace bondscope
