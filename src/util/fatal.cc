#include "util/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "util/printable.h"

namespace bondscope {
namespace {

// One process-wide store, written once at start-up.  A fixed array rather
// than a std::string so that fatal() never allocates on its way out.
char g_program_name[kProgramNameLimit + 1];

// Writes `n` bytes of `text` to standard error with control bytes shown as
// '?', in pieces through a small stack buffer.
void put_printable(const char* text, std::size_t n) {
  char piece[256];
  while (n > 0) {
    const std::size_t k = n < sizeof piece ? n : sizeof piece;
    for (std::size_t i = 0; i < k; ++i) piece[i] = printable(text[i]);
    std::fwrite(piece, 1, k, stderr);
    text += k;
    n -= k;
  }
}

void (*g_fatal_flush)() = nullptr;

void on_allocation_failure() { fatal("Fatal error in malloc()"); }

}  // namespace

void set_program_name(const char* text) {
  if (text == nullptr) return;
  std::size_t n = std::strlen(text);
  if (n > kProgramNameLimit) n = kProgramNameLimit;
  std::memcpy(g_program_name, text, n);
  g_program_name[n] = '\0';
}

const char* program_name() { return g_program_name; }

void report_message(const char* format, std::va_list args) {
  if (format == nullptr) return;
  // The error text must describe the failure that led here, so take errno
  // before any of the formatting below has a chance to change it.
  const int error_number = errno;

  // The message is expanded into a stack buffer first, so that control bytes
  // in the file names it carries can be replaced.  Names are kept whole, so
  // a message may be longer than the buffer; then it is expanded again into
  // memory of its size, or, when there is none, cut at the buffer's end.
  char fixed[4096];
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(fixed, sizeof fixed, format, args);
  const char* message = fixed;
  std::size_t message_length = 0;
  char* large = nullptr;
  if (length > 0) {
    message_length = static_cast<std::size_t>(length);
    if (message_length >= sizeof fixed) {
      large = static_cast<char*>(std::malloc(message_length + 1));
      if (large != nullptr) {
        std::vsnprintf(large, message_length + 1, format, again);
        message = large;
      } else {
        message_length = sizeof fixed - 1;
      }
    }
  }
  va_end(again);

  // Straight to the unbuffered standard error, piece by piece.
  const std::size_t name_length = std::strlen(g_program_name);
  if (name_length > 0) {
    put_printable(g_program_name, name_length);
    std::fputs(": ", stderr);
  }
  put_printable(message, message_length);
  std::free(large);
  // Only the format decides: "%s:" gets the error text even when the file
  // name it expands to ends in a colon too, "Invalid option" never does.
  const std::size_t format_length = std::strlen(format);
  if (format_length > 0 && format[format_length - 1] == ':') {
    std::fputc(' ', stderr);
    const char* text = std::strerror(error_number);
    put_printable(text, std::strlen(text));
  }
  std::fputc('\n', stderr);
}

void set_fatal_flush(void (*flush)()) { g_fatal_flush = flush; }

void fatal(const char* format, ...) {
  const int error_number = errno;
  // Taken before it is called, so that a failure inside it cannot call it
  // again.
  if (void (*const flush)() = g_fatal_flush) {
    g_fatal_flush = nullptr;
    flush();
  }
  // Report lines already written must come out before the message, also when
  // standard output is a file or a pipe.
  std::fflush(stdout);
  errno = error_number;
  if (format != nullptr) {
    std::va_list args;
    va_start(args, format);
    report_message(format, args);
    va_end(args);
  }
  // exit() rather than _Exit(): it flushes and closes every open stream, so a
  // report file keeps the lines written before the failure.
  std::exit(1);
}

void fail_on_allocation_failure() {
  std::set_new_handler(on_allocation_failure);
}

}  // namespace bondscope
