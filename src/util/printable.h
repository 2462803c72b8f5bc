// Text that came from outside the program (file names, argument 0, a save's
// title) is shown with its control bytes replaced, so that it can neither
// drive the terminal (escape sequences) nor split one line into several.
#ifndef BONDSCOPE_UTIL_PRINTABLE_H_
#define BONDSCOPE_UTIL_PRINTABLE_H_

namespace bondscope {

/// Whether `c` is one of the bytes 0x01-0x1F or 0x7F.  No Shift-JIS
/// character contains such a byte, so replacing them never splits a
/// character: lead bytes are 0x81 and above, trail bytes 0x40 and above.
constexpr bool is_control_byte(unsigned char c) {
  return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

/// `c`, or '?' when it is a control byte.
constexpr char printable(char c) {
  return is_control_byte(static_cast<unsigned char>(c)) ? '?' : c;
}

}  // namespace bondscope

#endif  // BONDSCOPE_UTIL_PRINTABLE_H_
