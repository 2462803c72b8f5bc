// Zip archives (PKWARE's APPNOTE), read front to back from their local
// entries, each member a part of its own.  All integers are little-endian.
//
//   local header  "PK" 3 4, version needed (u16), flags (u16), method (u16),
//                 time and date (u16 each), CRC-32 (u32), compressed and
//                 uncompressed size (u32 each), name length and extra field
//                 length (u16 each), then the name and the extra field
//   data          stored (method 0) or deflated (method 8)
//   descriptor    only when flag bit 3 is set: optionally "PK" 7 8, then the
//                 CRC-32 and the two sizes (8 bytes each for a ZIP64 entry)
//
// A ZIP64 entry has 0xFFFFFFFF in its size fields and the real sizes in an
// extra field record of type 1 (uncompressed, then compressed; 8 bytes each).
//
// The central directory at the end repeats what the local headers say; the
// members are read without it, in the order they are stored, so the archive
// is read once, front to back, and never needs a position.  The members end
// where the central directory ("PK" 1 2) or the end records ("PK" 5 6,
// "PK" 6 6) begin.  Each member's size and CRC-32 are checked.
//
// A deflated member whose sizes follow its data (flag bit 3) ends where its
// deflate stream ends.  A stored member has no such end of its own: when its
// local header gives no size, it is refused rather than guessed at.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decompress/compressed_source.h"
#include "util/fatal.h"

namespace bondscope {
namespace {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kEncrypted = 1 << 0;
constexpr std::uint16_t kStrongEncryption = 1 << 6;
constexpr std::uint16_t kDescriptor = 1 << 3;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kSizeInZip64 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Extra = 1;

std::uint16_t u16_at(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t u32_at(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(b, at)) |
         static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16;
}

std::uint64_t u64_at(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint64_t>(u32_at(b, at)) |
         static_cast<std::uint64_t>(u32_at(b, at + 4)) << 32;
}

bool is_signature(std::span<const unsigned char> b, unsigned char c,
                  unsigned char d) {
  return b[0] == 'P' && b[1] == 'K' && b[2] == c && b[3] == d;
}

class zip_source final : public window_source {
 public:
  zip_source(byte_source& raw, std::span<const unsigned char> first,
             const std::string& name)
      : window_source(raw, first), name_(name) {
    if (!read_local_header()) damaged_archive();
  }

  bool next_part() override {
    // The scanner moves on only once a part has ended; should a member be
    // left unread all the same, it is read to its end and checked.
    unsigned char rest[4096];
    while (fill(rest) != 0) {
    }
    if (!read_local_header()) return false;
    start_part();
    return true;
  }

 private:
  [[noreturn]] void damaged_archive() const {
    fatal("%s: Damaged zip archive", name_.c_str());
  }
  [[noreturn]] void damaged_member() const {
    fatal("%s: Damaged zip member %s", name_.c_str(), member_.c_str());
  }

  // Reads the next local header; false where the members end.
  bool read_local_header() {
    if (!raw_.ensure(4)) damaged_archive();
    std::span<const unsigned char> h = raw_.available();
    if (is_signature(h, 1, 2) || is_signature(h, 5, 6) ||
        is_signature(h, 6, 6)) {
      return false;
    }
    if (!is_signature(h, 3, 4) || !raw_.ensure(kLocalHeaderSize)) {
      damaged_archive();
    }
    h = raw_.available();
    const std::uint16_t flags = u16_at(h, 6);
    const std::uint16_t method = u16_at(h, 8);
    crc_expected_ = u32_at(h, 14);
    compressed_ = u32_at(h, 18);
    uncompressed_ = u32_at(h, 22);
    const std::size_t name_length = u16_at(h, 26);
    const std::size_t extra_length = u16_at(h, 28);
    raw_.consume(kLocalHeaderSize);

    member_.clear();
    if (!read_bytes(name_length, [this](std::span<const unsigned char> b) {
          member_.append(b.begin(), b.end());
        })) {
      damaged_archive();
    }
    extra_.clear();
    if (!read_bytes(extra_length, [this](std::span<const unsigned char> b) {
          extra_.insert(extra_.end(), b.begin(), b.end());
        })) {
      damaged_archive();
    }
    zip64_ = false;
    read_zip64_sizes();

    if ((flags & (kEncrypted | kStrongEncryption)) != 0) {
      fatal("%s: Encrypted zip member %s", name_.c_str(), member_.c_str());
    }
    if (method != kStored && method != kDeflated) {
      fatal("%s: Unsupported compression method %u in zip member %s",
            name_.c_str(), static_cast<unsigned>(method), member_.c_str());
    }
    deflated_ = method == kDeflated;
    descriptor_ = (flags & kDescriptor) != 0;
    if (descriptor_) {
      // The header's sizes are then usually zero, and the real ones follow
      // the data.  Only a deflate stream shows where it ends by itself, and
      // only an inflater that stops there can tell.
      const bool sizes_given = compressed_ != 0;
      if (deflated_ && make_inflater_once()->finds_end()) {
        compressed_ = UINT64_MAX;
      } else if (!sizes_given) {
        fatal("%s: Unsupported zip member %s: its size follows its data",
              name_.c_str(), member_.c_str());
      }
    }
    if (!deflated_ && !descriptor_ && compressed_ != uncompressed_) {
      damaged_member();
    }
    if (deflated_) make_inflater_once()->restart();
    left_ = compressed_;
    data_start_ = raw_.offset();
    produced_ = 0;
    crc_ = 0;
    member_done_ = false;
    return true;
  }

  template <typename Sink>
  bool read_bytes(std::size_t n, Sink sink) {
    while (n > 0) {
      const std::span<const unsigned char> in = raw_.available();
      if (in.empty()) return false;
      const std::size_t k = std::min(n, in.size());
      sink(in.first(k));
      raw_.consume(k);
      n -= k;
    }
    return true;
  }

  // The ZIP64 extra field record, when the header's sizes point to it.
  void read_zip64_sizes() {
    const std::span<const unsigned char> x(extra_);
    std::size_t at = 0;
    while (at + 4 <= x.size()) {
      const std::uint16_t id = u16_at(x, at);
      const std::size_t size = u16_at(x, at + 2);
      if (at + 4 + size > x.size()) damaged_archive();
      if (id == kZip64Extra) {
        zip64_ = true;
        const std::span<const unsigned char> r = x.subspan(at + 4, size);
        // The local header's record holds both sizes, uncompressed first;
        // some writers give only the one the header leaves to it.
        std::size_t p = 0;
        if (uncompressed_ == kSizeInZip64 || r.size() >= 16) {
          if (p + 8 > r.size()) damaged_archive();
          uncompressed_ = u64_at(r, p);
          p += 8;
        }
        if (compressed_ == kSizeInZip64 || r.size() >= 16) {
          if (p + 8 > r.size()) damaged_archive();
          compressed_ = u64_at(r, p);
        }
      }
      at += 4 + size;
    }
    if (compressed_ == kSizeInZip64 && !zip64_) damaged_archive();
  }

  inflater* make_inflater_once() {
    if (!inflater_) inflater_ = make_inflater(inflate_format::deflate);
    return inflater_.get();
  }

  std::size_t fill(std::span<unsigned char> out) override {
    if (member_done_) return 0;
    std::size_t got = 0;
    if (deflated_) {
      bool ended = false;
      got = inflate_some(*inflater_, raw_, left_, out, ended,
                         [this] { damaged_member(); });
      if (ended) {
        // A stream of known size must use all of it.
        if (left_ != 0 && left_ != UINT64_MAX) damaged_member();
        member_done_ = true;
      }
    } else if (left_ != 0) {
      const std::span<const unsigned char> in = raw_.available();
      if (in.empty()) damaged_member();
      got = static_cast<std::size_t>(
          std::min<std::uint64_t>({out.size(), in.size(), left_}));
      std::memcpy(out.data(), in.data(), got);
      raw_.consume(got);
      left_ -= got;
      member_done_ = left_ == 0;
    } else {
      member_done_ = true;
    }
    crc_ = crc32_update(crc_, out.first(got));
    produced_ += got;
    if (member_done_) finish_member();
    return got;
  }

  // Checks the member's sizes and CRC-32, against its data descriptor when
  // it has one.
  void finish_member() {
    const std::uint64_t compressed = raw_.offset() - data_start_;
    if (descriptor_) {
      if (!raw_.ensure(4)) damaged_member();
      if (is_signature(raw_.available(), 7, 8)) raw_.consume(4);
      const std::size_t size_bytes = zip64_ ? 8 : 4;
      if (!raw_.ensure(4 + 2 * size_bytes)) damaged_member();
      const std::span<const unsigned char> d = raw_.available();
      crc_expected_ = u32_at(d, 0);
      compressed_ = zip64_ ? u64_at(d, 4) : u32_at(d, 4);
      uncompressed_ = zip64_ ? u64_at(d, 12) : u32_at(d, 8);
      raw_.consume(4 + 2 * size_bytes);
    }
    if (compressed != compressed_ || produced_ != uncompressed_ ||
        crc_ != crc_expected_) {
      damaged_member();
    }
  }

  std::string name_;
  std::unique_ptr<inflater> inflater_;  // made for the first deflated member
  std::string member_;                  // the current member's name
  std::vector<unsigned char> extra_;    // its extra field
  bool deflated_ = false;
  bool descriptor_ = false;
  bool zip64_ = false;
  std::uint32_t crc_expected_ = 0;
  std::uint64_t compressed_ = 0;
  std::uint64_t uncompressed_ = 0;
  std::uint64_t left_ = 0;  // compressed bytes not yet read, or UINT64_MAX
  std::uint64_t data_start_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool member_done_ = false;
};

}  // namespace

std::unique_ptr<byte_source> open_zip(byte_source& raw,
                                      std::span<const unsigned char> first,
                                      const std::string& name) {
  return std::make_unique<zip_source>(raw, first, name);
}

}  // namespace bondscope
