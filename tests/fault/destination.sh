#!/usr/bin/env bash
# destination.sh BONDSCOPE BSFIXTURE
#
# An existing destination is searched for saves before it is emptied, and
# one that cannot be read through is kept rather than emptied.  This fails,
# from outside and one at a time (strace's fault injection), every system
# call the program makes on an existing destination, for N = 1, 2, ...
# until the call is no longer made that often, in `bondscope -ts CARD DEST`
# with two destinations:
#
#   earlier   about 5 MiB without a save (an earlier report, say): replaced
#             by the report when nothing fails
#   held      a save after about 4.5 MiB of other bytes: always refused
#
# each read both mapped (a window at a time) and with every mmap of it
# failing, so that it is read into a buffer.  After each run:
#   - the card is byte for byte what it was, and standard output is empty;
#   - status 0 only for `earlier`, with nothing on standard error and the
#     full report in DEST;
#   - otherwise status 1 with one line on standard error: "Destination holds
#     saves" (for `held`) or the injected error's text;
#   - a failed read of the destination (read, pread64) ends the run with the
#     read's message, and DEST keeps every byte;
#   - DEST either keeps every byte, or (for `earlier`, once the check has
#     passed and the file was emptied) holds the report cut after a whole
#     save.
#
# Linux only; skipped when strace is missing or cannot trace.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
take_programs "$@"

command -v strace >/dev/null 2>&1 || skip "strace is not installed (Debian package: strace)"
enter_scratch destination
if ! strace -qq -o /dev/null -e inject=getpid:error=EIO:when=1 true 2>strace.probe; then
  skip "strace cannot trace or inject here (ptrace not permitted?): $(head -n 1 strace.probe)"
fi

make_card card.bin
cp card.bin card.copy
full_report card.bin
echo "junk 5000000 7" | "$bsfixture" earlier.orig || exit 2
printf 'junk 4500001 8\nsave\n  talk 1 2 3 4\nend\n' | "$bsfixture" held.orig || exit 2
dest=$scratch/dest

# run KIND [STRACE OPTIONS...]: one run with a fresh copy of KIND.orig as the
# destination; leaves the status in $status, the streams in stdout.txt and
# err.txt, and the trace in trace.txt.
run() {
  cp "$1.orig" "$dest"
  shift
  strace -f -qq -o trace.txt -P "$dest" "${always[@]}" "$@" -- \
    "$bondscope" -ts card.bin "$dest" >stdout.txt 2>err.txt
  status=$?
}


# check KIND CALL: the checks above for the run just made, in which CALL
# (or nothing, when empty) was failed.
check() {
  local kind=$1 call=$2 kept=no
  cmp -s "$dest" "$kind.orig" && kept=yes
  if ! cmp -s card.bin card.copy; then
    fail "the card was changed"
    cp card.copy card.bin
  fi
  [ -s stdout.txt ] && fail "something was written on standard output"
  case $status in
    0)
      if [ "$kind" = held ]; then
        fail "a destination holding a save was replaced"
      elif [ -s err.txt ]; then
        fail "status 0 with a message"
      elif ! cmp -s "$dest" full.txt; then
        fail "status 0 without the full report"
      fi
      return
      ;;
    1) ;;
    *)
      fail "status $status"
      return
      ;;
  esac
  if ! one_line err.txt; then
    fail "not exactly one line on standard error"
  elif [[ $(<err.txt) != "$bondscope: "*": Input/output error" &&
    ($kind != held || $(<err.txt) != "$bondscope: Destination holds saves") ]]; then
    fail "neither the refusal nor the injected error's text"
  fi
  case $call in
    read | pread64)
      [ "$kept" = yes ] || fail "the destination was changed after a failed read"
      [[ $(<err.txt) == "$bondscope: Fatal error in fread(): Input/output error" ]] ||
        fail "not the read's message"
      ;;
  esac
  if [ "$kept" = no ]; then
    if [ "$kind" = held ]; then
      fail "a destination holding a save was changed"
    elif ! is_save_prefix "$dest" full.txt; then
      fail "the destination is neither kept nor the report cut after a whole save"
    fi
  fi
}

# inject_each_call LABEL KIND NEEDED...: every call on the destination
# failing in turn; the clean run must make each NEEDED call.
inject_each_call() {
  local label=$1 kind=$2 needed calls
  shift 2
  what="$label $kind, no injection"
  run "$kind"
  check "$kind" ""
  cp trace.txt clean-trace.txt
  mapfile -t calls < <(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' trace.txt | sort -u)
  for needed in "$@"; do
    if ! printf '%s\n' "${calls[@]}" | grep -qx "$needed"; then
      echo "FAILED: $label $kind: the clean run made no $needed call on the destination:"
      cat trace.txt
      exit 1
    fi
  done
  fail_calls_in_turn "$label $kind" "$kind"
  printf '%-6s %-8s %s\n' "$label" "$kind:" "${summary[*]}"
}

started=$SECONDS
total_runs=0
for kind in earlier held; do
  always=()
  inject_each_call mapped "$kind" openat mmap
  always=(-e inject=mmap:error=ENODEV)
  inject_each_call read "$kind" openat pread64
done
printf '%d runs in %d s\n' "$total_runs" "$((SECONDS - started))"

if [ "$failures" != 0 ]; then
  echo "FAILED: $failures injected failures were mishandled"
  exit 1
fi
echo "passed"
