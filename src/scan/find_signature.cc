#include "scan/find_signature.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
#define BONDSCOPE_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace bondscope {
namespace {

// --- The portable path ------------------------------------------------------
//
// memchr() for the pattern's rarest byte, each hit confirmed by memcmp().
// Every C library has a memchr() tuned for its processor (vector
// instructions on x86, NEON on ARM), so the search needs no code of this
// program's own for any processor.  It replaced Horspool's algorithm (four
// chains stepped together, to overlap their table lookups), measured with
// bench/portable-search.sh on x86 in processor time: on the sample card
// repeated 3.2 times as fast, on Shift-JIS text 1.3 times, on zeros the
// same, and on uniform random bytes, where the rare byte comes every 256
// bytes and each memchr() call returns early, at 0.65 times Horspool's
// speed, still above 5 GiB/s.  The files this program reads are the first
// kinds, and the code is a fifth of the size.

// Positions [from, to) of `data` are where the anchor byte (pattern[anchor])
// of an occurrence may lie.
std::size_t find_portable(const unsigned char* data, std::size_t n,
                          const unsigned char* pattern, std::size_t length) {
  const std::size_t anchor = rarest_byte_index({pattern, length});
  const unsigned char wanted = pattern[anchor];
  const unsigned char* from = data + anchor;
  const unsigned char* const to = data + (n - length + anchor + 1);
  while (from < to) {
    const auto* hit = static_cast<const unsigned char*>(
        std::memchr(from, wanted, static_cast<std::size_t>(to - from)));
    if (hit == nullptr) break;
    const unsigned char* start = hit - anchor;
    if (std::memcmp(start, pattern, length) == 0) {
      return static_cast<std::size_t>(start - data);
    }
    from = hit + 1;
  }
  return n;
}

// --- The vectorised filter --------------------------------------------------
//
// Position i is a candidate when data[i] is the pattern's first byte and
// data[i + length - 1] its last: two unaligned loads, offset by length - 1,
// compared with the two bytes broadcast, give the candidates of a whole
// vector at once.  Each candidate's middle bytes are then compared in full,
// in order, so the first confirmed one is the leftmost occurrence.

#if defined(BONDSCOPE_X86_VECTORS)

// Positions [from, starts) one at a time: the few the vectors leave over.
std::size_t find_tail(const unsigned char* data, std::size_t from,
                      std::size_t starts, const unsigned char* pattern,
                      std::size_t length) {
  for (std::size_t i = from; i < starts; ++i) {
    if (data[i] == pattern[0] && data[i + length - 1] == pattern[length - 1] &&
        std::memcmp(data + i + 1, pattern + 1, length - 2) == 0) {
      return i;
    }
  }
  return SIZE_MAX;
}

// Confirms the candidates flagged in `mask` (bit b: position base + b),
// lowest first.
inline std::size_t confirm(std::uint64_t mask, const unsigned char* data,
                           std::size_t base, const unsigned char* pattern,
                           std::size_t length) {
  while (mask != 0) {
    const std::size_t i =
        base + static_cast<std::size_t>(std::countr_zero(mask));
    if (std::memcmp(data + i + 1, pattern + 1, length - 2) == 0) return i;
    mask &= mask - 1;
  }
  return SIZE_MAX;
}

std::size_t find_sse2(const unsigned char* data, std::size_t n,
                      const unsigned char* pattern, std::size_t length) {
  const std::size_t starts =
      n - length + 1;  // positions an occurrence may start at
  const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(pattern[length - 1]));
  const unsigned char* tail = data + length - 1;
  const auto candidates = [&](std::size_t i) {
    const __m128i f =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i l =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail + i));
    return _mm_and_si128(_mm_cmpeq_epi8(f, first), _mm_cmpeq_epi8(l, last));
  };
  std::size_t i = 0;
  // Two vectors a step; one test tells whether either holds a candidate.
  for (; i + 32 <= starts; i += 32) {
    const __m128i a = candidates(i);
    const __m128i b = candidates(i + 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) continue;
    const std::uint64_t mask =
        static_cast<std::uint32_t>(_mm_movemask_epi8(a)) |
        static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(b)))
            << 16;
    const std::size_t hit = confirm(mask, data, i, pattern, length);
    if (hit != SIZE_MAX) return hit;
  }
  const std::size_t hit = find_tail(data, i, starts, pattern, length);
  return hit != SIZE_MAX ? hit : n;
}

__attribute__((target("avx2"))) std::size_t find_avx2(
    const unsigned char* data, std::size_t n, const unsigned char* pattern,
    std::size_t length) {
  const std::size_t starts = n - length + 1;
  const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(pattern[length - 1]));
  const unsigned char* tail = data + length - 1;
  const auto candidates = [&](std::size_t i) __attribute__((target("avx2"))) {
    const __m256i f =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i l =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail + i));
    return _mm256_and_si256(_mm256_cmpeq_epi8(f, first),
                            _mm256_cmpeq_epi8(l, last));
  };
  std::size_t i = 0;
  for (; i + 64 <= starts; i += 64) {
    const __m256i a = candidates(i);
    const __m256i b = candidates(i + 32);
    if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) {
      continue;
    }
    const std::uint64_t mask =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
        static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(b)))
            << 32;
    const std::size_t hit = confirm(mask, data, i, pattern, length);
    if (hit != SIZE_MAX) return hit;
  }
  // What is left is shorter than two vectors: the SSE2 loop and the tail.
  const std::size_t rest = find_sse2(data + i, n - i, pattern, length);
  return rest != n - i ? i + rest : n;
}

#endif  // BONDSCOPE_X86_VECTORS

}  // namespace

namespace {

// How common a byte is in the files that hold saves (card images, disk
// images): the lower, the rarer.  Unused space is zeros or 0xFF; then comes
// ASCII text; Shift-JIS text has its first bytes 0x81 to 0x9F (hiragana:
// 0x82) everywhere, and small figures and flags are below 0x10.
int commonness(unsigned char b) {
  if (b == 0x00 || b == 0xFF) return 4;
  if ((b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t') return 3;
  if (b < 0x10 || (b >= 0x81 && b <= 0x9F)) return 2;
  return 1;
}

}  // namespace

std::size_t rarest_byte_index(std::span<const unsigned char> pattern) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    if (commonness(pattern[i]) < commonness(pattern[best])) best = i;
  }
  return best;
}

bool search_path_available(search_path path) {
  switch (path) {
    case search_path::portable:
      return true;
#if defined(BONDSCOPE_X86_VECTORS)
    case search_path::sse2:
      return true;
    case search_path::avx2:
      return __builtin_cpu_supports("avx2");
#else
    case search_path::sse2:
    case search_path::avx2:
      return false;
#endif
  }
  return false;
}

search_path fastest_search_path() {
  static const search_path fastest =
      search_path_available(search_path::avx2)   ? search_path::avx2
      : search_path_available(search_path::sse2) ? search_path::sse2
                                                 : search_path::portable;
  return fastest;
}

std::size_t find_signature(search_path path,
                           std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern) {
  const std::size_t n = data.size();
  const std::size_t length = pattern.size();
  if (length == 0 || length > n) return n;
  if (length == 1) return find_portable(data.data(), n, pattern.data(), 1);
  switch (path) {
#if defined(BONDSCOPE_X86_VECTORS)
    case search_path::avx2:
      return find_avx2(data.data(), n, pattern.data(), length);
    case search_path::sse2:
      return find_sse2(data.data(), n, pattern.data(), length);
#endif
    default:
      return find_portable(data.data(), n, pattern.data(), length);
  }
}

std::size_t find_signature(std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern) {
  return find_signature(fastest_search_path(), data, pattern);
}

}  // namespace bondscope
