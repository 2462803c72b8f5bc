#!/usr/bin/env bash
# release.sh [--out DIR] [--tag vVERSION]: builds every download of the checked-out commit
# and writes them, with their checksums and the release's notes, into DIR
# (default: dist/ at the project's root, emptied first):
#
#   bondscope-VERSION-windows-x86_64.zip
#   bondscope-VERSION-linux-{x86_64,aarch64,armhf}.tar.gz
#   bondscope_VERSION_{amd64,arm64,armhf}.deb
#   bondscope-VERSION.html     the web page: the very bytes every package
#                              carries (built once, handed to every package)
#   SHA256SUMS                 sha256sum's format, sorted by name, the files
#                              above and nothing else
#   release-notes.md           the version's section of CHANGELOG.md, which
#                              file to take and how to check it (English and
#                              Japanese; packaging/release-notes.md.in)
#
# The processors come from scripts/processors.tsv.  The files are the same
# bit for bit wherever and whenever they are built from the same commit:
# every time in them is the last commit's (SOURCE_DATE_EPOCH), the builds
# map their folders out (BONDSCOPE_REPRODUCIBLE, set by the package presets),
# and the archives list their files sorted, owned by root, with fixed
# permissions.  The builds run one after the other, in build/dist/, from
# scratch.
#
# Refuses, with one line and status 1, a tree with uncommitted changes (so
# the files are the commit's), a version without its section in
# CHANGELOG.md, and a --tag (the release workflow passes the tag it runs
# for) other than v and the version.  --uncommitted builds the tree as it stands anyway; the tests
# use it (tests/packages/check.sh), a release never does.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/processors.sh

usage() {
  echo "usage: $0 [--out DIR] [--tag vVERSION]" >&2
  exit 2
}
out=dist
tag=
uncommitted=false
while (($#)); do
  case $1 in
    --out | --tag)
      (($# >= 2)) || usage
      if [ "$1" = --out ]; then out=$2; else tag=$2; fi
      shift 2
      ;;
    --uncommitted)
      uncommitted=true
      shift
      ;;
    *) usage ;;
  esac
done

# The version: project() in CMakeLists.txt, its one home.
version=$(sed -n '/^project(/,/)/s/^ *VERSION \([0-9][0-9.]*\)$/\1/p' CMakeLists.txt)
[ -n "$version" ] || {
  echo "release: no VERSION in project() of CMakeLists.txt" >&2
  exit 1
}
if [ -n "$tag" ] && [ "$tag" != "v$version" ]; then
  echo "release: the tag $tag is not v$version, the version in CMakeLists.txt" >&2
  exit 1
fi
if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "release: not a git checkout with a commit; the release's time is the last commit's" >&2
  exit 1
fi
if ! $uncommitted && [ -n "$(git status --porcelain)" ]; then
  echo "release: the tree has uncommitted changes; commit them (or stash them) first" >&2
  exit 1
fi
if ! grep -q "^## $version (" CHANGELOG.md; then
  echo "release: CHANGELOG.md has no section for $version ('## $version (YYYY-MM-DD)')" >&2
  exit 1
fi

# The same settings whoever builds, wherever: the time of the last commit
# for every time stamp, UTC (zip stores local times), one locale, one umask.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
unset LANG LANGUAGE
umask 022
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# DIR is emptied: only when it is empty or holds an earlier release.
case $out in /*) ;; *) out=$caller/$out ;; esac
if [ -d "$out" ] && [ -n "$(ls -A "$out")" ] && [ ! -f "$out/SHA256SUMS" ]; then
  echo "release: $out holds files but no earlier release (no SHA256SUMS); choose another folder" >&2
  exit 1
fi
build=build/dist
rm -rf "$build" "$out"
mkdir -p "$build/logs" "$build/stage" "$out"
out=$(cd "$out" && pwd)
started=$(date +%s)

# step NAME COMMAND...: runs COMMAND with its output in the log NAME, which
# is shown when it fails.
step() {
  local name=$1
  shift
  if ! "$@" >>"$build/logs/$name.log" 2>&1; then
    tail -n 40 "$build/logs/$name.log" >&2
    echo "release: $name failed: $*; the whole log: $build/logs/$name.log" >&2
    exit 1
  fi
}

# pack_tar FOLDER OUT: FOLDER (under the stage) as a gzipped tarball.
pack_tar() {
  chmod -R u=rwX,go=rX "$build/stage/$1"
  tar -C "$build/stage" --sort=name --format=gnu \
    --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    -cf - "$1" | gzip -9n >"$2"
}

# pack_zip FOLDER OUT: FOLDER (under the stage) as a zip, its names sorted,
# every time the release's, no owners or extra times (-X).
pack_zip() {
  chmod -R u=rwX,go=rX "$build/stage/$1"
  find "$build/stage/$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$build/stage" && find "$1" | LC_ALL=C sort | zip -X -9 -q -@ "$2")
}

echo "release: bondscope $version, commit $(git rev-parse --short HEAD)," \
  "time $(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ), into $out"

# The page first, once: every package gets this file.
echo "release: the web page"
step web cmake --preset web -B "$build/web" -DBONDSCOPE_WEB_CHECKS=OFF \
  -DBONDSCOPE_REPRODUCIBLE=ON
step web cmake --build "$build/web" --target bondscope_page
page=$out/$(release_file_name page - - "$version")
cp "$build/web/bondscope.html" "$page"

while read -r kind preset system processor; do
  [ "$kind" = page ] && continue
  name=$(release_file_name "$kind" "$system" "$processor" "$version")
  echo "release: $name ($preset)"
  folder=$build/$preset
  step "$preset" cmake --preset "$preset" -B "$folder" \
    -DBONDSCOPE_PAGE_FILE="$page"
  step "$preset" cmake --build "$folder"
  case $kind in
    deb)
      step "$preset" sh -c 'cd "$1" && cpack -G DEB' - "$folder"
      cp "$folder/bondscope_${version}_$(processor_field "$system" "$processor" debian).deb" \
        "$out/$name"
      ;;
    tarball | zip)
      top=${name%.tar.gz}
      top=${top%.zip}
      step "$preset" cmake --install "$folder" --prefix "$build/stage/$top" --strip
      if [ "$kind" = zip ]; then
        pack_zip "$top" "$out/$name"
      else
        pack_tar "$top" "$out/$name"
      fi
      ;;
  esac
done < <(release_rows)

echo "release: SHA256SUMS, release-notes.md"
# Listed first, so that SHA256SUMS cannot list itself.
downloads=$(cd "$out" && LC_ALL=C ls)
(cd "$out" && sha256sum -- $downloads >SHA256SUMS)

# The notes: the version's section of CHANGELOG.md without its heading,
# then the downloads and how to check them.
{
  echo "bondscope $version"
  echo
  awk -v head="## $version (" '
    index($0, head) == 1 { on = 1; next }
    on && /^## / { exit }
    on' CHANGELOG.md | sed -e '/./,$!d'
  echo
  # The forge's repository, for the provenance check: the release workflow
  # runs with GITHUB_REPOSITORY set.
  sed -e "s/@VERSION@/$version/g" \
    -e "s|@REPOSITORY@|${GITHUB_REPOSITORY:-OWNER/bondscope}|g" \
    packaging/release-notes.md.in
} >"$out/release-notes.md"

echo "release: done in $(($(date +%s) - started)) s:"
(cd "$out" && ls -l)
