// Chunked zlib files: save data compressed in independent chunks, as some
// front-ends write their save files.  All integers are little-endian:
//
//   header  8 bytes  "#RZIPv", the format's version (1), "#"
//           u32      the uncompressed size of every chunk but the last
//           u64      the total uncompressed size
//   chunks  u32      the chunk's compressed size
//           ...      that many bytes: one complete zlib stream (RFC 1950)
//                    inflating to the chunk size, the last chunk to what
//                    remains of the total
//
// Every size is checked: a chunk that inflates to more or less than it
// should, a stream that ends before its bytes do or runs past them, a file
// that ends before the total or goes on after it are all damage.
#include <algorithm>
#include <string>

#include "decompress/compressed_source.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kVersionAt = 6;
constexpr unsigned char kVersion = 1;

std::uint32_t u32_at(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) |
         static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class chunked_zlib_source final : public window_source {
 public:
  chunked_zlib_source(byte_source& raw, std::span<const unsigned char> first,
                      const std::string& name)
      : window_source(raw, first),
        name_(name),
        inflater_(make_inflater(inflate_format::zlib)) {
    if (!raw_.ensure(kHeaderSize)) damaged();
    const std::span<const unsigned char> h = raw_.available();
    if (h[kVersionAt] != kVersion) {
      fatal("%s: Unsupported chunked zlib version %u", name_.c_str(),
            static_cast<unsigned>(h[kVersionAt]));
    }
    chunk_size_ = u32_at(h, 8);
    total_left_ = static_cast<std::uint64_t>(u32_at(h, 12)) |
                  static_cast<std::uint64_t>(u32_at(h, 16)) << 32;
    raw_.consume(kHeaderSize);
    if (chunk_size_ == 0 && total_left_ != 0) damaged();
  }

 private:
  [[noreturn]] void damaged() const {
    fatal("%s: Damaged chunked zlib file", name_.c_str());
  }

  std::size_t fill(std::span<unsigned char> out) override {
    for (;;) {
      if (!in_chunk_) {
        if (total_left_ == 0) {
          // Nothing may follow the last chunk.
          if (!raw_.available().empty()) damaged();
          return 0;
        }
        if (!raw_.ensure(4)) damaged();
        compressed_left_ = u32_at(raw_.available(), 0);
        raw_.consume(4);
        if (compressed_left_ == 0) damaged();
        chunk_left_ = std::min<std::uint64_t>(chunk_size_, total_left_);
        inflater_->restart();
        in_chunk_ = true;
      }
      bool ended = false;
      std::size_t got = 0;
      auto on_damage = [this] { damaged(); };
      if (chunk_left_ != 0) {
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(out.size(), chunk_left_));
        got = inflate_some(*inflater_, raw_, compressed_left_, out.first(room),
                           ended, on_damage);
        chunk_left_ -= got;
      } else {
        // The chunk's bytes are all out: its stream must end now, with
        // nothing more.
        unsigned char extra = 0;
        if (inflate_some(*inflater_, raw_, compressed_left_, {&extra, 1}, ended,
                         on_damage) != 0) {
          damaged();
        }
      }
      if (ended) {
        if (chunk_left_ != 0 || compressed_left_ != 0) damaged();
        total_left_ -= std::min<std::uint64_t>(chunk_size_, total_left_);
        in_chunk_ = false;
      }
      if (got != 0) return got;
    }
  }

  std::string name_;
  std::unique_ptr<inflater> inflater_;
  std::uint64_t chunk_size_ = 0;
  std::uint64_t total_left_ = 0;  // uncompressed bytes still to come
  bool in_chunk_ = false;
  std::uint64_t compressed_left_ = 0;  // of the current chunk
  std::uint64_t chunk_left_ = 0;       // uncompressed, of the current chunk
};

}  // namespace

std::unique_ptr<byte_source> open_chunked_zlib(
    byte_source& raw, std::span<const unsigned char> first,
    const std::string& name) {
  return std::make_unique<chunked_zlib_source>(raw, first, name);
}

}  // namespace bondscope
