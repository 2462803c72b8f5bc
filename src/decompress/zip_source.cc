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
// The members are read in the order they are stored, front to back, from
// their local headers.  They end where the central directory ("PK" 1 2) or
// the end records ("PK" 5 6, "PK" 6 6) begin.  Each member's size and CRC-32
// are checked.
//
// A member whose sizes follow its data (flag bit 3: writers that cannot
// seek back, such as bsdtar or `zip` writing to a pipe) leaves its local
// header's sizes zero.  The central directory at the archive's end holds
// them all the same, and where the source can read at a position it is read
// first, for those members' compressed sizes:
//
//   end record    "PK" 5 6, disk numbers (u16 each), entries on this disk
//                 and in all (u16 each), directory size and offset (u32
//                 each), comment length (u16), then the comment; so it lies
//                 within the last 22 + 65535 bytes
//   ZIP64 end     when a field above is all ones: "PK" 6 7 (the locator, 20
//                 bytes, just before the end record) gives the offset (u64
//                 at 8) of "PK" 6 6, whose entries (u64 at 32), directory
//                 size (u64 at 40) and offset (u64 at 48) are used instead
//   entry         "PK" 1 2, then as a local header from its version needed
//                 on, but with a version made by (u16) first, and a comment
//                 length, disk number, attributes (u16, u16, u32) and the
//                 member's local header offset (u32 at 42) after the
//                 lengths; all-ones fields are in its ZIP64 record, in the
//                 order uncompressed size, compressed size, offset
//
// Bytes before the archive's first header (a program the archive was
// appended to) shift every offset: the directory's recorded place and its
// real one tell by how much.  Without the directory (none can be read at a
// position, or the archive was cut short and has lost it), such a deflated
// member ends where its deflate stream ends, for an inflater that finds that
// end itself (the program's); a stored member, or one for an inflater that
// must be told its input's end (the web page's), is refused rather than
// guessed at.  A directory that does not hold together is ignored: the
// members are read as they would be without one.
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
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryEntrySize = 46;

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

// The central directory's sizes of a member whose sizes follow its data,
// by the offset of its local header in the input.
struct directory_entry {
  std::uint64_t offset = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};
// In the directory's order, which is the members' order in every archive
// seen; find_entry() copes with any other.
using directory = std::vector<directory_entry>;

// Reads bytes of the input at positions, through a buffer of its own, so
// that a directory of many entries costs few reads.
class position_reader {
 public:
  explicit position_reader(raw_reader& raw) : raw_(raw) {}

  // The `n` bytes at `at`; empty when the input does not hold them all.
  std::span<const unsigned char> bytes(std::uint64_t at, std::size_t n) {
    if (at < start_ || at - start_ + n > buffer_.size()) {
      const std::uint64_t size = raw_.size();
      if (at > size || n > size - at) return {};
      const std::size_t length = static_cast<std::size_t>(
          std::min<std::uint64_t>(size - at, std::max(n, kPiece)));
      buffer_.resize(length);
      if (!raw_.read_at(at, buffer_)) {
        buffer_.clear();
        return {};
      }
      start_ = at;
    }
    return std::span<const unsigned char>(buffer_).subspan(
        static_cast<std::size_t>(at - start_), n);
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;
  raw_reader& raw_;
  std::vector<unsigned char> buffer_;
  std::uint64_t start_ = 0;
};

// The end record: the last "PK" 5 6 whose comment ends within the input.
bool find_end_record(position_reader& in, std::uint64_t size,
                     std::uint64_t& at) {
  if (size < kEndRecordSize) return false;
  const std::size_t tail = static_cast<std::size_t>(
      std::min<std::uint64_t>(size, kEndRecordSize + kMaxComment));
  const std::span<const unsigned char> t = in.bytes(size - tail, tail);
  if (t.empty()) return false;
  for (std::size_t k = tail - kEndRecordSize + 1; k-- > 0;) {
    if (is_signature(t.subspan(k), 5, 6) &&
        k + kEndRecordSize + u16_at(t, k + 20) <= tail) {
      at = size - tail + k;
      return true;
    }
  }
  return false;
}

// Reads the central directory into `sizes`; false, with `sizes` left
// incomplete, where there is none to read or it does not hold together.
bool read_directory(raw_reader& raw, directory& sizes) {
  position_reader in(raw);
  const std::uint64_t size = raw.size();
  std::uint64_t end_at = 0;
  if (!find_end_record(in, size, end_at)) return false;
  std::span<const unsigned char> e = in.bytes(end_at, kEndRecordSize);
  if (e.empty() || u16_at(e, 4) != 0 || u16_at(e, 6) != 0) return false;
  std::uint64_t entries = u16_at(e, 10);
  std::uint64_t directory_size = u32_at(e, 12);
  std::uint64_t directory_offset = u32_at(e, 16);
  // Where the directory's recorded offset is counted from: what ends it
  // (the ZIP64 end record, or this one) is where it really ends.
  std::uint64_t directory_end = end_at;
  if (end_at >= kZip64LocatorSize) {
    const std::span<const unsigned char> l =
        in.bytes(end_at - kZip64LocatorSize, kZip64LocatorSize);
    if (!l.empty() && is_signature(l, 6, 7)) {
      if (u32_at(l, 4) != 0 || u32_at(l, 16) > 1) return false;
      // The record lies just before its locator, unless extensible data
      // follows it; its recorded offset is tried first.
      const std::uint64_t recorded = u64_at(l, 8);
      const std::uint64_t before = end_at - kZip64LocatorSize;
      std::uint64_t z_at = recorded;
      std::span<const unsigned char> z = in.bytes(z_at, kZip64EndSize);
      if (z.empty() || !is_signature(z, 6, 6)) {
        if (before < kZip64EndSize) return false;
        z_at = before - kZip64EndSize;
        z = in.bytes(z_at, kZip64EndSize);
        if (z.empty() || !is_signature(z, 6, 6)) return false;
      }
      if (u32_at(z, 16) != 0 || u32_at(z, 20) != 0) return false;
      entries = u64_at(z, 32);
      directory_size = u64_at(z, 40);
      directory_offset = u64_at(z, 48);
      directory_end = z_at;
    }
  }
  if (directory_offset > directory_end ||
      directory_size > directory_end - directory_offset) {
    return false;
  }
  const std::uint64_t shift = directory_end - directory_offset - directory_size;
  std::uint64_t at = directory_offset + shift;
  const std::uint64_t stop = at + directory_size;
  for (std::uint64_t k = 0; k < entries; ++k) {
    if (stop - at < kDirectoryEntrySize) return false;
    const std::span<const unsigned char> h = in.bytes(at, kDirectoryEntrySize);
    if (h.empty() || !is_signature(h, 1, 2)) return false;
    const std::uint16_t flags = u16_at(h, 8);
    std::uint64_t compressed = u32_at(h, 20);
    std::uint64_t uncompressed = u32_at(h, 24);
    const std::size_t name_length = u16_at(h, 28);
    const std::size_t extra_length = u16_at(h, 30);
    const std::size_t comment_length = u16_at(h, 32);
    std::uint64_t offset = u32_at(h, 42);
    const std::uint64_t length =
        kDirectoryEntrySize + name_length + extra_length + comment_length;
    if (stop - at < length) return false;
    const std::span<const unsigned char> x =
        in.bytes(at + kDirectoryEntrySize + name_length, extra_length);
    if (x.size() != extra_length) return false;
    for (std::size_t p = 0; p + 4 <= x.size();) {
      const std::size_t record = u16_at(x, p + 2);
      if (p + 4 + record > x.size()) return false;
      if (u16_at(x, p) == kZip64Extra) {
        const std::span<const unsigned char> r = x.subspan(p + 4, record);
        std::size_t q = 0;
        for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
          if (*field != kSizeInZip64) continue;
          if (q + 8 > r.size()) return false;
          *field = u64_at(r, q);
          q += 8;
        }
      }
      p += 4 + record;
    }
    if ((flags & kDescriptor) != 0) {
      sizes.push_back({offset + shift, compressed, uncompressed});
    }
    at += length;
  }
  return true;
}

class zip_source final : public window_source {
 public:
  zip_source(byte_source& raw, std::span<const unsigned char> first,
             const std::string& name)
      : window_source(raw, first), name_(name) {
    if (!read_directory(raw_, directory_)) directory_.clear();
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
    const std::uint64_t header_at = raw_.offset();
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
      // the data; the directory has them.  Without it, only a deflate stream
      // shows where it ends by itself, and only an inflater that stops
      // there can tell.
      const bool sizes_given = compressed_ != 0;
      if (const directory_entry* listed = find_entry(header_at)) {
        compressed_ = listed->compressed;
        uncompressed_ = listed->uncompressed;
      } else if (deflated_ && make_inflater_once()->finds_end()) {
        compressed_ = UINT64_MAX;
      } else if (!sizes_given) {
        fatal("%s: Unsupported zip member %s: its size follows its data",
              name_.c_str(), member_.c_str());
      }
    }
    if (!deflated_ && compressed_ != uncompressed_) damaged_member();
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

  // The directory's entry for the member whose local header is at
  // `offset`, or null: looked for from the entry after the last one found,
  // so members in the directory's order cost one look each.
  const directory_entry* find_entry(std::uint64_t offset) {
    for (std::size_t k = 0; k < directory_.size(); ++k) {
      const std::size_t i = (next_entry_ + k) % directory_.size();
      if (directory_[i].offset == offset) {
        next_entry_ = i + 1;
        return &directory_[i];
      }
    }
    return nullptr;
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
  directory directory_;  // the members whose sizes follow their data
  std::size_t next_entry_ = 0;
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
