#!/usr/bin/env bash
# The portable signature search, measured: Horspool's algorithm against the
# C library's memchr() on the signature's rarest byte confirmed by memcmp(),
# and what the program's portable path does, on inputs held in memory
# (random bytes, zeros, Shift-JIS text, the sample card repeated).  See
# portable_search.cc for what each is.
#
#   bench/portable-search.sh [--mib N] [--rounds R]
#
# Built here with the build machine's C++ compiler as the release preset
# builds (-O3), no vector path of the program's own involved: on x86 this
# is the search every other processor runs.  The paths take turns round by
# round and the figures are medians (GiB/s); the machine may be shared and
# noisy, so read the ratio, which comes from the same run.  CXX picks the
# compiler (default c++).
set -euo pipefail

args=()
while (($#)); do
  case "$1" in
    --mib | --rounds)
      (($# >= 2)) || { echo "usage: $0 [--mib N] [--rounds R]" >&2; exit 2; }
      args+=("$1" "$2")
      shift 2
      ;;
    *) echo "usage: $0 [--mib N] [--rounds R]" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench-portable
mkdir -p "$out"
"${CXX:-c++}" -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Wpedantic -I "$root/src" \
  -o "$out/portable_search" "$root/bench/portable_search.cc" \
  "$root/src/scan/find_signature.cc"
echo "compiler: $("${CXX:-c++}" --version | head -n 1); processor: $(uname -m)"
"$out/portable_search" --card "$root/sample/card.mcr" ${args[@]+"${args[@]}"}
