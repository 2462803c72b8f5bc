// Finding a byte pattern in memory: the search at the heart of the scan.
//
// Two ways to the same answer.  The vectorised filter compares the pattern's
// first and last bytes at 16 (SSE2) or 32 (AVX2) positions per step and
// confirms each candidate with a full comparison; on random data almost no
// position is a candidate, so it runs at the speed of loading the bytes.
// Horspool's algorithm with its skip table is the portable way, for other
// processors, and the model the tests hold the filter to.
#ifndef BONDSCOPE_SCAN_FIND_SIGNATURE_H_
#define BONDSCOPE_SCAN_FIND_SIGNATURE_H_

#include <array>
#include <cstddef>
#include <span>

namespace bondscope {

/// Horspool skip distances, indexed by the byte under the window's last
/// position: `length` for every byte, then, for pattern byte j from 0 to
/// `length` - 2 in order, `length` - 1 - j.  A repeated byte keeps the
/// distance of its last occurrence before the final position.
using skip_table = std::array<std::size_t, 256>;
skip_table build_skip_table(std::span<const unsigned char> pattern);

/// The ways find_signature() can search.
enum class search_path { horspool, sse2, avx2 };

/// Whether this build and this processor can take `path`.  Horspool always.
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
