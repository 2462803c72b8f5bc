#!/usr/bin/env bash
# shrink.sh BONDSCOPE BSFIXTURE
#
# Cuts a large source short from another process while the program scans
# it, and checks that the program never dies of it: a mapped file touched
# past its new end raises SIGBUS, which must end the scan where the file now
# ends, as reading does ("its end is where reading stops"): status 0,
# nothing on standard error, and the saves before the cut.
#
# The source: 128 MiB, a distinct save at every MiB, junk after each save
# and holes between (so making it afresh for every run costs little).
#
# Two kinds of runs:
#   pinned  strace holds the program just after it has mapped window K of
#           the file; meanwhile the file is cut at a chosen point inside that
#           window (between saves, inside a save, through a signature, on a
#           page edge inside a save).  The report must then be exactly the
#           report of the file as cut, and the trace must show the SIGBUS
#           that the program caught.
#   free    the program runs untraced and the file is cut at a random point
#           after a random delay within the time a whole scan takes.  The
#           report must be the full report cut after a whole save, possibly
#           followed by the report of the one save being read when the cut
#           came (its cut part read as zeros, as the tail of a block cut
#           short by the end is): whole saves only.
#
# Linux only; the pinned runs are skipped when strace cannot trace.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
take_programs "$@"

enter_scratch shrink
mib=$((1024 * 1024))
saves=128
first=5000 # offset of the first save; save i lies at first + i MiB

recipe() {
  local i
  echo "junk $first 7"
  for ((i = 0; i < saves; i++)); do
    echo save
    echo "  title-text Cut Ledger $i"
    echo "  name 3 6A 4C 86"
    echo "  char 3 level $((i % 99 + 1)) hp $((i * 37)) exp $((i * 4321))"
    echo "  char 8 level $((i % 50 + 1)) hp 7 mp $((i * 3))"
    echo "  talk $((i % 256)) $(((i * 7) % 256)) 3 4"
    echo "  battle 9 8 7 $((i % 100))"
    echo end
    echo "junk 4000 $i"
    [ "$i" -lt $((saves - 1)) ] && echo "hole $((mib - 8192 - 4000))"
  done
}
recipe >source.recipe
make_source() { "$bsfixture" "$1" source.recipe || exit 2; }
make_source source.bin
size=$(stat -c %s source.bin)
full_report source.bin
lines_per_save=$(($(wc -l <full.txt) / saves))
save_at() { echo $((first + $1 * mib)); }


started=$SECONDS

# --- pinned -----------------------------------------------------------------
# wait_for_window STRACE_PID OFFSET: waits (up to about 3 s) until the program
# strace runs has live.bin mapped from OFFSET or later.
wait_for_window() {
  local tries child offset
  for ((tries = 0; tries < 300; tries++)); do
    child=$(cat /proc/"$1"/task/*/children 2>/dev/null | awk '{print $1; exit}')
    if [ -n "$child" ]; then
      while read -r offset; do
        [ $((16#$offset)) -ge "$2" ] && return 0
      done < <(awk -v f="$scratch/live.bin" '$6 == f {print $3}' /proc/"$child"/maps 2>/dev/null)
    fi
    sleep 0.01
  done
  return 1
}
pinned=0
if command -v strace >/dev/null 2>&1 &&
  strace -qq -o /dev/null -e inject=getpid:delay_exit=1:when=1 true 2>/dev/null; then
  for window in 1 2 17 63; do
    # The window's second save: well inside the window whichever bytes the
    # scanner kept from the window before.
    at=$(save_at $((2 * (window - 1) + 1)))
    page_edge=$(((at + 8192) / 4096 * 4096))
    for cut in "between $((at + 8192 + 2000))" "inside-a-save $((at + 3000))" \
      "through-a-signature $((at + 4))" "page-edge-in-a-save $page_edge"; do
      set -- $cut
      what="pinned, window $window, cut $1 at $2"
      make_source cut.bin
      truncate -s "$2" cut.bin
      "$bondscope" -ts cut.bin >want.txt 2>/dev/null
      make_source live.bin
      # (LeakSanitizer, in a sanitizer build, cannot run under ptrace.)
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        strace -f -qq -o trace.txt -P "$scratch/live.bin" -e trace=mmap \
          -e inject=mmap:delay_exit=1000000:when="$window" \
          "$bondscope" -ts live.bin >out.txt 2>err.txt &
      pid=$!
      # Cut once the window is mapped (the program is held there for a
      # second): its mapping of the file shows in the program's memory map.
      # Each window starts up to a few KiB before the end of the one before
      # (on the page of the first byte the scanner keeps).
      if ! wait_for_window "$pid" $(((window - 1) * (2 * mib - 12 * 1024))); then
        what="$what (the window was never seen mapped)"
      fi
      truncate -s "$2" live.bin
      wait "$pid"
      status=$?
      pinned=$((pinned + 1))
      if [ "$status" != 0 ]; then
        fail "status $status"
      elif [ -s err.txt ]; then
        fail "a message on standard error"
      elif ! grep -q 'SIGBUS' trace.txt; then
        fail "no SIGBUS: the cut did not reach the mapping (was window $window mapped?)"
      elif ! cmp -s out.txt want.txt; then
        fail "the report is not that of the file as cut ($(wc -c <out.txt) bytes, $(wc -c <want.txt) wanted)"
      fi
    done
  done
else
  echo "pinned runs skipped: strace is missing or cannot trace and delay here"
fi

# --- free -------------------------------------------------------------------
# How long a whole scan takes here, to spread the cuts over it.
t0=$(date +%s%N)
"$bondscope" -ts source.bin >/dev/null
scan_ms=$((($(date +%s%N) - t0) / 1000000 + 1))
runs=${BONDSCOPE_SHRINK_RUNS:-40}
cut_short=0
with_cut_save=0
RANDOM=17
for ((run = 1; run <= runs; run++)); do
  cut=$(((RANDOM * 32768 + RANDOM) % size))
  delay_ms=$((RANDOM % (scan_ms + 2)))
  what="free run $run, cut at $cut after $delay_ms ms"
  make_source live.bin
  "$bondscope" -ts live.bin >out.txt 2>err.txt &
  pid=$!
  sleep "$(printf '0.%03d' "$delay_ms")"
  truncate -s "$cut" live.bin
  wait "$pid"
  status=$?
  if [ "$status" != 0 ]; then
    fail "status $status"
    continue
  elif [ -s err.txt ]; then
    fail "a message on standard error"
    continue
  fi
  cmp -s out.txt full.txt || cut_short=$((cut_short + 1))
  if is_save_prefix out.txt full.txt; then continue; fi
  # A whole-save prefix and one more whole save, read in part as zeros.
  lines=$(wc -l <out.txt)
  head -n $((lines - lines_per_save)) out.txt >prefix.txt
  tail -n "$lines_per_save" out.txt >last.txt
  if [ $((lines % lines_per_save)) = 0 ] && is_save_prefix prefix.txt full.txt &&
    [ -z "$(tail -n 1 last.txt)" ] && [ "$(grep -c '^$' last.txt)" = 1 ]; then
    with_cut_save=$((with_cut_save + 1))
  else
    fail "the report is not whole saves of the full report ($(wc -c <out.txt) bytes)"
  fi
done

printf '%d pinned runs, %d free runs (a scan takes about %d ms): %d ended early, %d of them with a save read in part\n' \
  "$pinned" "$runs" "$scan_ms" "$cut_short" "$with_cut_save"
printf 'in %d s\n' "$((SECONDS - started))"
if [ "$failures" != 0 ]; then
  echo "FAILED: $failures runs mishandled a source cut short"
  exit 1
fi
echo "passed"
