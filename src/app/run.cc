#include "app/run.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/files.h"
#include "decompress/open_decompressed.h"
#include "report/report.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "source/file_source.h"
#include "util/fatal.h"
#include "util/printable.h"

namespace bondscope {
namespace {

// Writes `size` bytes with one call and checks it.  Output streams are
// unbuffered, so a failure leaves exactly what was written before it, and
// the run ends at once: nothing is written after a gap.
void write_checked(std::FILE* out, const char* bytes, std::size_t size) {
  if (std::fwrite(bytes, 1, size, out) != size || std::ferror(out)) {
    fatal("Fatal error in fwrite():");
  }
}

void write_checked(std::FILE* out, const std::string& bytes) {
  write_checked(out, bytes.data(), bytes.size());
}

// Reports collected to be written together: a dense source holds a save
// every 8 KiB, and a system call per save would cost more than finding and
// decoding it.  Only whole saves are ever written, one call per batch, so a
// failed write still leaves whole saves behind it.
class report_batch {
 public:
  /// A batch is written once it holds this many bytes.
  static constexpr std::size_t kBound = std::size_t{64} * 1024;

  explicit report_batch(std::FILE* out) : out_(out) {
    // Room for a full batch and the save that tops it up, so the text
    // never moves.
    text_.reserve(kBound + 16 * 1024);
    // A failure while saves are held back (a read error, memory running
    // out) writes them first, as a buffered stream would be flushed.
    live_ = this;
    set_fatal_flush(flush_on_failure);
  }
  ~report_batch() {
    set_fatal_flush(nullptr);
    live_ = nullptr;
  }
  report_batch(const report_batch&) = delete;
  report_batch& operator=(const report_batch&) = delete;

  /// Where the next save's report is appended.
  std::string& text() { return text_; }

  /// The report appended since the last call is whole; writes the batch
  /// when it has reached its bound.
  void save_done() {
    whole_ = text_.size();
    if (whole_ >= kBound) write();
  }

  /// Writes the whole saves held, if any.
  void write() {
    const std::size_t n = whole_;
    // Emptied before the write, so that if it fails the failure path has
    // nothing left to write: nothing follows a failed write.
    whole_ = 0;
    if (n != 0) write_checked(out_, text_.data(), n);
    text_.clear();
  }

 private:
  static void flush_on_failure() {
    report_batch* const b = live_;
    if (b == nullptr || b->whole_ == 0) return;
    // A write that fails here is ignored: the failure being reported is the
    // one that matters, and nothing follows it.
    std::fwrite(b->text_.data(), 1, b->whole_, b->out_);
    b->whole_ = 0;
  }

  static inline report_batch* live_ = nullptr;
  std::FILE* out_;
  std::string text_;
  std::size_t whole_ = 0;  // bytes of text_ that are whole saves' reports
};

void write_help() {
  std::string text =
      "bondscope " BONDSCOPE_VERSION
      " - report the affection counters, titles and party figures "
      "stored in save blocks\n";
  for (const char* p = program_name(); *p != '\0'; ++p) text += printable(*p);
  text +=
      ": [option] src-filename [dst-filename]\n"
      "\t-t\tprint save-data's title\n"
      "\t-s\tprint states of each characters\n"
      "\t-h\tdisplay this help and exit\n"
      "\n";
  write_checked(stdout, text);
}

// For each save block in the source: decode it and format its report into
// the batch, which is written whenever it is full and at the end.
void report_saves(block_scanner& scanner, std::FILE* out,
                  report_sections sections) {
  report_batch batch(out);
  for_each_save(
      scanner, sections, batch.text(),
      [&batch](const save_summary&, std::string&) { batch.save_done(); });
  batch.write();
}

}  // namespace

void for_each_save(
    block_scanner& scanner, report_sections sections, std::string& text,
    const std::function<void(const save_summary&, std::string&)>& save_done) {
  for (std::span<const unsigned char> block = scanner.next_block();
       !block.empty(); block = scanner.next_block()) {
    const save_summary summary =
        decode_save_block(block.first<kSaveBlockSize>());
    format_report(summary, sections, text);
    save_done(summary, text);
  }
}

command_line parse_command_line(int argc, const char* const* argv) {
  command_line c;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (arg[0] == '-') {
      for (const char* p = arg + 1; *p != '\0'; ++p) {
        unsigned char letter = static_cast<unsigned char>(*p);
        if (letter >= 'A' && letter <= 'Z') letter = letter - 'A' + 'a';
        switch (letter) {
          case 'h':
            c.help = true;
            break;
          case 's':
            c.show_status = true;
            break;
          case 't':
            c.show_title = true;
            break;
          default:
            c.invalid = true;
            break;
        }
      }
    } else if (c.source.empty()) {
      c.source = arg;
    } else if (c.destination.empty()) {
      c.destination = arg;
    }
  }
  return c;
}

int run(int argc, const char* const* argv) {
  errno = 0;
  fail_on_allocation_failure();
  // Nothing is held back in a stream's buffer: reports are written in
  // batches of whole saves, each with one call (see report_batch).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  set_program_name(argc > 0 ? argv[0] : nullptr);
  const command_line options = parse_command_line(argc, argv);

  if (options.help) {
    write_help();
    return 0;
  }
  if (options.invalid) fatal("Invalid option");
  if (options.source.empty()) fatal("Too few arguments");

  // Order matters, so that a run that cannot succeed touches nothing:
  // standard output's identity is taken before anything is opened; the
  // source is opened and its end measured (a pipe fails here, before the
  // destination exists); only then is the destination opened, compared with
  // the source and emptied.
  const bool to_standard_output = options.destination.empty();
  standard_output_identity standard_output;
  if (to_standard_output) standard_output = identify_standard_output();
  std::FILE* in = open_input_file(options.source);
  std::unique_ptr<byte_source> raw = open_file_source(in);
  // A compressed input (zip, gzip, chunked zlib) is told by its first bytes
  // and read decompressed; its first header is read here, so an input
  // refused at once (an encrypted first member) leaves the destination
  // untouched.
  std::unique_ptr<byte_source> bytes = open_decompressed(*raw, options.source);
  block_scanner scanner(*bytes, kSaveSignature, kSaveBlockSize);
  const file_identity source = source_identity(in, options.source);
  std::FILE* out = stdout;
  if (to_standard_output) {
    check_standard_output(standard_output, source);
  } else {
    out = open_destination(options.destination, source);
  }

  report_saves(scanner, out,
               {.title = options.show_title, .status = options.show_status});

  bytes.reset();    // the decompressing source, if any, before the raw one
  raw.reset();      // unmaps what is mapped before the file is closed
  std::fclose(in);  // nothing was written to it; a failure here loses nothing
  if (out != stdout && std::fclose(out) != 0) fatal("Fatal error in fwrite():");
  return 0;
}

}  // namespace bondscope
