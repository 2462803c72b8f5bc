// Report columns: the few printf conversions the report uses ("%-12s",
// "%3d", "%5ld", "%10ld"), written in place into a save's report.
//
// A dense dump holds a save every 8192 bytes, and formatting its report
// through printf cost more than reading and searching the file together;
// appending field by field to a string still cost as much as the search.
// These write exactly the bytes of the conversions they stand for, at a
// given place in a buffer the caller has made large enough, and return the
// place after them.
#ifndef BONDSCOPE_REPORT_COLUMNS_H_
#define BONDSCOPE_REPORT_COLUMNS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bondscope {

/// The most bytes put_right writes for any value wider than its field: a
/// 64-bit number with its sign.
inline constexpr std::size_t kLongestNumber = 20;

/// Bytes past a right-aligned field that put_right may overwrite with blanks
/// (it pads with one 16-byte store): a buffer needs this much room after
/// the last field, and what put_right leaves there is not part of the text.
inline constexpr std::size_t kPaddingSpill = 16;

/// Writes `text` padded with blanks on the right to `width` bytes, as
/// "%-Ns" does (a longer text is written whole): max(width, size) bytes.
char* put_left(char* at, std::string_view text, std::size_t width);

/// Writes `value` in decimal, right-aligned in `width` bytes, as "%Nd",
/// "%Nld" or "%Nlu" do for the same value (a longer number is written
/// whole): at most max(width, kLongestNumber) bytes, and up to
/// kPaddingSpill blanks past them.
char* put_right(char* at, std::int64_t value, std::size_t width);

}  // namespace bondscope

#endif  // BONDSCOPE_REPORT_COLUMNS_H_
