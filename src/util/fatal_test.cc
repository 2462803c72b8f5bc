#include "util/fatal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bondscope {
namespace {

using testing::ExitedWithCode;

// Standard error of the dying process, byte for byte.
testing::Matcher<const std::string&> stderr_is(const std::string& text) {
  return testing::Matcher<const std::string&>(text);
}

std::string error_text(int number) { return std::strerror(number); }

TEST(ProgramNameTest, Store) {
  set_program_name("first");
  EXPECT_STREQ(program_name(), "first");
  set_program_name(nullptr);  // changes nothing
  EXPECT_STREQ(program_name(), "first");
  set_program_name("");
  EXPECT_STREQ(program_name(), "");
  // A name is kept whole up to 1023 bytes, and cut there when longer.
  const std::string limit(1023, 'n');
  set_program_name(limit.c_str());
  EXPECT_EQ(program_name(), limit);
  const std::string longer = std::string(1023, 'm') + "TAIL";
  set_program_name(longer.c_str());
  EXPECT_EQ(program_name(), std::string(1023, 'm'));
  set_program_name("");
}

TEST(FatalDeathTest, Messages) {
  EXPECT_EXIT(
      {
        set_program_name("");
        fatal("Too few arguments");
      },
      ExitedWithCode(1), stderr_is("Too few arguments\n"));
  EXPECT_EXIT(
      {
        set_program_name("./bin/bondscope");
        fatal("Too few arguments");
      },
      ExitedWithCode(1), stderr_is("./bin/bondscope: Too few arguments\n"));
  // The name is printed as it is, even when it holds a conversion.
  EXPECT_EXIT(
      {
        set_program_name("odd%sname");
        fatal("Invalid option");
      },
      ExitedWithCode(1), stderr_is("odd%sname: Invalid option\n"));
  EXPECT_EXIT(
      {
        set_program_name((std::string(1023, 'p') + "cut").c_str());
        fatal("Invalid option");
      },
      ExitedWithCode(1),
      stderr_is(std::string(1023, 'p') + ": Invalid option\n"));
  // Control bytes of the name and of the file names a message carries are
  // written as '?', so the message stays one line and sends the terminal
  // nothing; other bytes, '%' and bytes 0x80 and above included, stay.
  EXPECT_EXIT(
      {
        set_program_name("./bin\n\x1b[31mbondscope\x7f");
        errno = ENOENT;
        fatal("%s:", "a\nb\r\t%d\x82\xa0.bin");
      },
      ExitedWithCode(1),
      stderr_is("./bin??[31mbondscope?: a?b??%d\x82\xa0.bin: " +
                error_text(ENOENT) + "\n"));
  // A message longer than the stack buffer is still whole.
  EXPECT_EXIT(
      {
        set_program_name("p");
        errno = ENOENT;
        fatal("%s:", (std::string(5000, 'n') + "\x01").c_str());
      },
      ExitedWithCode(1),
      stderr_is("p: " + std::string(5000, 'n') + "?: " + error_text(ENOENT) +
                "\n"));
  // A null format writes nothing, and the status is still 1.
  EXPECT_EXIT(
      {
        set_program_name("prog");
        const char* none = nullptr;
        fatal(none);
      },
      ExitedWithCode(1), stderr_is(""));
}

// What the program holds back is written first, and the message still
// carries the error of the failure, whatever the flush did to errno.
TEST(FatalDeathTest, HeldBackOutputFirst) {
  EXPECT_EXIT(
      {
        set_program_name("prog");
        set_fatal_flush([] {
          std::fputs("held back\n", stderr);
          errno = ENOSPC;
        });
        errno = EIO;
        fatal("Fatal error in fread():");
      },
      ExitedWithCode(1),
      stderr_is("held back\nprog: Fatal error in fread(): " + error_text(EIO) +
                "\n"));
  // Registered and then taken back: nothing is written.
  EXPECT_EXIT(
      {
        set_program_name("prog");
        set_fatal_flush([] { std::fputs("held back\n", stderr); });
        set_fatal_flush(nullptr);
        fatal("Invalid option");
      },
      ExitedWithCode(1), stderr_is("prog: Invalid option\n"));
}

// The error text follows only when the format itself ends in a colon.
TEST(FatalDeathTest, ErrorText) {
  const std::string enoent = error_text(ENOENT);
  EXPECT_EXIT(
      {
        set_program_name("prog");
        errno = ENOENT;
        fatal("%s:", "card.bin");
      },
      ExitedWithCode(1), stderr_is("prog: card.bin: " + enoent + "\n"));
  EXPECT_EXIT(
      {
        set_program_name("prog");
        errno = ENOENT;
        fatal("%s:", "odd:");
      },
      ExitedWithCode(1), stderr_is("prog: odd:: " + enoent + "\n"));
  EXPECT_EXIT(
      {
        set_program_name("prog");
        errno = ENOENT;
        fatal("%s", "odd:");
      },
      ExitedWithCode(1), stderr_is("prog: odd:\n"));
  EXPECT_EXIT(
      {
        set_program_name("prog");
        errno = ENOENT;
        fatal("Invalid option");
      },
      ExitedWithCode(1), stderr_is("prog: Invalid option\n"));
  EXPECT_EXIT(
      {
        set_program_name("");
        errno = ENOSPC;
        fatal("Fatal error in fwrite():");
      },
      ExitedWithCode(1),
      stderr_is("Fatal error in fwrite(): " + error_text(ENOSPC) + "\n"));
  EXPECT_EXIT(
      {
        set_program_name("prog");
        errno = ENOMEM;
        fatal("Fatal error in malloc()");
      },
      ExitedWithCode(1), stderr_is("prog: Fatal error in malloc()\n"));
}

#if !defined(__SANITIZE_ADDRESS__)
// A failed allocation anywhere ends the run with the one message, not with
// an exception that may abort the process where none can pass.  (The
// address sanitizer's allocator reports such a request itself.)
TEST(FatalDeathTest, AllocationFailure) {
  EXPECT_EXIT(
      {
        set_program_name("prog");
        fail_on_allocation_failure();
        volatile std::size_t huge = std::size_t{1} << (sizeof(void*) * 8 - 2);
        char* p = new char[huge];
        p[0] = 1;
      },
      ExitedWithCode(1), stderr_is("prog: Fatal error in malloc()\n"));
}
#endif

// Lines already written to a report file are still in it after the failure.
TEST(FatalDeathTest, WrittenReportStays) {
  // Where fork() is missing (Windows), the dying process runs this test body
  // again from its start, so the name must come out the same in both: the
  // test's working folder keeps concurrent runs of other builds apart.
  const std::filesystem::path path =
      std::filesystem::current_path() / "bondscope_fatal_test_report.txt";
  EXPECT_EXIT(
      {
        std::FILE* out = std::fopen(path.string().c_str(), "w");
        if (out == nullptr) std::abort();
        std::fputs("first save\n\n", out);
        fatal("Fatal error in fread():");
      },
      ExitedWithCode(1), "");
  std::ifstream in(path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(path);
  // A text stream: line feeds reach a Windows file as CR LF.
#if defined(_WIN32)
  EXPECT_EQ(kept, "first save\r\n\r\n");
#else
  EXPECT_EQ(kept, "first save\n\n");
#endif
}

}  // namespace
}  // namespace bondscope
