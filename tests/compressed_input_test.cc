// Zipped and compressed inputs report exactly what their contents do.
//
// Random cards (junk, saves at random offsets, now and then a save cut short
// at the end) are wrapped every way the program reads: as chunked zlib files
// of several chunk sizes, zip archives with stored, deflated, ZIP64 and
// descriptor members, several members with an empty one, and gzip files of
// one and two members.  The report of each wrapped file must be the report
// of the plain card, or, for several members, the reports of the members'
// bytes as files of their own, one after another.  The raw file is read
// through buffers of random small sizes, so headers, chunks and descriptors
// fall across its reads.
//
// Damaged and unsupported files end the run with one message.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decompress/open_decompressed.h"
#include "fixture/save_builder.h"
#include "fixture/temp_file.h"
#include "fixture/wrap.h"
#include "report/report.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "source/stream_source.h"
#include "util/fatal.h"

namespace {

using fixture::bytes;

// Every save's report (title and status included), as the program writes
// them, scanning `file` as the program does; `capacity` is the raw read
// buffer's size (for a plain file at least two blocks, which the scanner
// needs to keep; a compressed one is scanned from a window of its own).
std::string report_of(const bytes& file, std::size_t capacity,
                      bondscope::source_kind* kind = nullptr) {
  fixture::temp_file f = fixture::make_temp_file(file);
  bondscope::stream_source raw(f.get(), capacity);
  const std::unique_ptr<bondscope::byte_source> source =
      bondscope::open_decompressed(raw, "card.bin", kind);
  bondscope::block_scanner scanner(*source, bondscope::kSaveSignature,
                                   bondscope::kSaveBlockSize);
  std::string report;
  for (auto block = scanner.next_block(); !block.empty();
       block = scanner.next_block()) {
    bondscope::format_report(
        bondscope::decode_save_block(block.first<bondscope::kSaveBlockSize>()),
        {.title = true, .status = true}, report);
  }
  return report;
}

// A card of up to about 300 KiB: junk, zeros and saves with random fields.
bytes random_card(std::mt19937_64& rng) {
  auto below = [&rng](std::uint64_t n) { return rng() % n; };
  fixture::image img;
  const int saves = static_cast<int>(below(6));
  for (int i = 0; i < saves; ++i) {
    if (below(2) == 0) img.junk(below(40000), rng());
    if (below(3) == 0) img.zeros(below(20000));
    fixture::save_block block;
    block.title("Harbor " + std::to_string(below(1000)));
    for (int slot = 0; slot < 9; ++slot) {
      block.name(slot, {static_cast<unsigned char>(0xB4 + below(26)),
                        static_cast<unsigned char>(0xB4 + below(26))});
      block.set(slot, fixture::figure::hp, static_cast<std::uint32_t>(rng()));
    }
    for (int k = 0; k < 4; ++k) {
      block.talk(k, static_cast<std::uint8_t>(rng()));
      block.battle(k, static_cast<std::uint8_t>(rng()));
    }
    // The last save is now and then cut short by the end of the card.
    const bool cut = i == saves - 1 && below(4) == 0;
    img.save(block, cut ? 10 + below(8182) : 8192);
  }
  if (below(2) == 0) img.junk(below(60000), rng());
  return img.contents();
}

fixture::zip_member member(const std::string& name, const bytes& data,
                           bool deflated, bool descriptor = false,
                           bool zip64 = false) {
  fixture::zip_member m;
  m.name = name;
  m.data.append(data);
  m.deflated = deflated;
  m.descriptor = descriptor;
  m.zip64 = zip64;
  return m;
}

TEST(CompressedInputTest, WrappedCardsReportAsPlainCards) {
  std::mt19937_64 rng(18);
  for (int round = 0; round < 40; ++round) {
    const bytes card = random_card(rng);
    const std::size_t capacity = 64 + rng() % 70000;
    const std::string plain = report_of(card, 65536);

    // Three members cut at random places, the middle one empty.
    const std::size_t cut = card.empty() ? 0 : rng() % card.size();
    const bytes head(card.begin(), card.begin() + static_cast<long>(cut));
    const bytes tail(card.begin() + static_cast<long>(cut), card.end());
    const std::string split = report_of(head, 65536) + report_of(tail, 65536);

    struct wrapping {
      const char* what;
      bytes file;
      const std::string& expected;
      bondscope::source_kind kind;
    };
    using bondscope::source_kind;
    const wrapping wrappings[] = {
        {"chunked zlib, 128 KiB chunks",
         fixture::chunked_zlib_bytes(card, 131072), plain,
         source_kind::chunked_zlib},
        {"chunked zlib, 8 KiB chunks", fixture::chunked_zlib_bytes(card, 8192),
         plain, source_kind::chunked_zlib},
        {"chunked zlib, 1000-byte chunks",
         fixture::chunked_zlib_bytes(card, 1000), plain,
         source_kind::chunked_zlib},
        {"zip, stored", fixture::zip_bytes({member("card.mcr", card, false)}),
         plain, source_kind::zip},
        {"zip, deflated", fixture::zip_bytes({member("card.mcr", card, true)}),
         plain, source_kind::zip},
        {"zip, deflated with a data descriptor",
         fixture::zip_bytes({member("card.mcr", card, true, true)}), plain,
         source_kind::zip},
        {"zip, ZIP64 sizes",
         fixture::zip_bytes({member("card.mcr", card, true, false, true)}),
         plain, source_kind::zip},
        {"zip, ZIP64 with a data descriptor",
         fixture::zip_bytes({member("card.mcr", card, true, true, true)}),
         plain, source_kind::zip},
        {"zip, three members, the middle one empty",
         fixture::zip_bytes({member("a/head.bin", head, true),
                             member("a/", {}, false),
                             member("a/tail.bin", tail, false)}),
         split, source_kind::zip},
        {"gzip, one member", fixture::gzip_bytes(card, 1), plain,
         source_kind::gzip},
        {"gzip, two members", fixture::gzip_bytes(card, 2), plain,
         source_kind::gzip},
    };
    for (const wrapping& w : wrappings) {
      bondscope::source_kind kind = source_kind::plain;
      EXPECT_EQ(report_of(w.file, capacity, &kind), w.expected)
          << w.what << ", round " << round << ", raw buffer " << capacity;
      EXPECT_EQ(kind, w.kind) << w.what;
    }
  }
}

TEST(CompressedInputTest, OtherFilesAreReadAsTheyAre) {
  // Near misses of the signatures, and files shorter than them.
  fixture::save_block block;
  block.talk(0, 7);
  const bytes save = block.data();
  const std::string save_report = report_of(save, 4096);
  struct case_t {
    const char* what;
    bytes lead;
  };
  const case_t cases[] = {
      {"nothing before", {}},
      {"a chunked zlib header without its closing #",
       {'#', 'R', 'Z', 'I', 'P', 'v', 1, '!'}},
      {"PK, but not a local header", {'P', 'K', 5, 6}},
      {"gzip's first byte alone", {0x1F, 0x8C}},
  };
  for (const case_t& c : cases) {
    bondscope::source_kind kind = bondscope::source_kind::zip;
    EXPECT_EQ(report_of(fixture::concat({c.lead, save}), 4096, &kind),
              save_report)
        << c.what;
    EXPECT_EQ(kind, bondscope::source_kind::plain) << c.what;
  }
  for (const bytes& tiny : {bytes{}, bytes{'P'}, bytes{'P', 'K', 3},
                            bytes{0x1F}, bytes{'#', 'R', 'Z'}}) {
    EXPECT_EQ(report_of(tiny, 16384), "");
  }
}

// Runs a scan of `file` to its end: a damaged file ends the process.
void scan_all(const bytes& file) {
  bondscope::set_program_name("bondscope");
  report_of(file, 4096);
  std::exit(0);
}

bytes with_byte(bytes b, std::size_t at, unsigned char value) {
  b.at(at) = value;
  return b;
}

bytes without_last(bytes b, std::size_t n) {
  b.resize(b.size() - n);
  return b;
}

TEST(CompressedInputDeathTest, DamagedAndUnsupported) {
  fixture::save_block block;
  block.talk(0, 7);
  const bytes card = fixture::concat(
      {fixture::junk_bytes(5000), block.data(), fixture::junk_bytes(70000, 2)});
  const bytes chunked = fixture::chunked_zlib_bytes(card, 8192);
  const bytes gz = fixture::gzip_bytes(card, 2);
  const bytes zipped = fixture::zip_bytes({member("in/card.mcr", card, true)});
  const bytes stored = fixture::zip_bytes({member("card.mcr", card, false)});
  fixture::zip_member described = member("card.mcr", card, false, true);
  // Chunk sizes: header 20 bytes, then the first chunk's size.
  const std::uint32_t first_chunk = chunked[20] | chunked[21] << 8;
  const std::string damaged_chunked =
      "bondscope: card.bin: Damaged chunked zlib file";
  const std::string damaged_gzip = "bondscope: card.bin: Damaged gzip file";
  const std::string damaged_member =
      "bondscope: card.bin: Damaged zip member in/card.mcr";
  struct case_t {
    const char* what;
    bytes file;
    std::string message;
  };
  const case_t cases[] = {
      {"chunked: version 2", with_byte(chunked, 6, 2),
       "bondscope: card.bin: Unsupported chunked zlib version 2"},
      {"chunked: header cut short", fixture::prefix(chunked, 15),
       damaged_chunked},
      {"chunked: total larger than the chunks", with_byte(chunked, 14, 0x10),
       damaged_chunked},
      {"chunked: total smaller than the chunks", with_byte(chunked, 13, 0),
       damaged_chunked},
      {"chunked: chunk size larger than its stream's data",
       with_byte(chunked, 9, 0x21), damaged_chunked},
      {"chunked: a chunk's stream shorter than its size",
       with_byte(chunked, 20, static_cast<unsigned char>(first_chunk + 1)),
       damaged_chunked},
      {"chunked: bytes after the last chunk",
       fixture::concat({chunked, bytes{0}}), damaged_chunked},
      {"chunked: cut short", without_last(chunked, 1), damaged_chunked},
      {"chunked: a zero-length chunk",
       with_byte(with_byte(chunked, 20, 0), 21, 0), damaged_chunked},
      {"gzip: method 7", with_byte(gz, 2, 7),
       "bondscope: card.bin: Unsupported gzip compression method 7"},
      {"gzip: CRC", with_byte(gz, gz.size() - 5, gz[gz.size() - 5] ^ 1),
       damaged_gzip},
      {"gzip: cut short", without_last(gz, 3), damaged_gzip},
      {"gzip: junk after the last member", fixture::concat({gz, bytes{1, 2}}),
       damaged_gzip},
      {"zip: cut in the data", fixture::prefix(zipped, 3000), damaged_member},
      {"zip: cut before the central directory",
       fixture::prefix(stored, 30 + 8 + card.size()),
       "bondscope: card.bin: Damaged zip archive"},
      {"zip: cut in the local header", fixture::prefix(zipped, 20),
       "bondscope: card.bin: Damaged zip archive"},
      {"zip: stored data's CRC",
       with_byte(stored, 30 + 8 + 100, stored[30 + 8 + 100] ^ 0x40),
       "bondscope: card.bin: Damaged zip member card.mcr"},
      {"zip: stored with a descriptor", fixture::zip_bytes({described}),
       "bondscope: card.bin: Unsupported zip member card.mcr: its size "
       "follows its data"},
  };
  for (const case_t& c : cases) {
    EXPECT_EXIT(scan_all(c.file), testing::ExitedWithCode(1), c.message)
        << c.what;
  }
}

}  // namespace
