#include "decompress/open_decompressed.h"

#include <algorithm>
#include <span>

#include "decompress/compressed_source.h"

namespace bondscope {
namespace {

// A plain input: the span already taken to look at the first bytes is
// handed out first, then the raw source's own.
class plain_source final : public byte_source {
 public:
  plain_source(byte_source& raw, std::span<const unsigned char> first)
      : raw_(raw), first_(first) {}

  std::span<const unsigned char> next(std::size_t keep) override {
    if (!first_taken_) {
      first_taken_ = true;
      return first_;
    }
    return raw_.next(keep);
  }
  std::size_t max_keep() const override { return raw_.max_keep(); }
  bool next_part() override { return raw_.next_part(); }
  std::uint64_t size() const override { return raw_.size(); }

 private:
  byte_source& raw_;
  std::span<const unsigned char> first_;
  bool first_taken_ = false;
};

bool starts_with(std::span<const unsigned char> bytes,
                 std::initializer_list<int> prefix) {
  if (bytes.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](int p, unsigned char b) { return p < 0 || p == b; });
}

}  // namespace

const char* source_kind_name(source_kind kind) {
  switch (kind) {
    case source_kind::plain:
      return "plain file";
    case source_kind::chunked_zlib:
      return "chunked zlib file";
    case source_kind::zip:
      return "zip archive";
    case source_kind::gzip:
      return "gzip file";
  }
  return "plain file";
}

std::unique_ptr<byte_source> open_decompressed(byte_source& raw,
                                               const std::string& name,
                                               source_kind* kind) {
  // The first span holds at least the few bytes the signatures need,
  // unless the input is shorter than that.
  std::span<const unsigned char> first = raw.next(0);
  while (first.size() < 8) {
    const std::size_t had = first.size();
    first = raw.next(had);
    if (first.size() == had) break;
  }
  // -1: any byte (the version, checked by the reader).
  source_kind k = source_kind::plain;
  if (starts_with(first, {'#', 'R', 'Z', 'I', 'P', 'v', -1, '#'})) {
    k = source_kind::chunked_zlib;
  } else if (starts_with(first, {'P', 'K', 3, 4})) {
    k = source_kind::zip;
  } else if (starts_with(first, {0x1F, 0x8B})) {
    k = source_kind::gzip;
  }
  if (kind != nullptr) *kind = k;
  switch (k) {
    case source_kind::chunked_zlib:
      return open_chunked_zlib(raw, first, name);
    case source_kind::zip:
      return open_zip(raw, first, name);
    case source_kind::gzip:
      return open_gzip(raw, first, name);
    case source_kind::plain:
      break;
  }
  return std::make_unique<plain_source>(raw, first);
}

}  // namespace bondscope
