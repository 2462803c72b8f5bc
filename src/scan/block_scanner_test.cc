#include "scan/block_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixture/reference_search.h"
#include "fixture/save_builder.h"
#include "fixture/temp_file.h"
#include "source/stream64.h"
#include "source/stream_source.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace bondscope {
namespace {

using fixture::bytes;

const bytes& signature() { return fixture::signature(); }

using fixture::concat;
using fixture::prefix;

bytes junk(std::uint64_t n, std::uint64_t seed = 1) {
  return fixture::junk_bytes(n, seed);
}

struct block {
  std::uint64_t offset;
  bytes data;
};

bool operator==(const block& a, const block& b) {
  return a.offset == b.offset && a.data == b.data;
}

void PrintTo(const block& b, std::ostream* os) {
  *os << "block of " << b.data.size() << " bytes at " << b.offset;
}

// What the scan must hand out: from the start, the leftmost signature, the
// `size` bytes from it (zeros past the end), and on from `size` bytes after
// it.
std::vector<block> model(const bytes& input, const bytes& pattern,
                         std::size_t size) {
  std::vector<block> out;
  std::size_t from = 0;
  for (std::int64_t found;
       (found = fixture::reference_find(input, pattern, from)) >= 0;) {
    const std::size_t at = static_cast<std::size_t>(found);
    block b{at, bytes(size, 0)};
    for (std::size_t i = 0; i < size && at + i < input.size(); ++i) {
      b.data[i] = input[at + i];
    }
    out.push_back(b);
    from = at + size;
  }
  return out;
}

std::vector<block> scan_source(byte_source& source, const bytes& pattern,
                               std::size_t size) {
  block_scanner scanner(source, pattern, size);
  std::vector<block> out;
  for (auto b = scanner.next_block(); !b.empty(); b = scanner.next_block()) {
    out.push_back({scanner.block_offset(), bytes(b.begin(), b.end())});
  }
  EXPECT_TRUE(scanner.next_block().empty()) << "the end stays the end";
  return out;
}

// A read buffer of `capacity` bytes, raised to hold two blocks: the scanner
// keeps up to a block, the source up to half its buffer.
std::vector<block> scan(
    const bytes& input, const bytes& pattern, std::size_t size,
    std::size_t capacity = stream_source::kDefaultCapacity) {
  const fixture::temp_file f = fixture::make_temp_file(input);
  stream_source source(f.get(), std::max(capacity, 2 * size));
  return scan_source(source, pattern, size);
}

// A source of several parts held in memory that hands out spans of random
// lengths, down to a single new byte, the way a decompressor or a mapped
// window may: the scanner must not depend on how the bytes arrive.
class parts_source final : public byte_source {
 public:
  parts_source(std::vector<bytes> parts, std::size_t max_keep,
               std::uint64_t seed)
      : parts_(std::move(parts)), max_keep_(max_keep), rng_(seed) {}

  std::span<const unsigned char> next(std::size_t keep) override {
    EXPECT_LE(keep, max_keep_);
    EXPECT_LE(keep, end_ - start_);
    const bytes& part = parts_[part_];
    start_ = end_ - keep;
    const std::size_t left = part.size() - end_;
    const std::size_t more = rng_() % 3 == 0 ? 1 : 1 + rng_() % 700;
    end_ += std::min(left, more);
    return {part.data() + start_, end_ - start_};
  }
  std::size_t max_keep() const override { return max_keep_; }
  bool next_part() override {
    if (part_ + 1 >= parts_.size()) return false;
    ++part_;
    start_ = end_ = 0;
    return true;
  }
  std::uint64_t size() const override { return 0; }

 private:
  std::vector<bytes> parts_;
  std::size_t max_keep_;
  std::mt19937_64 rng_;
  std::size_t part_ = 0, start_ = 0, end_ = 0;
};

// The blocks of the save signature in save-sized blocks, as offsets, with
// each block's bytes checked against the model.
std::vector<std::uint64_t> offsets(const bytes& input) {
  const std::vector<block> got = scan(input, signature(), 8192);
  EXPECT_EQ(got, model(input, signature(), 8192));
  std::vector<std::uint64_t> out;
  for (const block& b : got) out.push_back(b.offset);
  return out;
}

TEST(BlockScannerTest, Contract) {
  const bytes& sig = signature();
  using offsets_t = std::vector<std::uint64_t>;
  struct case_t {
    const char* what;
    bytes input;
    offsets_t want;
  };
  const case_t cases[] = {
      {"empty source", {}, {}},
      {"no signature", junk(20000), {}},
      {"a signature at the first byte", concat({sig, junk(9000)}), {0}},
      {"the leftmost signature first",
       concat({junk(100), sig, junk(9000), sig, junk(9000)}),
       {100, 100 + 10 + 9000}},
      {"back to back", concat({sig, junk(8182), sig, junk(8182)}), {0, 8192}},
      // The next search starts 8192 bytes after a signature, so one inside
      // a block is not reported on its own.
      {"a signature inside a block",
       concat({sig, junk(100), sig, junk(9000)}),
       {0}},
      {"a signature on the block's last bytes",
       concat({sig, junk(8172), sig, junk(9000)}),
       {0}},
      {"a signature across the block's end",
       concat({sig, junk(8173), sig, junk(9000)}),
       {0}},
      // Cut short by the end: the tail is zeros, the save still reported.
      {"a block cut short by the end",
       concat({junk(30), sig, junk(500)}),
       {30}},
      {"a signature ending on the last byte", concat({junk(30), sig}), {30}},
      {"a partial signature at the end",
       concat({junk(30), prefix(sig, 9)}),
       {}},
      {"a partial signature after a block",
       concat({sig, junk(9000), prefix(sig, 5)}),
       {0}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(offsets(c.input), c.want);
  }
}

// Background with the signature's own bytes common (0x53 excepted, so no
// signature forms by chance): many near misses and short skips.
bytes busy_background(std::size_t n, std::uint32_t seed) {
  static constexpr unsigned char kCommon[] = {0x43, 0x11, 0x01, 0x82,
                                              0x65, 0x82, 0x65, 0x56};
  std::mt19937 rng(seed);
  bytes out(n);
  for (unsigned char& b : out) {
    const std::uint32_t r = rng();
    b = (r & 1) ? kCommon[(r >> 1) % sizeof kCommon]
                : static_cast<unsigned char>(r >> 8);
    if (b == 0x53) b = 0x52;
  }
  return out;
}

// With the smallest buffer (two blocks), signatures and blocks are moved
// through every offset around several read boundaries: a signature split
// by a read, a block that runs past the bytes held and is completed from the
// next read, a block cut short at the end just after a boundary.
TEST(BlockScannerTest, SignaturesAndBlocksAcrossEveryReadBoundary) {
  const bytes& sig = signature();
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kCapacity = 2 * kBlock;
  const bytes background = busy_background(5 * kCapacity, 3);
  for (std::size_t at = 0; at + sig.size() <= background.size(); ++at) {
    bytes input = background;
    std::copy(sig.begin(), sig.end(), input.begin() + at);
    // A second signature one block and a varying distance further on.
    const std::size_t second = at + kBlock + at % 7;
    if (second + sig.size() <= input.size()) {
      std::copy(sig.begin(), sig.end(), input.begin() + second);
    }
    const std::vector<block> got = scan(input, sig, kBlock, kCapacity);
    const std::vector<block> want = model(input, sig, kBlock);
    if (!(got == want)) {
      ADD_FAILURE() << "signature at " << at << ": "
                    << testing::PrintToString(got) << ", expected "
                    << testing::PrintToString(want);
      return;
    }
  }
}

// Random inputs over a three-byte alphabet with a pattern of its first two
// bytes copied in at random places (some cut by the end), so that matches,
// near matches and patterns that overlap themselves are all common.
class random_inputs {
 public:
  explicit random_inputs(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t below(std::uint64_t n) { return rng_() % n; }

  // A fresh alphabet and a pattern of 1 to 12 bytes over it.
  bytes new_pattern() {
    for (unsigned char& b : alphabet_) b = static_cast<unsigned char>(rng_());
    pattern_.assign(1 + below(12), 0);
    for (unsigned char& b : pattern_) b = alphabet_[below(2)];
    return pattern_;
  }

  // `n` bytes over the alphabet with up to five copies of the pattern.
  bytes input(std::size_t n) {
    bytes out(n);
    for (unsigned char& b : out) b = alphabet_[below(3)];
    for (std::size_t p = below(6); p > 0 && !out.empty(); --p) {
      const std::size_t at = below(out.size());
      for (std::size_t i = 0; i < pattern_.size() && at + i < out.size(); ++i)
        out[at + i] = pattern_[i];
    }
    return out;
  }

 private:
  std::mt19937_64 rng_;
  unsigned char alphabet_[3] = {};
  bytes pattern_;
};

// The scanner against the model on random inputs, small and large buffers,
// patterns that overlap themselves, blocks of several sizes.
TEST(BlockScannerTest, AgreesWithTheModel) {
  random_inputs random(77);
  for (int trial = 0; trial < 300; ++trial) {
    const bytes pattern = random.new_pattern();
    const bytes input = random.input(random.below(3000));
    const std::size_t size = pattern.size() + random.below(100);
    const std::size_t capacity = random.below(2) ? 0 : random.below(1000);
    const std::vector<block> got = scan(input, pattern, size, capacity);
    const std::vector<block> want = model(input, pattern, size);
    if (!(got == want)) {
      ADD_FAILURE() << "trial " << trial << ": input of " << input.size()
                    << ", pattern of " << pattern.size() << ", blocks of "
                    << size << ", capacity " << capacity;
      return;
    }
  }
}

// Parts are scanned one after another, each as a file of its own: a block
// cut short by its part's end keeps zeros in its tail rather than the next
// part's bytes, a signature split across two parts is not found, and an
// empty part is passed over.  Spans arrive in random lengths.
TEST(BlockScannerTest, PartsScannedAsFilesOfTheirOwn) {
  random_inputs random(78);
  for (int trial = 0; trial < 300; ++trial) {
    const bytes pattern = random.new_pattern();
    const std::size_t size = pattern.size() + random.below(100);
    std::vector<bytes> parts(1 + random.below(4));
    std::vector<block> want;
    for (bytes& part : parts) {
      part = random.input(random.below(2) ? 0 : random.below(1500));
      const std::vector<block> blocks = model(part, pattern, size);
      want.insert(want.end(), blocks.begin(), blocks.end());
    }
    parts_source source(parts, size, random.below(1000));
    if (!(scan_source(source, pattern, size) == want)) {
      ADD_FAILURE() << "trial " << trial << ": " << parts.size()
                    << " parts, pattern of " << pattern.size() << ", blocks of "
                    << size;
      return;
    }
  }
}

// The end is measured when the scan starts: bytes appended afterwards are
// never examined, so a source that keeps growing cannot keep the run going.
// A source that shrinks ends where reading stops.
TEST(BlockScannerTest, EndMeasuredOnce) {
  const bytes& sig = signature();
  const bytes first = concat({junk(5000), sig, junk(9000)});
  const fixture::temp_file f = fixture::make_temp_file(first);
  stream_source source(f.get());
  block_scanner scanner(source, sig, 8192);
  EXPECT_EQ(scanner.size(), first.size());
  EXPECT_EQ(scanner.position(), 0u);
  // Appended after the scan started: a save that must not be reported.
  ASSERT_EQ(seek64(f.get(), 0, SEEK_END), 0);
  const bytes more = concat({sig, junk(9000)});
  ASSERT_EQ(std::fwrite(more.data(), 1, more.size(), f.get()), more.size());
  ASSERT_EQ(std::fflush(f.get()), 0);
  ASSERT_EQ(seek64(f.get(), 0, SEEK_SET), 0);

  ASSERT_FALSE(scanner.next_block().empty());
  EXPECT_EQ(scanner.block_offset(), 5000u);
  EXPECT_TRUE(scanner.next_block().empty());
  EXPECT_EQ(scanner.position(), first.size());
}

#if !defined(_WIN32)
TEST(BlockScannerTest, SourceThatShrinks) {
  const bytes& sig = signature();
  const bytes input = concat({junk(40000), sig, junk(100), sig, junk(40000)});
  const fixture::temp_file f = fixture::make_temp_file(input);
  stream_source source(f.get(), 16384);
  block_scanner scanner(source, sig, 8192);
  // Cut in the middle of the first block, before the scan read it.
  ASSERT_EQ(ftruncate(fileno(f.get()), 40050), 0);
  const std::span<const unsigned char> b = scanner.next_block();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(scanner.block_offset(), 40000u);
  bytes want(8192, 0);
  std::copy(input.begin() + 40000, input.begin() + 40050, want.begin());
  EXPECT_EQ(bytes(b.begin(), b.end()), want);
  EXPECT_TRUE(scanner.next_block().empty());
}

// A pipe has no positions: the scan fails when it measures the end.
TEST(BlockScannerDeathTest, SourceThatCannotSeek) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        const bytes& sig = signature();
        if (write(fds[1], sig.data(), sig.size()) < 0) std::abort();
        close(fds[1]);
        std::FILE* in = fdopen(fds[0], "rb");
        if (in == nullptr) std::abort();
        stream_source source(in);
      },
      testing::ExitedWithCode(1), "Fatal error in fseek\\(\\): Illegal seek");
}
#endif

}  // namespace
}  // namespace bondscope
