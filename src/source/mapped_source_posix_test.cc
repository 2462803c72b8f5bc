#include "source/mapped_source_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/save_builder.h"
#include "fixture/temp_file.h"
#include "scan/block_scanner.h"
#include "source/stream_source.h"

namespace bondscope {
namespace {

using fixture::bytes;
using fixture::concat;

constexpr std::size_t kBlock = 8192;

bytes junk(std::uint64_t n, std::uint64_t seed = 1) {
  return fixture::junk_bytes(n, seed);
}

struct block {
  std::uint64_t offset;
  bytes data;
  bool operator==(const block&) const = default;
};

std::vector<block> scan_all(byte_source& source) {
  block_scanner scanner(source, fixture::signature(), kBlock);
  std::vector<block> out;
  for (auto b = scanner.next_block(); !b.empty(); b = scanner.next_block()) {
    out.push_back({scanner.block_offset(), bytes(b.begin(), b.end())});
  }
  EXPECT_TRUE(scanner.next_block().empty()) << "the end stays the end";
  return out;
}

// What the read path hands out for the same bytes: the reference.
std::vector<block> read_path(const bytes& input) {
  const fixture::temp_file f = fixture::make_temp_file(input);
  stream_source source(f.get());
  return scan_all(source);
}

// The smallest window the source takes: the most window edges per byte.
constexpr std::size_t kSmallWindow = 1;

// Blocks lie across window edges, at the very end, cut short by the end,
// and in a file smaller than one window: every way a block meets the
// windows gives the bytes the read path gives.
TEST(MappedSourceTest, SameBlocksAsReading) {
  const bytes& sig = fixture::signature();
  const std::size_t edge = 128 * 1024 + 2 * 4096;  // near the smallest window
  struct input {
    const char* what;
    bytes data;
  };
  const std::vector<input> inputs = {
      {"empty", {}},
      {"one signature, cut", sig},
      {"blocks across window edges",
       concat({junk(edge - 5), sig, junk(edge - 3000), sig, junk(3 * edge), sig,
               junk(kBlock - 1), sig, junk(100)})},
      {"signature cut by a window edge",
       concat({junk(edge - 4), sig, junk(edge + 17)})},
      {"a block cut short by the end",
       concat({junk(3 * edge + 11), sig, junk(4000)})},
      {"back to back",
       [&] {
         bytes all;
         for (int i = 0; i < 300; ++i) {
           const bytes one = concat({sig, junk(kBlock - sig.size(), i)});
           all.insert(all.end(), one.begin(), one.end());
         }
         return all;
       }()},
  };
  for (const input& in : inputs) {
    for (const std::size_t window :
         {kSmallWindow, mapped_source::kDefaultWindow}) {
      SCOPED_TRACE(std::string(in.what) + ", window " + std::to_string(window));
      const fixture::temp_file f = fixture::make_temp_file(in.data);
      mapped_source source(fileno(f.get()), in.data.size(), window);
      EXPECT_EQ(scan_all(source), read_path(in.data));
      EXPECT_FALSE(source.reading());
    }
  }
}

// The end is measured when the source is made: bytes appended afterwards
// are never examined.
TEST(MappedSourceTest, EndMeasuredOnce) {
  const bytes& sig = fixture::signature();
  const bytes first = concat({junk(300000), sig, junk(9000)});
  const fixture::temp_file f = fixture::make_temp_file(first);
  mapped_source source(fileno(f.get()), first.size(), kSmallWindow);
  const bytes more = concat({sig, junk(9000)});
  ASSERT_EQ(pwrite(fileno(f.get()), more.data(), more.size(),
                   static_cast<off_t>(first.size())),
            static_cast<ssize_t>(more.size()));
  const std::vector<block> got = scan_all(source);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].offset, 300000u);
}

// A file cut while it is mapped: touching the pages past its new end raises
// SIGBUS, which must end the scan where the file now ends, with the blocks
// the read path gives for the file as it is now.  The cut falls before the
// window the scan is in, inside it, and inside a block already handed out
// (its tail then reads as zeros, as a block cut short by the end does).
TEST(MappedSourceTest, FileCutUnderTheMapping) {
  const bytes& sig = fixture::signature();
  const bytes input = concat({junk(50000), sig, junk(kBlock), sig, junk(700000),
                              sig, junk(kBlock + 5), sig, junk(900000)});
  const std::uint64_t first = 50000;
  const std::uint64_t second = first + kBlock + sig.size();
  const std::uint64_t third = second + sig.size() + 700000;
  struct cut_case {
    const char* what;
    std::uint64_t cut;
  };
  const std::vector<cut_case> cases = {
      {"inside the block handed out", first + 3 * 4096 + 100},
      {"on a page edge inside the block", first + 4096 * 2 - first % 4096},
      {"between blocks, in the same window", second + 20000},
      {"between blocks, windows later", third - 9},
      {"inside a later block", third + 5000},
  };
  for (const cut_case& c : cases) {
    for (const std::size_t window :
         {kSmallWindow, mapped_source::kDefaultWindow}) {
      SCOPED_TRACE(std::string(c.what) + ", window " + std::to_string(window));
      const fixture::temp_file f = fixture::make_temp_file(input);
      mapped_source source(fileno(f.get()), input.size(), window);
      block_scanner scanner(source, sig, kBlock);
      std::span<const unsigned char> b = scanner.next_block();
      ASSERT_FALSE(b.empty());
      ASSERT_EQ(scanner.block_offset(), first);
      ASSERT_EQ(ftruncate(fileno(f.get()), static_cast<off_t>(c.cut)), 0);

      const std::vector<block> want =
          read_path(bytes(input.begin(), input.begin() + c.cut));
      std::vector<block> got;
      for (; !b.empty(); b = scanner.next_block()) {
        got.push_back({scanner.block_offset(), bytes(b.begin(), b.end())});
      }
      EXPECT_EQ(got, want);
      EXPECT_TRUE(scanner.next_block().empty());
    }
  }
}

}  // namespace
}  // namespace bondscope
