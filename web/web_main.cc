// The web page's entry point: one scan of one file, in WebAssembly.
//
//   bondscope-web [-t] [-s] PATH
//
// The arguments are the command line's, read by the program's own parser:
// -t asks for the title line, -s for the status table; PATH names the file,
// as the page mounted it.  The scan is the program's own loop: for every
// save found, in the order of the file, the page gets the save's report
// exactly as the command-line program writes it (Shift-JIS bytes) and the
// figures its chart shows, taken from the decoder rather than from the
// report's text.
// While the file is read, the page hears every few MiB how far the scan has
// come.
//
// PATH is opened in the module's file system, as the command line opens it,
// so a name that cannot be opened fails with the same message; the opening
// also measures the file's size.  Its bytes, though, come from the page's own
// reader (Module.readPiece), front to back, and the module waits for each piece
// without blocking the worker (Asyncify): the browser's synchronous file
// reading makes a fresh buffer for every piece, which the worker's garbage
// collector cannot free while a long synchronous scan runs, so the page's
// memory would grow with the file.  A failure ends the run as it ends the
// program: one line on standard error through fatal(), exit status 1.
//
// The runtime exits with main(), so the page runs each scan in a fresh
// instance of the module.
#include <emscripten.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/files.h"
#include "app/run.h"
#include "decompress/open_decompressed.h"
#include "report/report.h"
#include "save/save_block.h"
#include "scan/block_scanner.h"
#include "source/file_source.h"
#include "util/fatal.h"

// The page's side of the hand-over, called on its module instance.
// Names are Shift-JIS bytes, the four of them back to back with their
// lengths in `name_lengths`, in affection order, as the report lists them.
EM_JS(void, bondscope_web_save,
      (const unsigned char* report, std::size_t report_length,
       const unsigned char* names, const std::uint32_t* name_lengths,
       const std::int32_t* talk, const std::int32_t* battle),
      {
        if (!Module["onSave"]) return;
        var list = [];
        var at = names;
        for (var k = 0; k < 4; ++k) {
          var n = HEAPU32[(name_lengths >> 2) + k];
          list.push(HEAPU8.slice(at, at + n));
          at += n;
        }
        Module["onSave"]({
          report : HEAPU8.slice(report, report + report_length),
          names : list,
          talk : Array.from(HEAP32.subarray(talk >> 2, (talk >> 2) + 4)),
          battle : Array.from(HEAP32.subarray(battle >> 2, (battle >> 2) + 4))
        });
      });

// Reads up to `length` bytes of the file's next piece to `buffer`: the count
// read, less only at the file's end, or -1 when the page could not read it.
// The module sleeps until the page's reader is done.  The program resumes
// the way the runtime resumes any callback, so an exit there (the end of
// main(), or fatal()) ends the run as it would have in one call.
EM_JS(int, bondscope_web_read, (unsigned char* buffer, std::size_t length), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module["readPiece"](HEAPU8.subarray(buffer, buffer + length))
        .catch(function() { return -1; })
        .then(function(count) {
          callUserCallback(function() { wakeUp(count); });
        });
  });
});

// Reads up to `length` bytes at `offset` to `buffer`, apart from the front to
// back reading above (a zip archive's directory, at the file's end): the
// count read, or -1 when the page could not read them.
EM_JS(int, bondscope_web_read_at,
      (unsigned char* buffer, std::size_t length, double offset), {
        return Asyncify.handleSleep(function(wakeUp) {
          Module["readAt"](HEAPU8.subarray(buffer, buffer + length), offset)
              .catch(function() { return -1; })
              .then(function(count) {
                callUserCallback(function() { wakeUp(count); });
              });
        });
      });

// Which kind of file is read, as a key of the page's worker protocol
// (kind_key() below).
EM_JS(void, bondscope_web_kind, (const char* kind), {
  if (Module["onKind"]) Module["onKind"](UTF8ToString(kind));
});

EM_JS(void, bondscope_web_progress, (double position, double size), {
  if (Module["onProgress"]) Module["onProgress"](position, size);
});

namespace {

using bondscope::fatal;

// How often the page hears about progress: often enough for a smooth bar,
// rarely enough that the messages cost nothing beside the reading.
constexpr std::uint64_t kProgressStep = std::uint64_t{4} << 20;

// The scanner's read buffer (the module's memory is 16 MiB in all).
constexpr std::size_t kReadBuffer = std::size_t{4} << 20;

// The file as the scanner reads it: a stream over the file's descriptor that
// counts the bytes read and tells the page every kProgressStep of them.  The
// scanner reads in large pieces straight into its own buffer, so this sees
// every read, also in a long stretch without saves, where the scanner itself
// does not return for a long while.
struct counted_source {
  int fd = -1;
  std::uint64_t position = 0;
  std::uint64_t streamed = 0;  // how far the page's reader has come
  std::uint64_t size = 0;
  std::uint64_t next_report = kProgressStep;
};

ssize_t read_counted(void* cookie, char* buffer, std::size_t length) {
  auto* source = static_cast<counted_source*>(cookie);
  // The page's reader only goes forward from the start.  Reads anywhere
  // else (the scanner seeks to measure the size, and a zip archive's reader
  // to read its directory, then seeks back) are reads of their own.
  if (source->position != source->streamed) {
    const int got =
        bondscope_web_read_at(reinterpret_cast<unsigned char*>(buffer), length,
                              static_cast<double>(source->position));
    if (got < 0) {
      errno = EIO;
      return -1;
    }
    source->position += static_cast<std::uint64_t>(got);
    return got;
  }
  const int got =
      bondscope_web_read(reinterpret_cast<unsigned char*>(buffer), length);
  if (got < 0) {
    errno = EIO;
    return -1;
  }
  if (got > 0) {
    source->position += static_cast<std::uint64_t>(got);
    source->streamed = source->position;
    if (source->position >= source->next_report) {
      bondscope_web_progress(static_cast<double>(source->position),
                             static_cast<double>(source->size));
      source->next_report = source->position + kProgressStep;
    }
  }
  return got;
}

int seek_counted(void* cookie, off_t* offset, int whence) {
  auto* source = static_cast<counted_source*>(cookie);
  const off_t at = ::lseek(source->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  source->position = static_cast<std::uint64_t>(at);
  return 0;
}

// The descriptor stays open_input_file()'s stream's, which closes it.
int close_counted(void*) { return 0; }

// The kind of file as the page knows it: "plain", "zip", "gzip" or
// "chunked-zlib", keys that stay the same whatever the program's own
// messages call the kinds (web/page/worker-protocol.js).
const char* kind_key(bondscope::source_kind kind) {
  switch (kind) {
    case bondscope::source_kind::zip:
      return "zip";
    case bondscope::source_kind::gzip:
      return "gzip";
    case bondscope::source_kind::chunked_zlib:
      return "chunked-zlib";
    case bondscope::source_kind::plain:
      break;
  }
  return "plain";
}

void hand_over(const bondscope::save_summary& summary,
               const std::string& report) {
  std::string names;
  std::array<std::uint32_t, bondscope::kAffectionCount> name_lengths{};
  for (std::size_t k = 0; k < bondscope::kAffectionCount; ++k) {
    const std::string_view name =
        summary.characters[bondscope::kAffectionOrder[k]].name;
    names += name;
    name_lengths[k] = static_cast<std::uint32_t>(name.size());
  }
  bondscope_web_save(
      reinterpret_cast<const unsigned char*>(report.data()), report.size(),
      reinterpret_cast<const unsigned char*>(names.data()), name_lengths.data(),
      summary.talk_points.data(), summary.battle_points.data());
}

}  // namespace

int main(int argc, char** argv) {
  bondscope::set_program_name("bondscope");
  const bondscope::command_line options =
      bondscope::parse_command_line(argc, argv);
  if (options.invalid) fatal("Invalid option");
  if (options.source.empty()) fatal("Too few arguments");
  const char* path = options.source.c_str();

  // The input is opened as the program opens it; its bytes are read through
  // a stream of the page's own over the same descriptor.
  std::FILE* in = bondscope::open_input_file(options.source);
  counted_source counted;
  counted.fd = fileno(in);
  std::FILE* source = fopencookie(
      &counted, "rb", {read_counted, nullptr, seek_counted, close_counted});
  if (source == nullptr) fatal("Fatal error in malloc()");
  // Unbuffered, as the program reads its input: every read reaches
  // read_counted() as the scanner asks for it, so the stream stays exactly
  // where the scanner is and a seek back to there resumes the page's reader.
  std::setvbuf(source, nullptr, _IONBF, 0);

  // Every read is a round trip to the page's reader, the module sleeping and
  // resuming; four MiB at a time keeps those few.
  const std::unique_ptr<bondscope::byte_source> raw =
      bondscope::open_file_source(source, kReadBuffer);
  // Known before the first read, which telling the kind of file makes.
  counted.size = raw->size();
  // Zip archives, gzip files and chunked zlib files are read decompressed,
  // as by the program; the page hears which kind of file it is.
  bondscope::source_kind kind = bondscope::source_kind::plain;
  const std::unique_ptr<bondscope::byte_source> bytes =
      bondscope::open_decompressed(*raw, path, &kind);
  bondscope_web_kind(kind_key(kind));
  bondscope::block_scanner scanner(*bytes, bondscope::kSaveSignature,
                                   bondscope::kSaveBlockSize);
  std::string report;
  bondscope::for_each_save(
      scanner, {.title = options.show_title, .status = options.show_status},
      report, [](const bondscope::save_summary& summary, std::string& text) {
        hand_over(summary, text);
        text.clear();
      });
  bondscope_web_progress(static_cast<double>(counted.size),
                         static_cast<double>(counted.size));
  std::fclose(source);
  std::fclose(in);
  // Explicitly: once the module has slept, main() returns to the runtime's
  // resumption, which would not pass its value on as the exit status.
  std::exit(0);
}
