// Report columns: the few printf conversions the report uses ("%-12s",
// "%3d", "%5ld", "%10ld"), appended to a section's bytes.
//
// A dense dump holds a save every 8192 bytes, and formatting its report
// through printf cost more than reading and searching the file together.
// These produce exactly the bytes of the conversions they stand for.
#ifndef BONDSCOPE_REPORT_COLUMNS_H_
#define BONDSCOPE_REPORT_COLUMNS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bondscope {

/// Appends `text` padded with blanks on the right to `width` bytes, as
/// "%-Ns" does; a longer text is appended whole.
void append_left(std::string& line, std::string_view text, std::size_t width);

/// Appends `value` in decimal, right-aligned in `width` bytes, as "%Nd",
/// "%Nld" or "%Nlu" do for the same value; a longer number is appended
/// whole.
void append_right(std::string& line, std::int64_t value, std::size_t width);

}  // namespace bondscope

#endif  // BONDSCOPE_REPORT_COLUMNS_H_
