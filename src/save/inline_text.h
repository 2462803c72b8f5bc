// Text of a bounded length held in place: a decoded save's title and names
// live inside the save's summary, so decoding a save allocates nothing and
// its summary is copied as one block of bytes.
#ifndef BONDSCOPE_SAVE_INLINE_TEXT_H_
#define BONDSCOPE_SAVE_INLINE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bondscope {

/// At most `Capacity` bytes (no terminator), read as a std::string_view.
/// Assigning a longer text keeps its first `Capacity` bytes.
template <std::size_t Capacity>
class inline_text {
  static_assert(Capacity <= 255, "the length is held in one byte");

 public:
  static constexpr std::size_t capacity() { return Capacity; }

  inline_text() = default;
  inline_text& operator=(std::string_view text) {
    size_ = static_cast<std::uint8_t>(text.size() < Capacity ? text.size()
                                                             : Capacity);
    for (std::size_t i = 0; i < size_; ++i) bytes_[i] = text[i];
    return *this;
  }

  std::string_view view() const { return {bytes_, size_}; }
  operator std::string_view() const { return view(); }
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char back() const { return bytes_[size_ - 1]; }

  /// For a decoder writing the text in place: the storage, then the number
  /// of bytes written (at most `Capacity`).
  char* storage() { return bytes_; }
  void set_size(std::size_t size) { size_ = static_cast<std::uint8_t>(size); }

  friend bool operator==(const inline_text& a, std::string_view b) {
    return a.view() == b;
  }

 private:
  char bytes_[Capacity];  // bytes past size_ are never read
  std::uint8_t size_ = 0;
};

}  // namespace bondscope

#endif  // BONDSCOPE_SAVE_INLINE_TEXT_H_
