// Fuzz target: reading zip archives, gzip files and chunked zlib files.
//
// The input is a whole input file: its first bytes choose how it is read, as
// in the program.  It is read through a real seekable stream with a small
// raw buffer, so headers, chunks and descriptors fall across its reads, and
// the source that open_decompressed() returns is driven by the block
// scanner, as in the program, to its last part.  On the way every span
// handed out must start with the bytes kept from the one before, hold no
// more than the window, and a part, once ended, must stay ended.
//
// Damaged or unsupported data ends the program through fatal(); here fatal()
// is this file's own, which checks that the message is one of the documented
// ones, naming the file, and throws it back to the top.  Nothing else may
// fail: no crash, no sanitizer report, no hang.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decompress/open_decompressed.h"
#include "fuzz_stream.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "source/stream_source.h"
#include "util/fatal.h"

namespace {

struct fatal_exit {};

// Output is bounded: a small archive may inflate to gigabytes, which only
// costs time.
constexpr std::uint64_t kMostOutput = std::uint64_t{4} << 20;

// The scanner keeps at most a block less one byte; only that much of each
// span is remembered for the check.
constexpr std::size_t kMostKept = bondscope::kSaveBlockSize - 1;

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The messages a damaged or unsupported input may end with.
bool documented(const std::string& m) {
  if (m == "Fatal error in malloc()") return true;
  const std::string name = "card.bin: ";
  if (!starts_with(m, name.c_str())) return false;
  const std::string what = m.substr(name.size());
  for (const char* whole : {"Damaged chunked zlib file", "Damaged gzip file",
                            "Damaged zip archive"}) {
    if (what == whole) return true;
  }
  for (const char* prefix :
       {"Unsupported chunked zlib version ",
        "Unsupported gzip compression method ", "Damaged zip member ",
        "Encrypted zip member ", "Unsupported compression method ",
        "Unsupported zip member "}) {
    if (starts_with(what, prefix)) return true;
  }
  return false;
}

// A source that checks the contract of the one it wraps.
class checked_source final : public bondscope::byte_source {
 public:
  explicit checked_source(bondscope::byte_source& inner) : inner_(inner) {}

  std::span<const unsigned char> next(std::size_t keep) override {
    if (keep > last_.size() || keep > inner_.max_keep() || keep > kMostKept) {
      fuzz::fail("the scanner kept more than it may");
    }
    const std::vector<unsigned char> kept(last_.end() - keep, last_.end());
    const std::span<const unsigned char> span = inner_.next(keep);
    if (span.size() < keep ||
        !std::equal(kept.begin(), kept.end(), span.begin())) {
      fuzz::fail("a span does not start with the bytes kept");
    }
    if (ended_ && span.size() != keep) fuzz::fail("an ended part went on");
    ended_ = span.size() == keep;
    output_ += span.size() - keep;
    if (output_ > kMostOutput) throw fatal_exit{};
    last_.assign(span.end() - std::min(span.size(), kMostKept), span.end());
    return span;
  }
  std::size_t max_keep() const override { return inner_.max_keep(); }
  bool next_part() override {
    if (!ended_) fuzz::fail("next_part() before the part ended");
    last_.clear();
    ended_ = false;
    return inner_.next_part();
  }
  std::uint64_t size() const override { return inner_.size(); }

 private:
  bondscope::byte_source& inner_;
  std::vector<unsigned char> last_;
  bool ended_ = false;
  std::uint64_t output_ = 0;
};

}  // namespace

// The program's fatal() stands here for the one in util: it formats the
// message as the program would and hands it back to the target.
namespace bondscope {
void fatal(const char* format, ...) {
  char message[512];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (!documented(message)) {
    std::fprintf(stderr, "message: %s\n", message);
    fuzz::fail("an undocumented message");
  }
  throw fatal_exit{};
}
}  // namespace bondscope

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input,
                                      std::size_t size) {
  const std::vector<unsigned char> data(input, input + size);
  std::FILE* stream = fuzz::open_reader(data);
  try {
    // A compressed input is read through a raw buffer of 64 to 2047 bytes,
    // from the input's length, so that the same archive is read in
    // different pieces as it is mutated.  A plain one is read again through
    // a buffer with room for the scanner to keep a block.
    bondscope::source_kind kind = bondscope::source_kind::plain;
    std::unique_ptr<bondscope::stream_source> raw =
        std::make_unique<bondscope::stream_source>(stream, 64 + size % 1984);
    std::unique_ptr<bondscope::byte_source> source =
        bondscope::open_decompressed(*raw, "card.bin", &kind);
    if (kind == bondscope::source_kind::plain) {
      source.reset();
      if (std::fseek(stream, 0, SEEK_SET) != 0) fuzz::fail("fseek");
      raw = std::make_unique<bondscope::stream_source>(stream, 16384);
      source = bondscope::open_decompressed(*raw, "card.bin", &kind);
    }
    checked_source checked(*source);
    bondscope::block_scanner scanner(checked, bondscope::kSaveSignature,
                                     bondscope::kSaveBlockSize);
    while (!scanner.next_block().empty()) {
    }
  } catch (const fatal_exit&) {
  }
  std::fclose(stream);
  return 0;
}
