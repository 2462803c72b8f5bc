#!/usr/bin/env bash
# reproducible.sh [DIST]: proves that a release is built bit for bit the
# same: builds the release of the last commit (scripts/release.sh) in a
# fresh clone under another folder's name, another time zone, locale and
# umask, at another time of day, and compares its SHA256SUMS and
# release-notes.md with those of DIST (a release built already, as the
# release workflow does), or, with no DIST, with a first build of its own in
# a clone of its own under the usual settings.  When files differ, diffoscope
# (Debian: diffoscope-minimal) says how, in build/reproducible/.
#
# Two whole release builds take long (see CONTRIBUTING.md, "Releases"), so
# the test command keeps a quicker check (a second .deb, in
# tests/packages/check.sh) and the release workflow runs this.  Uncommitted
# changes are not built: the clones hold the last commit.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
(($# <= 1)) || {
  echo "usage: $0 [DIST]" >&2
  exit 2
}
dist=
if (($# == 1)); then
  dist=$(cd "$1" && pwd)
  [ -f "$dist/SHA256SUMS" ] || {
    echo "reproducible: $1 holds no release (no SHA256SUMS)" >&2
    exit 2
  }
fi
report=$root/build/reproducible
rm -rf "$report"
mkdir -p "$report"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bondscope-reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
commit=$(git rev-parse HEAD)

# build NAME FOLDER ENV...: clones the last commit into FOLDER and builds its
# release there under the settings ENV (TZ=..., LANG=..., UMASK=...),
# leaving it in FOLDER/dist.
build() {
  local name=$1 folder=$2 started
  shift 2
  git clone -q --no-hardlinks "$root" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  started=$(date +%s)
  echo "reproducible: $name build in $folder ($*)"
  (
    cd "$folder"
    for setting in "$@"; do
      case $setting in
        UMASK=*) umask "${setting#UMASK=}" ;;
        *) export "${setting?}" ;;
      esac
    done
    bash scripts/release.sh --out dist
  ) >"$report/$name.log" 2>&1 || {
    tail -n 40 "$report/$name.log" >&2
    echo "reproducible: the $name build failed; its log: $report/$name.log" >&2
    exit 1
  }
  echo "reproducible: $name build took $(($(date +%s) - started)) s"
}

if [ -z "$dist" ]; then
  build first "$scratch/a/bondscope" TZ=UTC LANG=C.UTF-8 UMASK=022
  dist=$scratch/a/bondscope/dist
fi
# Another folder, of another length and depth (no blank in it: the page's
# build cannot take one yet); a time zone far from UTC, with half hours;
# another language; a umask that keeps everything private.
build second "$scratch/elsewhere/a-longer-path/src" \
  TZ=Asia/Kolkata LANG=ja_JP.UTF-8 LC_ALL=de_DE.UTF-8 UMASK=077
again=$scratch/elsewhere/a-longer-path/src/dist

if cmp -s "$dist/SHA256SUMS" "$again/SHA256SUMS" &&
  cmp -s "$dist/release-notes.md" "$again/release-notes.md"; then
  echo "reproducible: ok: both builds gave the same files:"
  cat "$dist/SHA256SUMS"
  exit 0
fi
echo "reproducible: FAIL: the two builds differ" >&2
diff "$dist/SHA256SUMS" "$again/SHA256SUMS" >&2 || true
for file in $(cd "$dist" && ls); do
  cmp -s "$dist/$file" "$again/$file" && continue
  if command -v diffoscope >/dev/null; then
    diffoscope --text "$report/$file.diffoscope.txt" \
      "$dist/$file" "$again/$file" >/dev/null 2>&1 || true
    echo "reproducible: $file differs; diffoscope's report" \
      "($report/$file.diffoscope.txt) begins:" >&2
    head -n 60 "$report/$file.diffoscope.txt" >&2
  else
    echo "reproducible: $file differs (no diffoscope to say how;" \
      "Debian: diffoscope-minimal)" >&2
  fi
done
exit 1
