#include "scan/find_signature.h"

#include <algorithm>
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

// --- Horspool ---------------------------------------------------------------
//
// A single Horspool chain is latency-bound: every step waits for the table
// lookup of the byte the previous step landed on.  So a long stretch is cut
// into kChains adjacent parts, each searched by a plain chain of its own, and
// the chains are stepped together so that their lookups overlap.
constexpr int kChains = 4;
constexpr std::size_t kMinChainedSpan = 4096;

struct pattern_view {
  const unsigned char* bytes;
  std::size_t length;
  unsigned char last;
  const skip_table* skip;
};

// Called only when the window's last byte already equals the pattern's.
inline bool matches_at(const unsigned char* data, std::size_t end,
                       const pattern_view& p) {
  return std::memcmp(data + end + 1 - p.length, p.bytes, p.length - 1) == 0;
}

// One chain: examines the windows whose last byte lies at `*at`, `*at` +
// skip, ... while that index is below `limit`.  Returns true with `*at` on
// the last byte of the first match, or false with `*at` on the first window
// end at or past `limit`.
bool run_chain(const unsigned char* data, std::size_t* at, std::size_t limit,
               const pattern_view& p) {
  const skip_table& skip = *p.skip;
  std::size_t end = *at;
  while (end < limit) {
    const unsigned char c = data[end];
    if (c == p.last && matches_at(data, end, p)) {
      *at = end;
      return true;
    }
    end += skip[c];
  }
  *at = end;
  return false;
}

// Chain k starts exactly where chain k-1's part ends; a chain that steps past
// the end of its part skips only positions that the next chain examines, so
// together they see every window a single chain would, and the first chain
// that matches holds the leftmost occurrence.
bool search_chained(const unsigned char* data, std::size_t* at,
                    std::size_t limit, const pattern_view& p) {
  const std::size_t part = (limit - *at) / kChains;
  std::size_t bound[kChains + 1];
  std::size_t end[kChains];
  for (int k = 0; k < kChains; ++k) {
    bound[k] = *at + part * static_cast<std::size_t>(k);
    end[k] = bound[k];
  }
  bound[kChains] = limit;

  const skip_table& skip = *p.skip;
  const unsigned char last = p.last;
  for (;;) {
    // No step is longer than the pattern, so every chain can take `steps`
    // more steps before any of them can leave its part: the inner loop needs
    // no bounds checks.
    std::size_t steps = SIZE_MAX;
    bool inside = true;
    for (int k = 0; k < kChains; ++k) {
      inside &= end[k] < bound[k + 1];
      if (inside) {
        steps = std::min(steps, (bound[k + 1] - 1 - end[k]) / p.length + 1);
      }
    }
    if (!inside) break;
    for (; steps > 0; --steps) {
      unsigned char c[kChains];
      bool candidate = false;
      for (int k = 0; k < kChains; ++k) {
        c[k] = data[end[k]];
        candidate |= c[k] == last;
      }
      if (candidate) {
        // Chain k matching leaves only the chains before it able to hold an
        // earlier occurrence.
        for (int k = 0; k < kChains; ++k) {
          if (c[k] != last || !matches_at(data, end[k], p)) continue;
          for (int j = 0; j < k; ++j) {
            if (run_chain(data, &end[j], bound[j + 1], p)) {
              *at = end[j];
              return true;
            }
          }
          *at = end[k];
          return true;
        }
      }
      for (int k = 0; k < kChains; ++k) end[k] += skip[c[k]];
    }
  }
  // Some chain has left its part; finish each in order.
  for (int k = 0; k < kChains; ++k) {
    if (run_chain(data, &end[k], bound[k + 1], p)) {
      *at = end[k];
      return true;
    }
  }
  return false;
}

std::size_t find_horspool(const unsigned char* data, std::size_t n,
                          const unsigned char* pattern, std::size_t length) {
  const skip_table skip = build_skip_table({pattern, length});
  const pattern_view view{pattern, length, pattern[length - 1], &skip};
  std::size_t at = length - 1;  // the first window's last byte
  const bool found = n - at < kChains * kMinChainedSpan
                         ? run_chain(data, &at, n, view)
                         : search_chained(data, &at, n, view);
  return found ? at + 1 - length : n;
}

// --- The vectorised filter
// ----------------------------------------------------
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

skip_table build_skip_table(std::span<const unsigned char> pattern) {
  skip_table table;
  const std::size_t length = pattern.size();
  table.fill(length);
  for (std::size_t j = 0; j + 1 < length; ++j) {
    table[pattern[j]] = length - 1 - j;
  }
  return table;
}

bool search_path_available(search_path path) {
  switch (path) {
    case search_path::horspool:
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
                                                 : search_path::horspool;
  return fastest;
}

std::size_t find_signature(search_path path,
                           std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern) {
  const std::size_t n = data.size();
  const std::size_t length = pattern.size();
  if (length == 0 || length > n) return n;
  if (length == 1) {
    const void* hit = std::memchr(data.data(), pattern[0], n);
    return hit != nullptr
               ? static_cast<std::size_t>(
                     static_cast<const unsigned char*>(hit) - data.data())
               : n;
  }
  switch (path) {
#if defined(BONDSCOPE_X86_VECTORS)
    case search_path::avx2:
      return find_avx2(data.data(), n, pattern.data(), length);
    case search_path::sse2:
      return find_sse2(data.data(), n, pattern.data(), length);
#endif
    default:
      return find_horspool(data.data(), n, pattern.data(), length);
  }
}

std::size_t find_signature(std::span<const unsigned char> data,
                           std::span<const unsigned char> pattern) {
  return find_signature(fastest_search_path(), data, pattern);
}

}  // namespace bondscope
