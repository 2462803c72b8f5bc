# Shared by the fault tests: scratch folder, fixture, and the checks that
# what a failed run left behind is something a user can trust.
#
# Sourced by a test script, which then calls take_programs "$@".

# skip REASON: this machine cannot run the test.  CTest reports status 77 as
# skipped, with the reason in the test's output.
skip() {
  printf 'skipped: %s\n' "$*"
  exit 77
}

# fail REASON: reports a mishandled run: the case ($what), the run's status
# ($status) and, for the first ten, its standard error (err.txt) and the
# call strace failed in it (trace.txt, where there is one).  The script
# ends with status 1 when $failures is not 0.
failures=0
fail() {
  failures=$((failures + 1))
  printf 'FAILED: %s: %s\n' "$what" "$1"
  if [ "$failures" -le 10 ]; then
    printf '  status %s; standard error:\n' "$status"
    head -c 2000 err.txt | sed 's/^/    /'
    if [ -f trace.txt ]; then
      grep -F '(INJECTED)' trace.txt | head -n 1 | sed 's/^/  injected: /'
    fi
  fi
  return 0
}

# fail_calls_in_turn LABEL CASE: after a clean run of CASE, whose trace
# (strace -P on the file under test) is in clean-trace.txt, fails each call
# it made there, by name, the 1st, 2nd, ... time in turn with EIO: `run CASE
# -e inject=...`, then `check CASE CALL`, until a run no longer makes that
# many.  Calls that fail in every run already (`always`) are passed over.
# Counts the runs in total_runs and leaves "CALL xN" per call in `summary`.
fail_calls_in_turn() {
  local label=$1 case=$2 call n limit calls
  mapfile -t calls < <(sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' clean-trace.txt | sort -u)
  summary=()
  for call in "${calls[@]}"; do
    [[ " ${always[*]} " == *" inject=$call:"* ]] && continue
    # Enough for every call the clean run made and a few retries; a loop
    # that goes on past it is a program that retries for ever.
    limit=$(($(grep -cE "^[0-9]+ +$call\(" clean-trace.txt) * 2 + 10))
    n=1
    while :; do
      what="$label, $call number $n failing with EIO"
      run "$case" -e inject="$call:error=EIO:when=$n"
      total_runs=$((total_runs + 1))
      grep -qE "^[0-9]+ +$call\(.*\(INJECTED\)" trace.txt || break
      check "$case" "$call"
      if [ "$n" -ge "$limit" ]; then
        fail "still making $call calls after $limit failures"
        break
      fi
      n=$((n + 1))
    done
    summary+=("$call x$((n - 1))")
  done
}

absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$PWD" "$1" ;;
  esac
}

# take_programs BONDSCOPE BSFIXTURE: the script's two arguments, the
# programs under test, as absolute paths in `bondscope` and `bsfixture`.
take_programs() {
  if [ $# -ne 2 ]; then
    echo "usage: ${0##*/} BONDSCOPE BSFIXTURE" >&2
    exit 2
  fi
  bondscope=$(absolute "$1")
  bsfixture=$(absolute "$2")
}

# Makes a fresh scratch folder (under BONDSCOPE_FAULT_SCRATCH, else TMPDIR,
# else /tmp), removed on exit unless BONDSCOPE_KEEP_SCRATCH=1, and changes
# into it.  Its path is physical (no symlinks), as strace -P wants it.
enter_scratch() {
  local base=${BONDSCOPE_FAULT_SCRATCH:-${TMPDIR:-/tmp}}
  mkdir -p "$base" || exit 2
  scratch=$(mktemp -d "$base/bondscope-fault.$1.XXXXXX") || exit 2
  trap leave_scratch EXIT
  cd "$scratch" && scratch=$(pwd -P) || exit 2
}

leave_scratch() {
  if [ "${BONDSCOPE_KEEP_SCRATCH:-}" = 1 ]; then
    echo "scratch folder kept: $scratch" >&2
  else
    rm -rf "$scratch"
  fi
}

# make_card FILE [SCALE]: eight saves with titles and party figures, junk
# between them and a last save cut short by the end of the file.  Its full
# -ts report is about 8 KiB, more than one buffer of a C stream, and the
# file, about 800 KiB, takes several reads of any sensible size, so reads
# fail between the writes of saves too.  SCALE (default 1) multiplies the
# junk: 20 makes a card of about 14 MiB, which is mapped rather than read.
make_card() {
  local i scale=${2:-1}
  for i in 1 2 3 4 5 6 7 8; do
    echo save
    echo "  title-text Tide Ledger $i"
    echo "  name 3 6A 4C 86"
    echo "  name 2 62 80 0C"
    echo "  char 3 level $i hp $((i * 111)) exp $((i * 4321))"
    echo "  talk $i $((i + 1)) $((i + 2)) $((i + 3))"
    echo "  battle 9 8 7 $i"
    [ "$i" = 8 ] && echo "  cut 5000"
    echo end
    echo "junk $((i * 19937 * scale)) $i"
  done | "$bsfixture" "$1" || exit 2
}

# read_report_ends FULL: sets save_ends to the lengths of the report's
# prefixes that end at a save's end: 0, and the offset just past each empty
# line (every save's report ends with one, and no other line is empty).
read_report_ends() {
  local offset
  save_ends=(0)
  while IFS=: read -r offset _; do
    save_ends+=($((offset + 1)))
  done < <(LC_ALL=C grep -abn '^$' "$1" | cut -d: -f2)
}

# full_report SOURCE: the report of a clean run of $bondscope -ts SOURCE in
# full.txt and its save ends in save_ends (read_report_ends); a run that is
# not clean fails the test.
full_report() {
  "$bondscope" -ts "$1" >full.txt 2>full.err
  if [ $? != 0 ] || [ -s full.err ]; then
    echo "FAILED: the clean run did not succeed:"
    cat full.err
    exit 1
  fi
  read_report_ends full.txt
}

# is_save_prefix FILE FULL: FILE (a missing file counts as empty) is FULL
# cut after a whole number of saves.
is_save_prefix() {
  local size=0 end
  [ -f "$1" ] && size=$(wc -c <"$1")
  for end in "${save_ends[@]}"; do
    if [ "$size" = "$end" ]; then
      [ "$size" = 0 ] && return 0
      cmp -s -n "$size" "$1" "$2"
      return
    fi
  done
  return 1
}

# one_line FILE: FILE holds exactly one line, ending in a line feed.
one_line() {
  [ "$(wc -l <"$1")" = 1 ] && [ -z "$(tail -c 1 "$1" | tr -d '\n')" ]
}
