// Finding a byte pattern in memory: the search at the heart of the scan.
//
// Two ways to the same answer.  The vectorised filter (x86 only) compares
// the pattern's first and last bytes at 16 (SSE2) or 32 (AVX2) positions per
// step and confirms each candidate with a full comparison; on random data
// almost no position is a candidate, so it runs at the speed of loading the
// bytes.  The portable way, for every other processor, lets the C library's
// memchr() find the pattern's rarest byte and confirms each hit with
// memcmp(); it is also the model the tests hold the filter to.
#ifndef BONDSCOPE_SCAN_FIND_SIGNATURE_H_
#define BONDSCOPE_SCAN_FIND_SIGNATURE_H_

#include <cstddef>
#include <span>

namespace bondscope {

/// The index of the byte of `pattern` (at least one byte) that the portable
/// search looks for with memchr(): the one least common in the files that
/// hold saves, by a fixed ranking of byte values (0x00 and 0xFF most common,
/// then ASCII text, then Shift-JIS first bytes 0x81 to 0x9F and figures
/// below 0x10, then the rest), the first of equally rare ones.  For the save
/// signature, its 0x11 (index 2).
std::size_t rarest_byte_index(std::span<const unsigned char> pattern);

/// The ways find_signature() can search.
enum class search_path { portable, sse2, avx2 };

/// Whether this build and this processor can take `path`.  The portable one
/// always.
bool search_path_available(search_path path);

/// The path find_signature() takes: the widest one available.
search_path fastest_search_path();

/// The offset of the leftmost occurrence of `pattern` (at least one byte)
/// that lies wholly inside `data`, or data.size() when there is none.  Every
/// path gives the same answer.
std::size_t find_signature(std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern);
std::size_t find_signature(search_path path,
                           std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern);

}  // namespace bondscope

#endif  // BONDSCOPE_SCAN_FIND_SIGNATURE_H_
