#include "app/run.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "app/files.h"
#include "report/report.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "scan/open_source.h"
#include "scan/stream_source.h"
#include "util/fatal.h"
#include "util/printable.h"

namespace bondscope {
namespace {

// Writes `bytes` with one call and checks it.  Output streams are
// unbuffered, so a failure leaves exactly the saves written before it, and
// the run ends at once: nothing is written after a gap.
void write_checked(std::FILE* out, const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::ferror(out)) {
    fatal("Fatal error in fwrite():");
  }
}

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

}  // namespace

void for_each_save(block_scanner& scanner, report_sections sections,
                   const std::function<void(const save_summary&,
                                            const std::string&)>& each_save) {
  std::string report;
  for (std::span<const unsigned char> block = scanner.next_block();
       !block.empty(); block = scanner.next_block()) {
    const save_summary summary =
        decode_save_block(block.first<kSaveBlockSize>());
    report.clear();
    format_report(summary, sections, report);
    each_save(summary, report);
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
  // Nothing is held back in a buffer: each save's report is written with
  // one call (see write_checked).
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
  std::FILE* in = open_source(options.source);
  stream_source raw(in);
  // A compressed input (zip, gzip, chunked zlib) is told by its first bytes
  // and read decompressed; its first header is read here, so an input
  // refused at once (an encrypted first member) leaves the destination
  // untouched.
  const std::unique_ptr<byte_source> bytes =
      open_source_bytes(raw, options.source);
  block_scanner scanner(*bytes, kSaveSignature, kSaveBlockSize);
  const file_identity source = source_identity(in, options.source);
  std::FILE* out = stdout;
  if (to_standard_output) {
    check_standard_output(standard_output, source);
  } else {
    out = open_destination(options.destination, source);
  }

  // Each save's report is written with one call and checked.
  for_each_save(scanner,
                {.title = options.show_title, .status = options.show_status},
                [out](const save_summary&, const std::string& report) {
                  write_checked(out, report);
                });

  std::fclose(in);  // nothing was written to it; a failure here loses nothing
  if (out != stdout && std::fclose(out) != 0) fatal("Fatal error in fwrite():");
  return 0;
}

}  // namespace bondscope
