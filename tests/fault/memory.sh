#!/usr/bin/env bash
# memory.sh BONDSCOPE BSFIXTURE
#
# Runs the program with less and less address space (ulimit -v) and checks
# that running out of memory is reported, never a crash: every run ends
# either with status 0 and the full report, or with status 1, exactly one
# line "NAME: Fatal error in malloc()" (or "NAME: FILE: Cannot allocate
# memory" when an open fails for lack of memory), the card untouched and
# what was written the report cut after a whole save.  Never a signal, never
# "terminate called ...".
#
# The source and destination names are long, so that copying them needs the
# heap.  Limits so low that the dynamic loader cannot even map the program's
# libraries end before main with the loader's own message (status 127);
# those runs say nothing about the program and are only counted.
#
# A coarse pass over 1 MiB to 16 MiB finds where runs start to reach main
# and where they all succeed; a fine pass then steps through that window
# 4 KiB at a time, to a destination and to standard output.  Then the same
# for a card large enough to be mapped (16 KiB steps).  Native Linux
# builds without sanitizers only (a sanitizer reserves terabytes of address
# space up front).
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
take_programs "$@"

enter_scratch memory
source_name=a-card-image-whose-name-is-longer-than-any-short-string-$(printf 'x%.0s' $(seq 100)).bin
dest_name=a-report-whose-name-is-longer-than-any-short-string-too.txt
make_card "$source_name"
cp "$source_name" card.copy

full_report "$source_name"

declare -A seen=()
failures=0
# try KIB SCENARIO: one run limited to KIB KiB of address space; SCENARIO is
# file (the report to a destination) or stdout.  Sets $outcome to loader,
# oom or full, and reports anything else.
try() {
  local kib=$1 scenario=$2 status out
  rm -f "$dest_name" stdout.txt
  case $scenario in
    file)
      (ulimit -v "$kib" && exec "$bondscope" -ts "$source_name" "$dest_name") \
        >stdout.txt 2>err.txt
      status=$?
      out=$dest_name
      ;;
    stdout)
      (ulimit -v "$kib" && exec "$bondscope" -ts "$source_name") \
        >stdout.txt 2>err.txt
      status=$?
      out=stdout.txt
      ;;
  esac
  runs=$((runs + 1))
  outcome=bad
  local problem=""
  if [ "$status" = 127 ] &&
    grep -qE 'error while loading shared libraries|cannot allocate TLS data structures' err.txt; then
    outcome=loader
  elif [ "$status" = 0 ]; then
    if [ -s err.txt ]; then
      problem="status 0 with a message"
    elif ! cmp -s "$out" full.txt; then
      problem="status 0 without the full report"
    else
      outcome=full
    fi
  elif [ "$status" = 1 ]; then
    if ! one_line err.txt; then
      problem="not exactly one line on standard error"
    elif ! grep -qxF -e "$bondscope: Fatal error in malloc()" \
      -e "$bondscope: $source_name: Cannot allocate memory" \
      -e "$bondscope: $dest_name: Cannot allocate memory" err.txt; then
      problem="not the out-of-memory message"
    elif ! is_save_prefix "$out" full.txt; then
      problem="what was written is not the report cut after a whole save"
    else
      outcome=oom
    fi
  else
    problem="neither 0 nor 1"
  fi
  if [ "$scenario" = file ] && [ -s stdout.txt ]; then
    problem="a run with a destination wrote to standard output"
    outcome=bad
  fi
  if ! cmp -s "$source_name" card.copy; then
    problem="the card was changed"
    outcome=bad
    cp card.copy "$source_name"
  fi
  if [ "$outcome" = bad ]; then
    failures=$((failures + 1))
    printf 'FAILED: %s, %d KiB: %s; status %s, standard error:\n' \
      "$scenario" "$kib" "${problem:-unexpected}" "$status"
    head -c 300 err.txt | sed 's/^/    /'
  fi
  seen[$outcome]=$((${seen[$outcome]:-0} + 1))
}

# limit_passes LABEL STEP: the coarse pass, then the fine one in steps of
# STEP KiB, on the card in use.
limit_passes() {
  local low high last_loader first_full kib scenario
  # Coarse: the last limit that stops in the loader and the first from which
  # every larger one succeeds bound the window worth stepping through.
  low=1024
  high=16384
  last_loader=$low
  first_full=""
  for ((kib = low; kib <= high; kib += 256)); do
    try "$kib" file
    case $outcome in
      loader) last_loader=$kib first_full="" ;;
      full) [ -n "$first_full" ] || first_full=$kib ;;
      *) first_full="" ;;
    esac
  done
  if [ -z "$first_full" ]; then
    echo "FAILED: $1: even $high KiB of address space is not enough for a full run"
    exit 1
  fi
  printf '%s: the loader fails up to %d KiB, every run succeeds from %d KiB\n' \
    "$1" "$last_loader" "$first_full"
  for scenario in file stdout; do
    for ((kib = last_loader; kib <= first_full; kib += $2)); do
      try "$kib" "$scenario"
    done
  done
}

started=$SECONDS
runs=0
# The card of about 800 KiB, which is read into a buffer.
limit_passes read 4
# One of about 14 MiB, which is mapped a window at a time: where a window
# cannot be mapped the source carries on with reads, which must fail as
# cleanly.
source_name=large-$source_name
make_card "$source_name" 20
cp "$source_name" card.copy
full_report "$source_name"
limit_passes mapped 16
printf '%d runs in %d s: %d stopped in the loader, %d ran out of memory, %d succeeded\n' \
  "$runs" "$((SECONDS - started))" "${seen[loader]:-0}" "${seen[oom]:-0}" \
  "${seen[full]:-0}"

if [ "$failures" != 0 ]; then
  echo "FAILED: $failures runs ended badly when memory ran out"
  exit 1
fi
if [ "${seen[oom]:-0}" = 0 ]; then
  echo "FAILED: no limit made an allocation fail after main started, so"
  echo "nothing was tested; widen the window or lengthen the names"
  exit 1
fi
echo "passed"
