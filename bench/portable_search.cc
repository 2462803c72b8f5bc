// The portable signature search, measured: the ways find_signature() can go
// where no vector filter of its own is built (every processor but x86),
// timed on the same inputs in memory, taking turns round by round.
//
//   portable_search [--mib N] [--rounds R] [--card FILE]
//
//   horspool  Horspool's algorithm, four chains stepped together (the
//             search the program used before this measurement)
//   memchr    the C library's memchr() for the signature's rarest byte (by
//             the rule rarest_byte_index() gives), each hit confirmed by
//             memcmp(): every C library vectorises memchr() for its
//             processor
//   program   what find_signature() does in this build with its vector
//             paths out of the way (search_path::portable)
//
// Both candidates are written out here, so the comparison can be rerun
// whatever the program keeps.  Each input is searched whole for every
// occurrence, 256 KiB at a time as the scan does; the figure is the median
// of R rounds in GiB/s of processor time.  The inputs:
//
//   random    uniform random bytes: the signature's rarest byte every 256
//             bytes, so memchr() returns often
//   zeros     the empty stretches of a disk image
//   sjis      Shift-JIS text (kana, digits, blanks, line ends), where the
//             signature's 0x82 and 0x65 abound and Horspool's steps are short
//   card      the bundled sample card, repeated: saves back to back
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "scan/find_signature.h"

namespace {

using bytes = std::vector<unsigned char>;

const unsigned char kSignature[] = {0x53, 0x43, 0x11, 0x01, 0x82,
                                    0x65, 0x82, 0x65, 0x82, 0x56};

// --- Horspool, four chains (as the program had it) --------------------------

constexpr int kChains = 4;
constexpr std::size_t kMinChainedSpan = 4096;

struct pattern_view {
  const unsigned char* bytes;
  std::size_t length;
  unsigned char last;
  const std::size_t* skip;
};

inline bool matches_at(const unsigned char* data, std::size_t end,
                       const pattern_view& p) {
  return std::memcmp(data + end + 1 - p.length, p.bytes, p.length - 1) == 0;
}

bool run_chain(const unsigned char* data, std::size_t* at, std::size_t limit,
               const pattern_view& p) {
  std::size_t end = *at;
  while (end < limit) {
    const unsigned char c = data[end];
    if (c == p.last && matches_at(data, end, p)) {
      *at = end;
      return true;
    }
    end += p.skip[c];
  }
  *at = end;
  return false;
}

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
  for (;;) {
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
        candidate |= c[k] == p.last;
      }
      if (candidate) {
        for (int k = 0; k < kChains; ++k) {
          if (c[k] != p.last || !matches_at(data, end[k], p)) continue;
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
      for (int k = 0; k < kChains; ++k) end[k] += p.skip[c[k]];
    }
  }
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
  if (length == 0 || length > n) return n;
  std::size_t skip[256];
  std::fill(std::begin(skip), std::end(skip), length);
  for (std::size_t j = 0; j + 1 < length; ++j)
    skip[pattern[j]] = length - 1 - j;
  const pattern_view view{pattern, length, pattern[length - 1], skip};
  std::size_t at = length - 1;
  const bool found = n - at < kChains * kMinChainedSpan
                         ? run_chain(data, &at, n, view)
                         : search_chained(data, &at, n, view);
  return found ? at + 1 - length : n;
}

// --- memchr() on the rarest byte, confirmed by memcmp() ---------------------

std::size_t find_memchr(const unsigned char* data, std::size_t n,
                        const unsigned char* pattern, std::size_t length) {
  if (length == 0 || length > n) return n;
  const std::size_t anchor = bondscope::rarest_byte_index({pattern, length});
  const unsigned char* from = data + anchor;
  const unsigned char* const to = data + (n - length + anchor + 1);
  while (from < to) {
    const auto* hit = static_cast<const unsigned char*>(std::memchr(
        from, pattern[anchor], static_cast<std::size_t>(to - from)));
    if (hit == nullptr) break;
    const unsigned char* start = hit - anchor;
    if (std::memcmp(start, pattern, length) == 0) {
      return static_cast<std::size_t>(start - data);
    }
    from = hit + 1;
  }
  return n;
}

std::size_t find_program(const unsigned char* data, std::size_t n,
                         const unsigned char* pattern, std::size_t length) {
  return bondscope::find_signature(bondscope::search_path::portable, {data, n},
                                   {pattern, length});
}

// --- Inputs and timing -------------------------------------------------------

using finder = std::size_t (*)(const unsigned char*, std::size_t,
                               const unsigned char*, std::size_t);

// Every occurrence, searched as the scan searches: the input a piece of
// 256 KiB (the program's read buffer) at a time, each piece with the
// signature's length - 1 bytes of the next, so that no occurrence is cut.
std::size_t count_all(finder find, const bytes& input) {
  constexpr std::size_t kPiece = std::size_t{256} * 1024;
  std::size_t count = 0;
  for (std::size_t base = 0; base < input.size(); base += kPiece) {
    const std::size_t end =
        std::min(input.size(), base + kPiece + sizeof kSignature - 1);
    std::size_t at = base;
    while (at < end) {
      const std::size_t hit =
          find(input.data() + at, end - at, kSignature, sizeof kSignature);
      if (hit == end - at) break;
      ++count;
      at += hit + 1;
    }
  }
  return count;
}

bytes random_bytes(std::size_t n) {
  bytes out(n);
  std::mt19937_64 rng(20261212);
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint64_t r = rng();
    std::memcpy(out.data() + i, &r, 8);
  }
  return out;
}

// Lines of kana (two-byte codes 0x82 0x9F to 0x82 0xF1), blanks and digits.
bytes sjis_text(std::size_t n) {
  bytes out;
  out.reserve(n);
  std::mt19937 rng(7);
  while (out.size() < n) {
    for (int i = 0; i < 6; ++i) {
      out.push_back(0x82);
      out.push_back(static_cast<unsigned char>(0x9F + rng() % 83));
    }
    for (const char c : std::string(" :   12,   8\n")) out.push_back(c);
  }
  out.resize(n);
  return out;
}

bytes tiled(const bytes& unit, std::size_t n) {
  bytes out;
  out.reserve(n);
  while (out.size() < n) {
    out.insert(out.end(), unit.begin(),
               unit.begin() + static_cast<std::ptrdiff_t>(
                                  std::min(unit.size(), n - out.size())));
  }
  return out;
}

// The processor time this thread spent, which other processes on a busy
// machine disturb far less than the time on the clock.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(finder find, const bytes& input, std::size_t* count) {
  const double start = thread_seconds();
  *count = count_all(find, input);
  return thread_seconds() - start;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 256;
  int rounds = 9;
  std::string card = "sample/card.mcr";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mib") {
      mib = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (option == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    } else if (option == "--card") {
      card = argv[i + 1];
    } else {
      std::fprintf(stderr,
                   "usage: portable_search [--mib N] [--rounds R] "
                   "[--card FILE]\n");
      return 2;
    }
  }
  std::ifstream in(card, std::ios::binary);
  const bytes card_bytes((std::istreambuf_iterator<char>(in)), {});
  if (card_bytes.empty()) {
    std::fprintf(stderr, "portable_search: cannot read %s\n", card.c_str());
    return 2;
  }

  const std::size_t n = mib << 20;
  struct input {
    const char* name;
    bytes data;
  };
  const input inputs[] = {{"random", random_bytes(n)},
                          {"zeros", bytes(n, 0)},
                          {"sjis", sjis_text(n)},
                          {"card", tiled(card_bytes, n)}};
  struct path {
    const char* name;
    finder find;
  };
  const path paths[] = {{"horspool", find_horspool},
                        {"memchr", find_memchr},
                        {"program", find_program}};
  constexpr std::size_t kPaths = std::size(paths);

  std::printf("%zu MiB per input, median of %d rounds, GiB/s\n", mib, rounds);
  std::printf("%-8s %10s %10s %10s %16s\n", "input", "horspool", "memchr",
              "program", "memchr/horspool");
  for (const input& in : inputs) {
    std::vector<double> times[kPaths];
    std::size_t counts[kPaths] = {};
    for (int r = 0; r < rounds; ++r) {
      // Each round starts with another path, so none always runs first.
      for (std::size_t k = 0; k < kPaths; ++k) {
        const std::size_t p = (k + static_cast<std::size_t>(r)) % kPaths;
        times[p].push_back(seconds(paths[p].find, in.data, &counts[p]));
      }
    }
    for (std::size_t p = 1; p < kPaths; ++p) {
      if (counts[p] != counts[0]) {
        std::fprintf(stderr, "%s: %s found %zu, %s %zu\n", in.name,
                     paths[p].name, counts[p], paths[0].name, counts[0]);
        return 1;
      }
    }
    const double gib = static_cast<double>(n) / (1 << 30);
    double rate[kPaths];
    for (std::size_t p = 0; p < kPaths; ++p) rate[p] = gib / median(times[p]);
    std::printf("%-8s %10.2f %10.2f %10.2f %16.2f\n", in.name, rate[0], rate[1],
                rate[2], rate[1] / rate[0]);
  }
  return 0;
}
