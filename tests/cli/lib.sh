# Helpers for end-to-end cases.  run_case.sh sources this file before each
# case's cmd, so a case uses these without defining them; a helper that more
# than one case needs belongs here, not in a cmd.

# label NAME: a heading on both streams, so the expected standard output and
# standard error read side by side, row by row.
label() {
  printf '== %s\n' "$1"
  printf '== %s\n' "$1" >&2
}

# row NAME COMMAND...: one row of a table of runs: the label, what COMMAND
# prints, then its exit status on standard output.
row() {
  label "$1"
  shift
  "$@"
  echo "exit $?"
}

# row_vs REFERENCE NAME COMMAND...: a row whose standard output is compared
# with the file REFERENCE rather than shown: "$vs_same, exit N" when it is
# the same, else "$vs_differs, exit N:" and the output.  The case sets
# vs_same and vs_differs once, for all its rows.
row_vs() {
  local reference=$1
  label "$2"
  shift 2
  "$@" >got.txt
  local status=$?
  if cmp -s "$reference" got.txt; then
    echo "$vs_same, exit $status"
  else
    echo "$vs_differs, exit $status:"
    cat got.txt
  fi
}

# as NAME ARGUMENT...: runs bondscope with argument 0 set to NAME.
as() {
  local name=$1
  shift
  (exec -a "$name" bondscope "$@")
}
