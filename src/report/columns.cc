#include "report/columns.h"

#include <charconv>
#include <cstring>

namespace bondscope {

char* put_left(char* at, std::string_view text, std::size_t width) {
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  for (std::size_t n = text.size(); n < width; ++n) *at++ = ' ';
  return at;
}

char* put_right(char* at, std::int64_t value, std::size_t width) {
  char digits[kLongestNumber];
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  for (std::size_t pad = n; pad < width; ++pad) *at++ = ' ';
  for (std::size_t i = 0; i < n; ++i) *at++ = digits[i];
  return at;
}

}  // namespace bondscope
