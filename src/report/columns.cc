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
  // The number's length first, so that the digits are written in place:
  // copying them, and padding blank by blank, cost as much as converting
  // them (both became calls to the C library's memcpy and memset).
  const bool negative = value < 0;
  std::uint64_t rest = negative ? 0 - static_cast<std::uint64_t>(value)
                                : static_cast<std::uint64_t>(value);
  std::size_t length = negative ? 2 : 1;
  for (; rest >= 10; rest /= 10) ++length;
  if (length < width) {
    const std::size_t pad = width - length;
    if (pad <= kPaddingSpill) {
      // One store; the digits overwrite the blanks past the padding.
      std::memcpy(at, "                ", kPaddingSpill);
    } else {
      std::memset(at, ' ', pad);
    }
    at += pad;
  }
  return std::to_chars(at, at + length, value).ptr;
}

}  // namespace bondscope
