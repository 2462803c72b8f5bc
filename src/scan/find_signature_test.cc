#include "scan/find_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixture/reference_search.h"
#include "fixture/save_builder.h"

namespace bondscope {
namespace {

using fixture::bytes;

const bytes& signature() { return fixture::signature(); }

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

using fixture::concat;
using fixture::prefix;

bytes junk(std::uint64_t n, std::uint64_t seed = 1) {
  return fixture::junk_bytes(n, seed);
}

// Every way of searching this build and processor can take.
std::vector<search_path> paths() {
  std::vector<search_path> out;
  for (const search_path p :
       {search_path::horspool, search_path::sse2, search_path::avx2}) {
    if (search_path_available(p)) out.push_back(p);
  }
  return out;
}

const char* name(search_path p) {
  switch (p) {
    case search_path::horspool:
      return "horspool";
    case search_path::sse2:
      return "sse2";
    case search_path::avx2:
      return "avx2";
  }
  return "?";
}

// What find_signature gives from `start`, as an offset into `input`, or -1.
std::int64_t search(search_path path, const bytes& input, std::size_t start,
                    const bytes& pattern) {
  const std::span<const unsigned char> all(input);
  const std::span<const unsigned char> data =
      all.subspan(std::min(start, input.size()));
  const std::size_t at = find_signature(path, data, pattern);
  if (at == data.size()) return -1;
  return static_cast<std::int64_t>(start + at);
}

TEST(SkipTableTest, Distances) {
  struct case_t {
    const char* what;
    bytes pattern;
    std::size_t others;  // the distance of every byte not listed
    std::vector<std::pair<unsigned char, std::size_t>> listed;
  };
  const case_t cases[] = {
      // The last byte 0x56 occurs nowhere else, so it keeps the full length.
      {"save signature",
       signature(),
       10,
       {{0x53, 9}, {0x43, 8}, {0x11, 7}, {0x01, 6}, {0x65, 2}, {0x82, 1}}},
      // Repeated bytes keep the distance of their last occurrence before the
      // final position; the final byte 'b' keeps the one from position 1.
      {"abcab", text("abcab"), 5, {{'a', 1}, {'b', 3}, {'c', 2}}},
      {"aaaa", text("aaaa"), 4, {{'a', 1}}},
      {"one byte", text("x"), 1, {}},
      {"xyy", text("xyy"), 3, {{'x', 2}, {'y', 1}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    const skip_table table = build_skip_table(c.pattern);
    for (int b = 0; b < 256; ++b) {
      std::size_t want = c.others;
      for (const auto& [byte, distance] : c.listed) {
        if (byte == b) want = distance;
      }
      EXPECT_EQ(table[static_cast<std::size_t>(b)], want) << "byte " << b;
    }
  }
}

TEST(SearchPathTest, FastestIsAvailable) {
  EXPECT_TRUE(search_path_available(search_path::horspool));
  EXPECT_TRUE(search_path_available(fastest_search_path()));
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, so the portable path is never the one
  // taken there.
  EXPECT_TRUE(search_path_available(search_path::sse2));
  EXPECT_NE(fastest_search_path(), search_path::horspool);
#endif
}

TEST(FindSignatureTest, Contract) {
  struct case_t {
    const char* what;
    bytes input;
    std::size_t start;
    bytes pattern;
    std::int64_t occurrence;  // -1: not found
  };
  const bytes& sig = signature();
  const case_t cases[] = {
      {"empty input", {}, 0, sig, -1},
      {"pattern longer than the input", prefix(sig, 9), 0, sig, -1},
      {"start at the end", sig, 10, sig, -1},
      {"fewer than length bytes left, the pattern's first bytes",
       concat({junk(20), prefix(sig, 9)}), 20, sig, -1},
      {"fewer than length bytes left of a whole occurrence", sig, 1, sig, -1},
      {"at the first byte", concat({sig, junk(30)}), 0, sig, 0},
      {"at a non-zero start", concat({junk(7), sig, junk(5)}), 7, sig, 7},
      {"after the start", concat({junk(7), sig, junk(5)}), 3, sig, 7},
      {"the only occurrence lies before the start", concat({sig, junk(40)}), 1,
       sig, -1},
      {"ends on the last byte", concat({junk(100), sig}), 0, sig, 100},
      {"the whole input", sig, 0, sig, 0},
      {"leftmost of two", concat({junk(50), sig, junk(9), sig}), 0, sig, 50},
      {"the second of two, starting past the first",
       concat({junk(50), sig, junk(9), sig}), 51, sig, 69},
      {"back to back", concat({sig, sig}), 1, sig, 10},
      // Self-overlapping patterns: the occurrence that starts first wins.
      {"overlapping abab", text("xxabababx"), 0, text("abab"), 2},
      {"overlapping abab, start inside", text("xxabababx"), 3, text("abab"), 4},
      {"overlapping aaa", text("aaaaa"), 0, text("aaa"), 0},
      {"overlapping aaa, start 2", text("aaaaa"), 2, text("aaa"), 2},
      {"overlapping aaa, too few left", text("aaaaa"), 3, text("aaa"), -1},
      {"one-byte pattern", text("abcdef"), 2, text("e"), 4},
      {"one-byte pattern, last byte", text("abcdef"), 0, text("f"), 5},
      {"one-byte pattern, absent", text("abcdef"), 0, text("z"), -1},
      {"two-byte pattern", text("abcabd"), 1, text("bd"), 4},
      // First and last bytes right, a middle byte wrong: candidates of the
      // filter that the full comparison turns down.
      {"near misses only",
       concat({text("\x54\x43\x11\x01\x82\x65\x82\x65\x82\x56"),
               text("\x53\x43\x11\x01\x82\x65\x82\x66\x82\x56")}),
       0, sig, -1},
      {"near misses, then the occurrence",
       concat({text("\x53\x43\x11\x01\x82\x65\x82\x66\x82\x56"),
               text("\x53\x43\x12\x01\x82\x65\x82\x65\x82\x56"), sig}),
       0, sig, 20},
  };
  for (const search_path path : paths()) {
    for (const case_t& c : cases) {
      SCOPED_TRACE(std::string(name(path)) + ": " + c.what);
      EXPECT_EQ(search(path, c.input, c.start, c.pattern), c.occurrence);
    }
  }
}

// An input that ends in the first 1 to 9 bytes of the signature holds no
// occurrence there, whatever lies in memory after its last byte.
TEST(FindSignatureTest, PartialSignatureAtTheEnd) {
  const bytes& sig = signature();
  for (const search_path path : paths()) {
    for (std::size_t k = 1; k < sig.size(); ++k) {
      SCOPED_TRACE(std::string(name(path)) + ": last " + std::to_string(k) +
                   " bytes");
      // The rest of the signature stands just past the end, in the same
      // memory: a search that reads beyond its data would find it.
      const bytes whole = concat({junk(64, k), sig});
      const std::span<const unsigned char> data(whole.data(), 64 + k);
      EXPECT_EQ(find_signature(path, data, sig), data.size());
      const bytes after = concat({sig, junk(64, k), prefix(sig, k)});
      EXPECT_EQ(search(path, after, 0, sig), 0);
      EXPECT_EQ(search(path, after, 1, sig), -1);
    }
  }
}

// The vector paths look at 16, 32 or 64 positions per step and leave the
// last few to a byte-wise loop.  An occurrence (and a near miss before it)
// at every offset of inputs of every length up to a few steps, for patterns
// short and long, meets every lane, step boundary and remainder.
TEST(FindSignatureTest, EveryOffsetAndLengthAroundTheVectorWidths) {
  const bytes& sig = signature();
  bytes near_miss = sig;
  near_miss[5] ^= 0x01;
  const bytes two = text("\x53\x56");
  const bytes long_pattern = junk(40, 9);
  for (const search_path path : paths()) {
    for (const bytes* pattern : {&sig, &two, &long_pattern}) {
      for (std::size_t size = pattern->size(); size <= 200; ++size) {
        for (std::size_t at = 0; at + pattern->size() <= size; ++at) {
          bytes input(size, 0x56);  // the last byte everywhere
          std::copy(pattern->begin(), pattern->end(), input.begin() + at);
          if (pattern == &sig && at >= sig.size()) {
            std::copy(near_miss.begin(), near_miss.end(),
                      input.begin() + (at - sig.size()));
          }
          const std::int64_t want = fixture::reference_find(input, *pattern);
          const std::int64_t got = search(path, input, 0, *pattern);
          if (got != want) {
            ADD_FAILURE() << name(path) << ": pattern of " << pattern->size()
                          << " bytes at " << at << " of " << size
                          << ": found at " << got << ", expected " << want;
            return;
          }
        }
      }
    }
  }
}

// Every path against the byte-by-byte scan on random inputs over small
// alphabets, where partial matches are everywhere, with occurrences planted
// whole, overlapping and cut short, and random start offsets.
TEST(FindSignatureTest, EveryPathAgreesWithByteByByteScan) {
  std::mt19937_64 rng(20240601);
  const auto below = [&rng](std::uint64_t n) { return rng() % n; };
  for (int trial = 0; trial < 3000; ++trial) {
    const std::size_t letters = 1 + below(4);
    bytes alphabet(letters);
    for (unsigned char& b : alphabet) b = static_cast<unsigned char>(rng());
    const auto letter = [&] { return alphabet[below(letters)]; };

    bytes pattern(1 + below(16));
    if (below(3) == 0) {
      // Self-overlapping: a short unit repeated.
      const std::size_t unit = 1 + below(3);
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = i < unit ? letter() : pattern[i - unit];
      }
    } else {
      for (unsigned char& b : pattern) b = letter();
    }

    // Mostly short inputs; every 50th long enough for the chained Horspool
    // search.
    const std::size_t size =
        trial % 50 == 0 ? 20000 + below(20000) : below(600);
    bytes input(size);
    for (unsigned char& b : input) b = letter();
    const std::size_t plants = below(4);
    for (std::size_t p = 0; p < plants && !input.empty(); ++p) {
      const std::size_t at = below(input.size());
      std::size_t n = pattern.size();
      if (below(3) == 0) n = below(n);  // cut short
      for (std::size_t i = 0; i < n && at + i < input.size(); ++i) {
        input[at + i] = pattern[i];
      }
    }
    for (int s = 0; s < 4; ++s) {
      const std::size_t start = s == 0 ? 0 : below(input.size() + 1);
      const std::int64_t want = fixture::reference_find(input, pattern, start);
      for (const search_path path : paths()) {
        const std::int64_t got = search(path, input, start, pattern);
        if (got != want) {
          ADD_FAILURE() << name(path) << ": trial " << trial << ", input of "
                        << input.size() << " bytes, pattern of "
                        << pattern.size() << " bytes, start " << start
                        << ": got " << got << ", expected " << want;
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace bondscope
