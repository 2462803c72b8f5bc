#include "report/columns.h"

#include <charconv>

namespace bondscope {

void append_left(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  if (text.size() < width) line.append(width - text.size(), ' ');
}

void append_right(std::string& line, std::int64_t value, std::size_t width) {
  char digits[24];  // the longest 64-bit number, sign included, is 20 bytes
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  if (n < width) line.append(width - n, ' ');
  line.append(digits, n);
}

}  // namespace bondscope
