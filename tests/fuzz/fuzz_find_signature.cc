// Fuzz target: the signature search and the block scanner against a
// byte-by-byte scan.
//
// The input is a 10-byte header, then (unless the pattern is taken from the
// data) the pattern's bytes, then the tail; missing header bytes read as 0.
//
//   byte 0     bits 0-3: pattern length - 1 (1 to 16 bytes)
//              bit 4: take the pattern from the data, at the place bytes 4-5
//                     give, so that it occurs at least once
//              bit 5: stretch with the filler byte instead of copies of the
//                     tail
//   byte 1     below 0xF0: the data is the tail alone; from 0xF0: the low
//              three bits pick a stretch length, and the tail follows that
//              many bytes of stretch (copies of the tail, or the filler);
//              long data costs time, so most runs go without
//   bytes 2-3  the start offset: n / 65536 of the data's length plus one,
//              so that it may also be the end of the data
//   bytes 4-5  where the pattern is taken from: n / 65536 of the length
//   byte 6     the filler byte
//   byte 7     moves the tail 8 bytes earlier per unit, up to 2040 bytes
//   byte 8     the scanner's block size: the pattern's length plus this
//   byte 9     the scanner's read buffer: 64 bytes per unit (the scanner
//              raises it to two blocks)
//
// Every search path this build and processor have (portable, SSE2, AVX2)
// searches the data from the start offset, and again from one byte after
// what it found; each answer must be the scan's.  Then the block scanner
// reads the data through a real seekable stream with the small buffer the
// header gives, so that signatures and blocks fall across its reads, and
// must hand out exactly the blocks the scan finds: the leftmost signature,
// the block-size bytes from it (zeros past the end), and on from a block's
// length after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "fixture/reference_search.h"
#include "fuzz_stream.h"
#include "scan/block_scanner.h"
#include "scan/find_signature.h"
#include "source/stream_source.h"

namespace {

using bytes = std::vector<unsigned char>;
using bondscope::search_path;

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kStretch[8] = {0,     8192,  16384,  24576,
                                     40000, 57344, 122880, 130000};

// `fraction` / 65536 of `n`, rounded down: every offset below `n` can be
// reached while `n` is at most 65536.
std::size_t scaled(unsigned fraction, std::size_t n) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(fraction) * n) >>
                                  16);
}

void check_search(const bytes& data, const bytes& pattern, std::size_t start) {
  const std::span<const unsigned char> all(data);
  for (const search_path path :
       {search_path::portable, search_path::sse2, search_path::avx2}) {
    if (!bondscope::search_path_available(path)) continue;
    std::size_t from = start;
    for (int call = 0; call < 2 && from <= data.size(); ++call) {
      const std::span<const unsigned char> rest = all.subspan(from);
      const std::size_t at = bondscope::find_signature(path, rest, pattern);
      const std::int64_t expected =
          fixture::reference_find(data, pattern, from);
      const std::int64_t got =
          at == rest.size() ? -1 : static_cast<std::int64_t>(from + at);
      if (got != expected) {
        std::fprintf(stderr,
                     "path %d, from %zu, pattern of %zu, data of %zu: found "
                     "%lld, the scan %lld\n",
                     static_cast<int>(path), from, pattern.size(), data.size(),
                     static_cast<long long>(got),
                     static_cast<long long>(expected));
        fuzz::fail("the search differs from the scan");
      }
      if (got < 0) break;
      from = static_cast<std::size_t>(got) + 1;
    }
  }
}

void check_scanner(const bytes& data, const bytes& pattern,
                   std::size_t block_size, std::size_t capacity) {
  std::FILE* stream = fuzz::open_reader(data);
  {
    // The scanner keeps up to a block; the source keeps up to half its
    // buffer.
    bondscope::stream_source source(stream, std::max(capacity, 2 * block_size));
    bondscope::block_scanner scanner(source, pattern, block_size);
    if (scanner.size() != data.size()) fuzz::fail("the size measured");
    std::size_t from = 0;
    for (;;) {
      const std::span<const unsigned char> block = scanner.next_block();
      const std::int64_t expected =
          fixture::reference_find(data, pattern, from);
      if (block.empty() != (expected < 0)) {
        std::fprintf(stderr, "from %zu: the scan finds %lld\n", from,
                     static_cast<long long>(expected));
        fuzz::fail("the scanner's blocks differ from the scan's");
      }
      if (block.empty()) break;
      const std::size_t at = static_cast<std::size_t>(expected);
      if (scanner.block_offset() != at || block.size() != block_size) {
        fuzz::fail("a block at a different offset or of a different size");
      }
      const std::size_t have = std::min(block_size, data.size() - at);
      if (!std::equal(block.begin(), block.begin() + have, data.begin() + at) ||
          std::any_of(block.begin() + have, block.end(),
                      [](unsigned char b) { return b != 0; })) {
        fuzz::fail("a block's bytes differ from the data's");
      }
      from = at + block_size;
    }
    if (scanner.position() != data.size()) fuzz::fail("not all data read");
  }
  std::fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  unsigned char h[kHeaderSize] = {};
  std::memcpy(h, input, std::min(size, kHeaderSize));
  const std::uint8_t* rest = input + std::min(size, kHeaderSize);
  std::size_t rest_size = size - std::min(size, kHeaderSize);

  std::size_t m = (h[0] & 0x0F) + 1u;
  const bool pattern_from_data = (h[0] & 0x10) != 0;
  const bool filler_stretch = (h[0] & 0x20) != 0;
  const std::size_t stretch = h[1] >= 0xF0 ? kStretch[h[1] & 7] : 0;
  const unsigned start_fraction = h[2] | h[3] << 8;
  const unsigned source_fraction = h[4] | h[5] << 8;
  const unsigned char filler = h[6];
  const std::size_t back = std::size_t{8} * h[7];

  bytes pattern;
  if (!pattern_from_data) {
    m = std::min(m, rest_size);
    pattern.assign(rest, rest + m);
    rest += m;
    rest_size -= m;
  }
  const bytes tail(rest, rest + rest_size);

  // Kept from run to run: a fresh allocation of up to 600 KB each time would
  // cost more than the search itself.
  static bytes data;
  data.clear();
  const std::size_t lead = stretch - std::min(stretch, back);
  if (filler_stretch || tail.empty()) {
    data.assign(lead, filler);
  } else {
    while (data.size() < lead) {
      data.insert(data.end(), tail.begin(),
                  tail.begin() + static_cast<std::ptrdiff_t>(std::min(
                                     tail.size(), lead - data.size())));
    }
  }
  data.insert(data.end(), tail.begin(), tail.end());

  if (pattern_from_data && !data.empty()) {
    const std::size_t from = scaled(source_fraction, data.size());
    m = std::min(m, data.size() - from);
    pattern.assign(data.begin() + static_cast<std::ptrdiff_t>(from),
                   data.begin() + static_cast<std::ptrdiff_t>(from + m));
  }
  if (pattern.empty()) pattern.assign(1, filler);  // no bytes left for one

  check_search(data, pattern, scaled(start_fraction, data.size() + 1));
  check_scanner(data, pattern, pattern.size() + h[8], std::size_t{64} * h[9]);
  return 0;
}
