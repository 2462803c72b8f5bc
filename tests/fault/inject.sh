#!/usr/bin/env bash
# inject.sh BONDSCOPE BSFIXTURE
#
# Fails the program's system calls one at a time, from outside, with
# strace's fault injection, and checks that no failure loses data or is
# misreported.  For every system call the program makes on its source and
# its report (found by tracing a clean run, so whatever the C library
# chooses to call is covered) and for N = 1, 2, ... until the call is no
# longer made that often, the Nth such call fails with EIO and every later
# one succeeds, so a write error is a transient one.  Each failure is tried
# in four runs:
#
#   file      bondscope -ts CARD OUT        the report to a new file
#   stdout    bondscope -ts CARD >OUT       the report to standard output
#   same      bondscope -ts CARD CARD       the destination is the source
#   same-out  bondscope -ts CARD 1<>CARD    standard output is the source
#
# and after each the checks are:
#   - the card is byte for byte what it was;
#   - the run ends either with status 0, nothing on standard error and the
#     full report (a failure the C library absorbs or that loses nothing,
#     such as closing the source), or with status 1 and exactly one line on
#     standard error that names the failing call's error, "Input/output
#     error";
#   - what was written is the full report cut after a whole save (nothing
#     at all included): no save is written in part and nothing follows a
#     failed write;
#   - the "same" runs never succeed: when the program cannot tell the two
#     files apart it must refuse rather than go on.
#
# All of it runs four times: on a card of about 800 KiB, which is mapped;
# on the same card with every mmap of it failing, so that it is read into a
# buffer instead; on 120 saves back to back, whose report is written in
# several pieces; and on a card of about 14 MiB, which is mapped a window at
# a time.  Then, on the large card, window N fails to map and the first read
# after it fails too: the read path's message, whole saves written.
#
# strace's -P keeps the injection and its counting to calls on the card and
# the report files, so the dynamic loader's calls before main are never
# failed.  Linux only; skipped when strace is missing or cannot trace.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
take_programs "$@"

command -v strace >/dev/null 2>&1 || skip "strace is not installed (Debian package: strace)"
enter_scratch inject
if ! strace -qq -o /dev/null -e inject=getpid:error=EIO:when=1 true 2>strace.probe; then
  skip "strace cannot trace or inject here (ptrace not permitted?): $(head -n 1 strace.probe)"
fi
out=$scratch/out.txt

# use_card FILE [SCALE]: makes the card the runs read (make_card) and its
# full report.
use_card() {
  card=$1
  make_card "$card" "${2:-1}"
  use_made_card 8
}

# use_made_card SAVES: the card in $card is the one the runs read; its full
# report must hold SAVES saves.
use_made_card() {
  cp "$card" card.copy
  full_report "$card"
  if [ "${#save_ends[@]}" != $(($1 + 1)) ]; then
    echo "FAILED: the clean report holds $((${#save_ends[@]} - 1)) saves, not $1"
    exit 1
  fi
}

# run SCENARIO [STRACE OPTIONS...]: one run of SCENARIO under strace with the
# given options; leaves the program's status in $status, its standard error
# in err.txt, the report it wrote in $out and the trace in trace.txt.
run() {
  local scenario=$1
  shift
  local trace=(strace -f -qq -o trace.txt -P "$card" -P "$out" "${always[@]}" "$@" --)
  rm -f "$out"
  case $scenario in
    file) "${trace[@]}" "$bondscope" -ts "$card" "$out" >stdout.txt 2>err.txt ;;
    stdout) "${trace[@]}" "$bondscope" -ts "$card" >"$out" 2>err.txt ;;
    same) "${trace[@]}" "$bondscope" -ts "$card" "$card" >stdout.txt 2>err.txt ;;
    same-out) "${trace[@]}" "$bondscope" -ts "$card" 1<>"$card" 2>err.txt ;;
  esac
  status=$?
}


# check SCENARIO: the checks above for the run just made.
check() {
  local scenario=$1
  if ! cmp -s "$card" card.copy; then
    fail "the card was changed"
    cp card.copy "$card"
  fi
  case $scenario in
    same | same-out)
      if [ "$status" != 1 ]; then
        fail "a run whose destination is the source did not end with status 1"
      elif ! one_line err.txt; then
        fail "not exactly one line on standard error"
      elif [[ $(<err.txt) != "$bondscope: Destination is the same file as the source" &&
        $(<err.txt) != "$bondscope: "*": Input/output error" ]]; then
        fail "neither the refusal nor the injected error's text"
      fi
      return
      ;;
  esac
  if [ "$scenario" = file ] && [ -s stdout.txt ]; then
    fail "a run with a destination wrote to standard output"
  fi
  case $status in
    0)
      if [ -s err.txt ]; then
        fail "status 0 with a message"
      elif ! cmp -s "$out" full.txt; then
        fail "status 0 without the full report"
      fi
      ;;
    1)
      if ! one_line err.txt; then
        fail "not exactly one line on standard error"
      elif [[ $(<err.txt) != "$bondscope: "*": Input/output error" ]]; then
        fail "the message does not end with the injected error's text"
      elif ! is_save_prefix "$out" full.txt; then
        fail "what was written ($(wc -c <"$out" 2>/dev/null || echo 0) bytes) is not the report cut after a whole save"
      fi
      ;;
    *)
      fail "status $status"
      ;;
  esac
}

# inject_each_call LABEL NEEDED...: every scenario on the card in use, every
# call failing in turn; a clean "file" run must make each NEEDED call.
inject_each_call() {
  local label=$1 scenario needed calls
  shift
  for scenario in file stdout same same-out; do
    # The system calls this scenario makes on the card and the report, from a
    # clean traced run.
    what="$scenario, no injection"
    run "$scenario"
    check "$scenario"
    mapfile -t calls < <(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' trace.txt | sort -u)
    cp trace.txt clean-trace.txt
    if [ "$scenario" = file ]; then
      for needed in "$@"; do
        if ! printf '%s\n' "${calls[@]}" | grep -qx "$needed"; then
          echo "FAILED: the clean run made no $needed call on the card or report:"
          cat trace.txt
          exit 1
        fi
      done
    fi
    fail_calls_in_turn "$scenario" "$scenario"
    printf '%-6s %-8s %s\n' "$label" "$scenario:" "${summary[*]}"
  done
}

started=$SECONDS
total_runs=0
# Injections made in every run besides the one under test: none, or every
# mmap of the card failing, so that the source reads it instead.
always=()
# The card of about 800 KiB, mapped whole.
use_card "$scratch/card.bin"
inject_each_call mapped openat mmap write
# The same card read: a failed mmap must carry on with reads and lose
# nothing, and every call of the reads may fail in turn.
always=(-e inject=mmap:error=ENODEV)
inject_each_call read openat pread64 write
always=()
# 120 saves back to back: a report of about 150 KiB, written in several
# batches, so that writes fail between batches too.
card=$scratch/dense-card.bin
for i in $(seq 120); do
  printf 'save\n  title-text Dense %d\n  char 1 level %d hp %d\n  talk %d 1 2 3\nend\n' \
    "$i" "$((i % 99 + 1))" "$((i * 7))" "$((i % 256))"
done | "$bsfixture" "$card" || exit 2
use_made_card 120
inject_each_call dense openat mmap write
# One of about 14 MiB, mapped a window at a time.
use_card "$scratch/large-card.bin" 20
inject_each_call large openat mmap write

# And when the reads that take over fail too: the read path's message, whole
# saves written.  Window N fails to map, then the first read fails.
n=1
while :; do
  what="large, mmap number $n failing, then the first read"
  run file -e inject=mmap:error=ENOMEM:when=$n -e inject=pread64:error=EIO:when=1
  total_runs=$((total_runs + 1))
  grep -qE '^[0-9]+ +mmap\(.*\(INJECTED\)' trace.txt || break
  if [ "$status" != 1 ] || [[ $(<err.txt) != "$bondscope: Fatal error in fread(): Input/output error" ]]; then
    fail "not the read path's message for a failed read"
  else
    check file
  fi
  n=$((n + 1))
done
if [ "$n" -lt 3 ]; then
  echo "FAILED: the large card took $((n - 1)) mmap calls; it is meant to take several windows"
  exit 1
fi
printf 'large    mmap then read failing: %d runs\n' "$((n - 1))"
printf '%d runs in %d s\n' "$total_runs" "$((SECONDS - started))"

if [ "$failures" != 0 ]; then
  echo "FAILED: $failures injected failures were mishandled"
  exit 1
fi
echo "passed"
