#include "report/columns.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace {

// What put_right writes after an "x"; what put_left writes, then a "|".
std::string right(std::int64_t value, std::size_t width) {
  char buffer[64];
  buffer[0] = 'x';
  char* const end = bondscope::put_right(buffer + 1, value, width);
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

std::string left(std::string_view text, std::size_t width) {
  char buffer[64];
  char* const end = bondscope::put_left(buffer, text, width);
  *end = '|';
  return std::string(buffer, static_cast<std::size_t>(end - buffer) + 1);
}

// The report's columns must stay exactly what printf would print, so each
// case is checked against printf itself.
std::string printf_right(std::int64_t value, int width) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*" PRId64, width, value);
  return buffer;
}

TEST(ReportText, RightAlignedNumbersMatchPrintf) {
  const std::int64_t values[] = {0,
                                 1,
                                 9,
                                 10,
                                 99,
                                 100,
                                 255,
                                 999,
                                 1000,
                                 65535,
                                 99999,
                                 100000,
                                 2147483648,
                                 4294967295,
                                 -1,
                                 -42,
                                 -999,
                                 -1000,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  for (const int width : {0, 1, 3, 5, 10, 25}) {
    for (const std::int64_t v : values) {
      EXPECT_EQ(right(v, static_cast<std::size_t>(width)),
                "x" + printf_right(v, width))
          << "value " << v << " width " << width;
    }
  }
}

TEST(ReportText, LeftAlignedTextMatchesPrintf) {
  const char* texts[] = {"",
                         "A",
                         "\x83\x54\x83\x4e\x83\x89",
                         "ABCDEFGHIJK",
                         "ABCDEFGHIJKL",
                         "ABCDEFGHIJKLM",
                         "\x83\x6f\x83\x6f\x83\x6f\x83\x6f\x83\x6f\x83\x6f"
                         "\x83\x6f"};
  for (const char* t : texts) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%-12s|", t);
    EXPECT_EQ(left(t, 12), expected)
        << "text of " << std::string(t).size() << " bytes";
  }
}

}  // namespace
