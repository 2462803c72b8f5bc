#!/usr/bin/env bash
# Speed and memory of reading compressed inputs.
#
#   bench/compressed.sh [--runs N] [--keep]
#
# bench.sh runs this as its last section; it also runs on its own.  It
# builds the program as bench.sh builds its static one (in
# build/bench-static, as the release preset links it) if needed, makes its inputs in a temporary folder (removed afterwards unless
# --keep) and prints:
#
#   saves-1G.gz  1 GiB of random bytes with 8 saves planted in it, gzipped:
#                bondscope against `gzip -dc FILE >/dev/null` (inflating
#                alone), N runs each in turn (default 5), medians and their
#                ratio (the target: at most 1.1), and bondscope's peak RSS
#   member-1G    a zip archive of one deflated member of 1 GiB (zeros with a
#                save at each end): bondscope's time and peak RSS (the
#                target: at most 4 MiB)
#
# The machine is shared and noisy: read the ratio, which comes from the same
# run, rather than the seconds.
set -euo pipefail

runs=5
keep=0
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--runs N] [--keep]" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench-static
if [[ ! -x $build/bondscope || ! -x $build/tests/fixture/bsfixture ]] ||
   [[ -n $(find "$root/src" "$root/tests/fixture" -newer "$build/bondscope" -name '*.cc' -o -newer "$build/bondscope" -name '*.h' | head -1) ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBONDSCOPE_BUILD_TESTS=ON -DBONDSCOPE_HARDEN=ON -DBONDSCOPE_LINK=static >/dev/null
  cmake --build "$build" -j 2 --target bondscope bsfixture >/dev/null
fi
bondscope=$build/bondscope
bsfixture=$build/tests/fixture/bsfixture

work=$(mktemp -d "${TMPDIR:-/tmp}/bondscope-bench-compressed.XXXXXX")
if ((keep)); then echo "inputs kept in $work"; else trap 'rm -rf "$work"' EXIT; fi
gib=$((1024 * 1024 * 1024))
export LC_ALL=C

save_recipe() {
  cat <<'RECIPE'
save
  title-text BENCH
  name 3 92 68
  talk 1 2 3 4
  battle 5 6 7 8
end
RECIPE
}

echo "generating compressed inputs in $work ..."
save_recipe | "$bsfixture" "$work/one.sav"
head -c "$gib" /dev/urandom >"$work/saves-1G"
for i in 1 2 3 4 5 6 7 8; do
  dd if="$work/one.sav" of="$work/saves-1G" bs=1 seek=$((i * 127 * 1024 * 1024 + i * 13)) conv=notrunc status=none
done
gzip -1 -c "$work/saves-1G" >"$work/saves-1G.gz"
rm "$work/saves-1G"
{
  echo "member big.mcr deflated"
  save_recipe
  echo "hole $((gib - 2 * 8192))"
  save_recipe
} | "$bsfixture" "$work/member-1G.zip"
cat "$work/saves-1G.gz" "$work/member-1G.zip" >/dev/null # into the page cache

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
peak_rss() { /usr/bin/time -f %M -o "$work/rss" "$bondscope" "$@" >/dev/null 2>&1 || true; cat "$work/rss"; }

: >"$work/t.bondscope"
: >"$work/t.gzip"
for _ in $(seq "$runs"); do
  seconds "$bondscope" "$work/saves-1G.gz" >>"$work/t.bondscope"
  seconds gzip -dc "$work/saves-1G.gz" >>"$work/t.gzip"
done
b=$(median <"$work/t.bondscope")
g=$(median <"$work/t.gzip")
echo
printf 'saves-1G.gz  bondscope %.3f s  gzip -dc %.3f s  %.3f x gzip -dc  peak rss %s KiB  saves %s\n' \
  "$b" "$g" "$(echo "scale=3; $b / $g" | bc -l)" "$(peak_rss "$work/saves-1G.gz")" \
  "$("$bondscope" "$work/saves-1G.gz" | grep -c '^$')"
t=$(seconds "$bondscope" "$work/member-1G.zip")
printf 'member-1G    bondscope %.3f s  peak rss %s KiB  saves %s  (archive %s bytes)\n' \
  "$t" "$(peak_rss "$work/member-1G.zip")" "$("$bondscope" "$work/member-1G.zip" | grep -c '^$')" \
  "$(stat -c %s "$work/member-1G.zip")"
