// The program's single failure path and the program-name store it uses.
//
// Every module reports a failure where it happens by calling fatal(): the
// message goes to standard error as one line, prefixed with the program name,
// and the process ends with status 1.  Nothing returns an error to its caller.
// This is the bottom of the module graph: every other module may use it, and
// it uses none of them.
#ifndef BONDSCOPE_UTIL_FATAL_H_
#define BONDSCOPE_UTIL_FATAL_H_

#include <cstdarg>
#include <cstddef>

#if defined(__GNUC__) || defined(__clang__)
#define BONDSCOPE_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define BONDSCOPE_PRINTF(fmt, first)
#endif

namespace bondscope {

/// Longest program name kept, in bytes; a longer argument 0 is cut.
inline constexpr std::size_t kProgramNameLimit = 1023;

/// Stores the first kProgramNameLimit bytes of `text` as the program name,
/// exactly as given.  A null `text` leaves the stored name as it is.
void set_program_name(const char* text);

/// The stored program name; empty until set_program_name() stores one.
const char* program_name();

/// Writes one diagnostic line to standard error: "NAME: " when a program
/// name is stored, `format` expanded with `args`, then, when `format` itself
/// ends in ':', a blank and the text of the current error number.  Control
/// bytes (see printable.h) of the name and of the expanded arguments are
/// written as '?', so the message stays one line.  A null `format` writes
/// nothing.  Allocates nothing unless the message is very long, so it works
/// when memory has run out.
void report_message(const char* format, std::va_list args)
    BONDSCOPE_PRINTF(1, 0);

/// Registers `flush`, which fatal() calls before anything else, to write
/// out what the program holds back (whole saves' reports collected for one
/// write), so that a failure loses none of the saves found before it.  It
/// must not call fatal(); a write that fails in it is ignored (the failure
/// being reported matters more).  Null: nothing is held back.
void set_fatal_flush(void (*flush)());

/// Calls the registered flush (see set_fatal_flush()), flushes standard
/// output, reports `format` through report_message() and exits with status
/// 1, so every open stream is flushed on the way out.
[[noreturn]] void fatal(const char* format, ...) BONDSCOPE_PRINTF(1, 2);

/// Makes every failed allocation of operator new end the process through
/// fatal("Fatal error in malloc()") where it happens, instead of throwing:
/// an exception thrown where none may pass would abort the process.
void fail_on_allocation_failure();

}  // namespace bondscope

#endif  // BONDSCOPE_UTIL_FATAL_H_
