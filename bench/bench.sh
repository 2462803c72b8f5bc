#!/usr/bin/env bash
# Throughput and memory benchmark of the signature scan.
#
#   bench/bench.sh [--runs N] [--sizes "1 2 4"] [--keep] [--profile]
#                  [--only "scan dense card sparse compressed"]
#
# Builds the program as the Debian package ships it (and the fixture tool)
# if needed, generates its inputs in a temporary folder (removed afterwards
# unless --keep), and times bondscope side by side with reference tools on
# the same files, N runs each (default 9), the tools taking turns so that
# each meets the machine in the same moods, printing medians, ratios and
# bondscope's peak resident memory: the floor (bench/floor.c: the file mapped
# in the scan's windows and every byte read, nothing else), `cat FILE
# >/dev/null` (reading alone), ripgrep counting the signature as users run it
# (`rg -c -a`, which maps the file) and reading it (`rg -c -a --no-mmap`), and
# `grep -c -a -F`.  See
# bench/README.md for the targets and the last figures.  The inputs sit in the page cache during the runs, so the
# figures compare CPU cost, not disk speed.  The machine is shared and noisy:
# read the ratios, which come from the same run, rather than the seconds.
#
# Inputs:
#   random-NG   N GiB of random bytes holding no save (N from --sizes)
#   saves-1G    1 GiB of random bytes with 8 saves planted in it
#   dense-1G    131072 saves back to back (1 GiB), report to /dev/null
#   card        the bundled 128 KiB sample card, 200 runs of -ts in a loop
#               against the same loop running /bin/true (start-up cost), for
#               the program the .deb ships and for the release preset's
#               fully static one
#   sparse-8G   an 8 GiB sparse file with one save at each end (memory only)
# --profile adds an instruction-count breakdown of the dense case (on a
# 64 MiB slice) from valgrind's callgrind: search, decoding and output.
# --only runs the sections named (scan: the random and saves inputs and the
# floor's variants; dense; card; sparse; compressed), all by default.
set -euo pipefail

runs=9
sizes="1 2 4"
keep=0
profile=0
only="scan dense card sparse compressed"
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --profile) profile=1; shift ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--sizes \"1 2 4\"] [--keep] [--profile] [--only SECTIONS]" >&2; exit 2 ;;
  esac
done

# want SECTION: whether --only names it.
want() { [[ " $only " == *" $1 "* ]]; }

root=$(cd "$(dirname "$0")/.." && pwd)
# build_program FOLDER CMAKE-OPTIONS...: the program (and the fixture tool)
# built in build/FOLDER, again when a source is newer.
build_program() {
  local build=$root/build/$1
  shift
  if [[ ! -x $build/bondscope || ! -x $build/tests/fixture/bsfixture ]] ||
     [[ -n $(find "$root/src" "$root/tests/fixture" -newer "$build/bondscope" -name '*.cc' -o -newer "$build/bondscope" -name '*.h' | head -1) ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBONDSCOPE_BUILD_TESTS=ON "$@" >/dev/null
    cmake --build "$build" -j 2 --target bondscope bsfixture >/dev/null
  fi
}
# Linked as the package-deb preset links it (the C++ runtime linked in, the C
# library shared, hardened), and as the release preset does (fully static).
build_program bench -DBONDSCOPE_HARDEN=ON -DBONDSCOPE_LINK=runtime
build_program bench-static -DBONDSCOPE_HARDEN=ON -DBONDSCOPE_LINK=static
bondscope=$root/build/bench/bondscope
bondscope_static=$root/build/bench-static/bondscope
bsfixture=$root/build/bench/tests/fixture/bsfixture
# The floor: a plain C program, built beside the program.
floor=$root/build/bench/floor
if [[ ! -x $floor || $root/bench/floor.c -nt $floor ]]; then
  "${CC:-cc}" -O3 -Wall -o "$floor" "$root/bench/floor.c"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bondscope-bench.XXXXXX")
if ((keep)); then echo "inputs kept in $work"; else trap 'rm -rf "$work"' EXIT; fi

gib=$((1024 * 1024 * 1024))
sig=$(printf '\x53\x43\x11\x01\x82\x65\x82\x65\x82\x56')
export LC_ALL=C

# One save block, the unit the other inputs are made of.
"$bsfixture" "$work/one.sav" <<'RECIPE'
save
  title-text BENCH
  name 1 4A 6E 24
  name 2 40 8A 4C
  name 3 92 68
  name 5 5C 86
  char 0 level 50 hp 9999 mp 999 exp 4294967295 strength 99 speed 99 vitality 99 magic 99 spirit 99 luck 99
  talk 1 2 3 4
  battle 5 6 7 8
end
RECIPE

echo "generating inputs in $work ..."
for g in $sizes; do
  head -c $((g * gib)) /dev/urandom >"$work/random-${g}G"
done
# A handful of saves at scattered offsets in a copy of the first random file.
first=$(set -- $sizes; echo "$1")
head -c "$gib" "$work/random-${first}G" >"$work/saves-1G"
for i in 1 2 3 4 5 6 7 8; do
  dd if="$work/one.sav" of="$work/saves-1G" bs=1 seek=$((i * 127 * 1024 * 1024 + i * 13)) conv=notrunc status=none
done
# 2^17 blocks back to back, by doubling.
cp "$work/one.sav" "$work/dense-1G"
for _ in $(seq 17); do cat "$work/dense-1G" "$work/dense-1G" >"$work/d.tmp"; mv "$work/d.tmp" "$work/dense-1G"; done
# 8 GiB with holes: a save at the start, one at the end.
cp "$work/one.sav" "$work/sparse-8G"
truncate -s $((8 * gib - 8192)) "$work/sparse-8G"
cat "$work/one.sav" >>"$work/sparse-8G"

# Warm the page cache.
for f in "$work"/random-* "$work/saves-1G" "$work/dense-1G"; do cat "$f" >/dev/null; done

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ratio() { printf "%.2f" "$(echo "scale=4; $1 / $2" | bc -l)"; }

# The commands compared, by name.  Each writes what it prints where it costs
# nothing (counts to a file: writing to /dev/null, grep would stop at the
# first match).
rg_pattern='(?-u)\x53\x43\x11\x01\x82\x65\x82\x65\x82\x56'
have_rg=0
command -v rg >/dev/null 2>&1 && have_rg=1 || echo "ripgrep is not installed (Debian: ripgrep): its column stays empty"
run_tool() {
  local tool=$1
  shift
  case $tool in
    bondscope) "$bondscope" "$@" >/dev/null 2>&1 || true ;;
    # The floor as the scan maps (2 MiB windows, each advised and faulted
    # in with one call), and its variants: no advice, one whole mapping.
    floor) "$floor" "$@" >/dev/null ;;
    floor-none) "$floor" -m none "$@" >/dev/null ;;
    floor-whole) "$floor" -m whole "$@" >/dev/null ;;
    cat) cat "$@" >/dev/null ;;
    # Both end with status 1 when they count no match.
    rg) rg -c -a -e "$rg_pattern" "$@" >"$work/rg.out" 2>/dev/null || true ;;
    rg-read) rg -c -a --no-mmap -e "$rg_pattern" "$@" >"$work/rg.out" 2>/dev/null || true ;;
    grep) grep -c -a -F "$sig" "$@" >"$work/grep.out" || true ;;
    card) for _ in $(seq 200); do "$bondscope" -ts "$root/sample/card.mcr" >/dev/null; done ;;
    card-static) for _ in $(seq 200); do "$bondscope_static" -ts "$root/sample/card.mcr" >/dev/null; done ;;
    true) for _ in $(seq 200); do /bin/true >/dev/null; done ;;
  esac
  return 0
}

# interleaved N "TOOL ARG..." ...: runs the commands in turn, N rounds, so
# that every one of them meets the machine in the same moods, and prints the
# median wall time of each, one per line, in the order given.
interleaved() {
  local rounds=$1
  shift
  local i entry t0 t1
  for ((i = 0; i < $#; i++)); do : >"$work/times.$i"; done
  for _ in $(seq "$rounds"); do
    i=0
    for entry in "$@"; do
      # shellcheck disable=SC2086
      t0=$(date +%s.%N); run_tool $entry; t1=$(date +%s.%N)
      echo "$t1 - $t0" | bc -l >>"$work/times.$i"
      i=$((i + 1))
    done
  done
  for ((i = 0; i < $#; i++)); do median <"$work/times.$i"; done
}

# Peak resident memory of one run, in KiB.
peak_rss() { /usr/bin/time -f %M -o "$work/rss" "$bondscope" "$@" >/dev/null 2>&1 || true; cat "$work/rss"; }

if want scan; then
  # Columns: seconds (medians) of bondscope, the floor, cat, ripgrep as users
  # run it (mapped), ripgrep reading (--no-mmap) and grep; bondscope's time as
  # a ratio to the floor, to cat and to each ripgrep, and ripgrep's to the
  # floor; bondscope's peak resident memory.
  printf '\n%-11s %9s %7s %7s %7s %7s %7s %7s %6s %6s %7s %8s %8s\n' input bondscope floor cat rg rg-read grep \
    b/floor b/cat b/rg b/rg-rd rg/floor rss-KiB
  for f in $(for g in $sizes; do echo "random-${g}G"; done) saves-1G; do
    tools=("bondscope $work/$f" "floor $work/$f" "cat $work/$f" "grep $work/$f")
    ((have_rg)) && tools+=("rg $work/$f" "rg-read $work/$f")
    mapfile -t t < <(interleaved "$runs" "${tools[@]}")
    b=${t[0]} fl=${t[1]} c=${t[2]} g=${t[3]} r=${t[4]:-0} rr=${t[5]:-0}
    printf '%-11s %9.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.2f %6.2f %6s %7s %8s %8s\n' "$f" "$b" "$fl" "$c" "$r" "$rr" "$g" \
      "$(ratio "$b" "$fl")" "$(ratio "$b" "$c")" "$( ((have_rg)) && ratio "$b" "$r" || echo -)" \
      "$( ((have_rg)) && ratio "$b" "$rr" || echo -)" "$( ((have_rg)) && ratio "$r" "$fl" || echo -)" \
      "$(peak_rss "$work/$f")"
  done

  # The floor's variants on the first random file: what the kernel's work
  # costs with each way of mapping, against the program.
  echo
  f=random-${first}G
  mapfile -t t < <(interleaved "$runs" "floor $work/$f" "floor-none $work/$f" "floor-whole $work/$f" "bondscope $work/$f")
  printf 'floor on %s: windows advised %.3f s, windows unadvised %.3f s, whole file %.3f s; bondscope %.3f s (%.2f x the first)\n' \
    "$f" "${t[0]}" "${t[1]}" "${t[2]}" "${t[3]}" "$(ratio "${t[3]}" "${t[0]}")"

  echo
  echo "seconds per GiB (random inputs), against the first size, and as a ratio to cat:"
  runs_by_size=()
  for g in $sizes; do runs_by_size+=("bondscope $work/random-${g}G" "cat $work/random-${g}G"); done
  mapfile -t t < <(interleaved "$runs" "${runs_by_size[@]}")
  base=
  i=0
  for g in $sizes; do
    per=$(echo "${t[$i]} / $g" | bc -l)
    [[ -n $base ]] || base=$per
    printf '  %sG  %.3f s/GiB  (%+.0f %%)  %.2f x cat\n' "$g" "$per" "$(echo "($per / $base - 1) * 100" | bc -l)" "$(ratio "${t[$i]}" "${t[$((i + 1))]}")"
    i=$((i + 2))
  done
fi

if want dense; then
  echo
  mapfile -t t < <(interleaved "$runs" "cat $work/dense-1G" "bondscope $work/dense-1G" "bondscope -t $work/dense-1G" \
    "bondscope -s $work/dense-1G" "bondscope -ts $work/dense-1G")
  c=${t[0]}
  i=1
  for opts in none -t -s -ts; do
    printf 'dense-1G %-4s %8.3f s  (%5.2f x cat %.3f s)\n' "$opts" "${t[$i]}" "$(ratio "${t[$i]}" "$c")" "$c"
    i=$((i + 1))
  done
  echo "dense-1G -ts peak rss $(peak_rss -ts "$work/dense-1G") KiB"
fi

if want card; then
  # Start-up: 200 runs in one loop, against the same loop running /bin/true.
  echo
  mapfile -t t < <(interleaved "$runs" card card-static true)
  printf 'card -ts, 200 runs, as the .deb ships it %8.3f s  (%5.2f x /bin/true %.3f s)\n' "${t[0]}" "$(ratio "${t[0]}" "${t[2]}")" "${t[2]}"
  printf 'card -ts, 200 runs, fully static         %8.3f s  (%5.2f x /bin/true)\n' "${t[1]}" "$(ratio "${t[1]}" "${t[2]}")"
fi

if want sparse; then
  /usr/bin/time -f %M -o "$work/rss" "$bondscope" -ts "$work/sparse-8G" >/dev/null
  echo "sparse-8G -ts: peak rss $(cat "$work/rss") KiB, saves reported: $("$bondscope" "$work/sparse-8G" | grep -c '^$')"
fi

if ((profile)); then
  head -c $((64 * 1024 * 1024)) "$work/dense-1G" >"$work/dense-64M"
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$bondscope" -ts "$work/dense-64M" >/dev/null 2>&1
  echo
  echo "instruction share, dense -ts (callgrind, inclusive):"
  callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
    grep -E 'find_signature|next_block|decode_save_block|format_report|write_affection|write_title|write_status|fread|fwrite|main' | head -12
fi

# Compressed inputs (gzip against gzip -dc, a zip member of 1 GiB): a script
# of its own, which also runs alone.
if want compressed; then
  echo
  bash "$root/bench/compressed.sh" --runs "$runs"
fi
