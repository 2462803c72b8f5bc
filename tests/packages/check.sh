#!/usr/bin/env bash
# check.sh: builds the release as players download it (scripts/release.sh,
# into build/packages/dist) and checks every file, one check per kind of
# file over the rows of scripts/processors.sh's release_rows (kind, preset,
# processor), so that every .deb gets every .deb check and every archive
# every archive check.  Part of the test command (tests/run-all.sh).
#
#   deb      its files (dpkg -c) are exactly the program, the compressed
#            manual page, the copyright file, the changelog (made from
#            CHANGELOG.md) and the web page with lintian's override for it;
#            Architecture is the processor's Debian name, Depends the C
#            library and zlib; the program is that processor's (file); the
#            version is in the file name, the Version field, the help banner
#            (run under qemu-user for another processor), the manual page's
#            footer and the changelog; the manual page names the page; the
#            copyright file is machine-readable; lintian --pedantic reports
#            no error and no warning (skipped, saying so, without lintian).
#   tarball  one folder of the file's name holding exactly the program,
#            bondscope.html, bondscope.1, LICENSE, README and README.ja; the
#            program is that processor's, fully static with no interpreter,
#            and runs (under qemu-user with no library root) naming the
#            version; the READMEs name the version and processor.
#   zip      one folder of the file's name holding bin/bondscope.exe (a
#            64-bit Windows program), bondscope.html, README.txt,
#            README.ja.txt and LICENSE.txt, the texts with CR LF line ends,
#            README.ja.txt UTF-8 with a byte order mark; README.txt names
#            the version, points to the page before the program and says how
#            to check the zip (certutil).
#   page     bondscope-VERSION.html; every package above carries exactly
#            these bytes.
#   and      SHA256SUMS lists exactly the downloads, sorted, and checks;
#            release-notes.md holds the version's CHANGELOG.md section and
#            names every download, in English and Japanese; the amd64 .deb
#            built again from scratch in another folder under another time
#            zone and locale is the same bytes (the whole release built
#            twice: tests/release/reproducible.sh); release.sh refuses
#            uncommitted changes, a version without its CHANGELOG.md section
#            and a tag of another version, with one line and status 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/processors.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=false
fail() {
  echo "packages: FAIL: $*" >&2
  failed=true
}
pass() {
  echo "packages: ok: $*"
}

# Every line of FILE ends in CR LF, and it has at least one line.
crlf_only() {
  local lines crlf
  lines=$(wc -l <"$1")
  crlf=$(grep -c $'\r$' "$1" || true)
  ((lines > 0 && lines == crlf))
}

# run_program SYSTEM PROCESSOR PROGRAM [ROOT]: runs PROGRAM -h, under
# qemu-user for another processor, with ROOT as the root of its libraries
# when given (a static program needs none).
run_program() {
  local system=$1 processor=$2 program=$3 root=${4:-} qemu emulator triple
  qemu=$(processor_field "$system" "$processor" qemu)
  if [ "$qemu" = - ]; then
    "$program" -h
    return
  fi
  emulator=$(command -v "$qemu" || command -v "$qemu-static")
  if [ -n "$root" ]; then
    # The C library from the cross compiler's root, zlib from where
    # install-deps.sh unpacked the target's (/opt/bondscope-cross/TRIPLE).
    triple=$(processor_field "$system" "$processor" triple)
    "$emulator" -L "$root" \
      -E "LD_LIBRARY_PATH=/opt/bondscope-cross/$triple/lib/$triple" \
      "$program" -h
  else
    "$emulator" "$program" -h
  fi
}

# lint DEB LABEL: lintian --pedantic finds no error and no warning.
lint() {
  local deb=$1 label=$2
  if ! command -v lintian >/dev/null; then
    echo "packages: skipped: lintian is not installed (Debian: lintian)," \
      "$label was not linted"
    return
  fi
  # Info and pedantic tags are shown too; errors and warnings fail.
  if lintian --pedantic --display-info --fail-on error,warning "$deb" \
    >"$scratch/lintian.log" 2>&1; then
    pass "$label: lintian --pedantic: no error, no warning"
  else
    fail "$label: lintian --pedantic"
  fi
  grep -v 'running with root privileges' "$scratch/lintian.log" || true
}

# same_page FILE LABEL: FILE is the release's page, byte for byte.
same_page() {
  if cmp -s "$1" "$page"; then
    pass "$2: the web page is the release's $(basename "$page")"
  else
    fail "$2: its web page differs from $(basename "$page")"
  fi
}

# version_banner SYSTEM PROCESSOR PROGRAM LABEL [ROOT]: the help banner names
# the version.
version_banner() {
  local banner
  banner=$(run_program "$1" "$2" "$3" ${5:+"$5"} | head -n 1) || true
  if [[ $banner == "bondscope $version - "* ]]; then
    pass "$4: the program runs and its help banner names $version"
  else
    fail "$4: the help banner is '$banner'"
  fi
}

# file_is SYSTEM PROCESSOR PROGRAM LABEL: `file` says PROGRAM is the
# processor's, as scripts/processors.tsv has it; prints what it says.
file_is() {
  local says
  says=$(file -b "$3")
  if [[ $says =~ $(processor_field "$1" "$2" file) ]]; then
    pass "$4: the program is $2's: $says"
  else
    fail "$4: file says the program is: $says"
  fi
}

check_deb() { # PRESET SYSTEM PROCESSOR FILE
  local preset=$1 system=$2 processor=$3 deb=$4 label files expected root
  local arch field depends footer entry triple
  arch=$(processor_field "$system" "$processor" debian)
  label="$(basename "$deb") ($preset)"
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
  expected=$(printf '%s\n' ./usr/bin/bondscope \
    ./usr/share/bondscope/bondscope.html \
    ./usr/share/lintian/overrides/bondscope \
    ./usr/share/doc/bondscope/changelog.gz \
    ./usr/share/doc/bondscope/copyright \
    ./usr/share/man/man1/bondscope.1.gz | sort)
  if [ "$files" = "$expected" ]; then
    pass "$label: program, web page, manual page, copyright, changelog"
  else
    fail "$label: dpkg -c lists"$'\n'"$files"$'\n'"instead of"$'\n'"$expected"
  fi
  field=$(dpkg-deb -f "$deb" Architecture)
  depends=$(dpkg-deb -f "$deb" Depends)
  if [ "$field" = "$arch" ] &&
    [[ $depends =~ ^libc6\ \(\>=\ 2\.[0-9]+\),\ zlib1g\ \(\>=\ 1:1\.1\.4\)$ ]]; then
    pass "$label: Architecture $field, Depends $depends"
  else
    fail "$label: Architecture '$field', Depends '$depends'"
  fi
  root=$scratch/deb-$arch
  dpkg-deb -x "$deb" "$root"
  file_is "$system" "$processor" "$root/usr/bin/bondscope" "$label"
  triple=$(processor_field "$system" "$processor" triple)
  version_banner "$system" "$processor" "$root/usr/bin/bondscope" "$label" \
    "/usr/$triple"
  field=$(dpkg-deb -f "$deb" Version)
  footer=$(gzip -dc "$root/usr/share/man/man1/bondscope.1.gz" | grep '^\.TH ')
  entry=$(gzip -dc "$root/usr/share/doc/bondscope/changelog.gz" | head -n 1)
  if [ "$field" = "$version" ] && [[ $footer == *"\"bondscope $version\""* ]] &&
    [[ $entry == "bondscope ($version) "* ]]; then
    pass "$label: version $version in the Version field, the manual page's" \
      "footer and the changelog"
  else
    fail "$label: version $version: Version field '$field'," \
      "footer '$footer', changelog '$entry'"
  fi
  same_page "$root/usr/share/bondscope/bondscope.html" "$label"
  if gzip -dc "$root/usr/share/man/man1/bondscope.1.gz" |
    grep -qF '/usr/share/bondscope/bondscope.html'; then
    pass "$label: the manual page names the web page"
  else
    fail "$label: the manual page does not name /usr/share/bondscope/bondscope.html"
  fi
  if head -n 1 "$root/usr/share/doc/bondscope/copyright" |
    grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
    pass "$label: copyright file in the machine-readable format"
  else
    fail "$label: the copyright file does not start with the format line"
  fi
  lint "$deb" "$label"
}

check_tarball() { # PRESET SYSTEM PROCESSOR FILE
  local preset=$1 system=$2 processor=$3 tarball=$4 label top listed expected
  local folder says
  label="$(basename "$tarball") ($preset)"
  top=$(basename "$tarball" .tar.gz)
  listed=$(tar -tzf "$tarball" | grep -v '/$' | sort)
  expected=$(printf "$top/%s\n" bondscope bondscope.html bondscope.1 LICENSE \
    README README.ja | sort)
  if [ "$listed" = "$expected" ]; then
    pass "$label: the program, bondscope.html, bondscope.1, LICENSE, README" \
      "and README.ja in $top/"
  else
    fail "$label holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
  fi
  mkdir "$scratch/$top"
  tar -xzf "$tarball" -C "$scratch/$top"
  folder=$scratch/$top/$top
  file_is "$system" "$processor" "$folder/bondscope" "$label"
  says=$(file -b "$folder/bondscope")
  if [[ $says =~ (static-pie|statically)\ linked ]] &&
    [[ $says != *interpreter* ]] &&
    ! readelf -lW "$folder/bondscope" | grep -q INTERP; then
    pass "$label: the program is fully static, with no interpreter"
  else
    fail "$label: the program is not fully static: $says"
  fi
  version_banner "$system" "$processor" "$folder/bondscope" "$label"
  same_page "$folder/bondscope.html" "$label"
  if [[ $(head -n 1 "$folder/README") == "bondscope $version for Linux on $processor" ]] &&
    [[ $(head -n 1 "$folder/README.ja") == "bondscope $version Linux 版($processor)" ]] &&
    cmp -s "$folder/LICENSE" LICENSE &&
    grep -q "^\.TH .*\"bondscope $version\"" "$folder/bondscope.1"; then
    pass "$label: README and README.ja name $version and $processor, LICENSE" \
      "as committed, the manual page's footer names $version"
  else
    fail "$label: README, README.ja, LICENSE or the manual page is wrong"
  fi
}

check_zip() { # PRESET SYSTEM PROCESSOR FILE
  local preset=$1 system=$2 processor=$3 zip=$4 label top listed expected
  local folder first text
  label="$(basename "$zip") ($preset)"
  top=$(basename "$zip" .zip)
  listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  expected=$(printf "$top/%s\n" LICENSE.txt README.txt README.ja.txt \
    bin/bondscope.exe bondscope.html | sort)
  if [ "$listed" = "$expected" ]; then
    pass "$label: bin/bondscope.exe, bondscope.html, README.txt," \
      "README.ja.txt, LICENSE.txt in $top/"
  else
    fail "$label holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
  fi
  mkdir "$scratch/$top"
  unzip -q "$zip" -d "$scratch/$top"
  folder=$scratch/$top/$top
  file_is "$system" "$processor" "$folder/bin/bondscope.exe" "$label"
  for text in README.txt README.ja.txt LICENSE.txt; do
    if crlf_only "$folder/$text"; then
      pass "$label: $text has CR LF line ends"
    else
      fail "$label: $text has lines without CR LF"
    fi
  done
  if [ "$(head -c 3 "$folder/README.ja.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$folder/README.ja.txt" >/dev/null &&
    grep -q 'certutil -hashfile' "$folder/README.ja.txt"; then
    pass "$label: README.ja.txt is UTF-8 with a byte order mark"
  else
    fail "$label: README.ja.txt is not UTF-8 with a byte order mark, or says" \
      "nothing of certutil"
  fi
  same_page "$folder/bondscope.html" "$label"
  # The first of the two to be named is the page.
  first=$(grep -o -m 1 -E 'bondscope\.(html|exe)' "$folder/README.txt")
  if [ "$first" = bondscope.html ]; then
    pass "$label: README.txt points to bondscope.html first"
  else
    fail "$label: README.txt names $first before bondscope.html"
  fi
  if head -n 1 "$folder/README.txt" |
    grep -qxF "bondscope $version for Windows"$'\r' &&
    grep -qF "certutil -hashfile $(basename "$zip") SHA256" "$folder/README.txt"; then
    pass "$label: README.txt names version $version and how to check the zip"
  else
    fail "$label: README.txt does not start with 'bondscope $version for" \
      "Windows' or does not say how to check $(basename "$zip") (certutil)"
  fi
}

# release.sh's refusals, in a clone (fast: they come before any build).
echo "== release.sh refuses"
clone=$scratch/clone
git clone -q . "$clone"
version=$(sed -n '/^project(/,/)/s/^ *VERSION \([0-9][0-9.]*\)$/\1/p' CMakeLists.txt)
# refused WHY EXPECTED ARGS...: release.sh ARGS in the clone says one line
# matching EXPECTED on its error stream and ends with status 1.
refused() {
  local why=$1 expected=$2 status=0
  shift 2
  bash "$clone/scripts/release.sh" --out "$scratch/refused" "$@" \
    >"$scratch/out" 2>"$scratch/err" || status=$?
  if ((status == 1)) && [ "$(wc -l <"$scratch/err")" = 1 ] &&
    grep -qE "$expected" "$scratch/err" && [ ! -e "$scratch/refused" ]; then
    pass "release.sh refuses $why: $(cat "$scratch/err")"
  else
    fail "release.sh with $why: status $status, said:" \
      "$(cat "$scratch/out" "$scratch/err")"
  fi
}
echo "a change" >>"$clone/README.md"
refused "uncommitted changes" 'uncommitted changes'
git -C "$clone" checkout -q README.md
refused "a tag of another version" "tag v0\\.0\\.0 is not v$version" --tag v0.0.0
sed -i "s/^## $version (/## 0.0.1 (/" "$clone/CHANGELOG.md"
git -C "$clone" -c user.name=check -c user.email=check@invalid commit -qam \
  "a version without its section"
refused "a version without its CHANGELOG.md section" \
  "CHANGELOG.md has no section for $version"

echo "== the release: scripts/release.sh"
dist=build/packages/dist
started=$(date +%s)
bash scripts/release.sh --uncommitted --out "$dist"
echo "packages: the release took $(($(date +%s) - started)) s"
page=$dist/$(release_file_name page - - "$version")
[ -f "$page" ] || {
  echo "packages: $page was not made" >&2
  exit 1
}

expected_files=()
while read -r kind preset system processor; do
  name=$(release_file_name "$kind" "$system" "$processor" "$version")
  expected_files+=("$name")
  echo "== $kind: $name"
  [ -f "$dist/$name" ] || {
    fail "$dist/$name was not made"
    continue
  }
  case $kind in
    deb) check_deb "$preset" "$system" "$processor" "$dist/$name" ;;
    tarball) check_tarball "$preset" "$system" "$processor" "$dist/$name" ;;
    zip) check_zip "$preset" "$system" "$processor" "$dist/$name" ;;
    page) pass "$name: $(wc -c <"$page") bytes" ;;
  esac
done < <(release_rows)

echo "== SHA256SUMS and release-notes.md"
listed=$(awk '{print $2}' "$dist/SHA256SUMS")
if [ "$listed" = "$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort)" ] &&
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) &&
  [ "$(cd "$dist" && LC_ALL=C ls)" = "$(printf '%s\n' "${expected_files[@]}" \
    SHA256SUMS release-notes.md | LC_ALL=C sort)" ]; then
  pass "SHA256SUMS lists the ${#expected_files[@]} downloads, sorted, and" \
    "checks; dist/ holds them, SHA256SUMS and release-notes.md only"
else
  fail "SHA256SUMS lists"$'\n'"$listed"$'\n'"(or does not check), dist/ holds" \
    $'\n'"$(ls "$dist")"
fi
notes=$dist/release-notes.md
section=$(awk -v head="## $version (" 'index($0, head) == 1 { on = 1; next }
  on && /^## / { exit } on && NF' CHANGELOG.md)
missing=()
for name in "${expected_files[@]}" "sha256sum -c --ignore-missing SHA256SUMS" \
  "certutil -hashfile" "gh attestation verify" "Which file do I need?" \
  "どのファイルを選べばいいか" "ダウンロードしたファイルの確かめ方"; do
  # The notes name the tarballs after the first one in short (…-linux-X).
  grep -qF -- "$name" "$notes" || grep -qF -- "…${name#bondscope-"$version"}" \
    "$notes" || missing+=("$name")
done
if [ "$(sed -n 1p "$notes")" = "bondscope $version" ] &&
  grep -qxF -- "$(head -n 1 <<<"$section")" "$notes" && ((${#missing[@]} == 0)); then
  pass "release-notes.md: the CHANGELOG.md section of $version, every" \
    "download, the checks, in English and Japanese"
else
  fail "release-notes.md lacks the changelog's section or names not:" \
    "${missing[*]-}"
fi

# The quick check of bit-for-bit builds: the amd64 .deb again, from
# scratch, in another folder, under another time zone and locale, with the
# release's time and umask (release.sh sets 022: CPack takes the folders'
# permissions in the .deb from the disk).  The whole release built twice,
# under another umask too: tests/release/reproducible.sh.
echo "== the amd64 .deb built again elsewhere"
deb=$(release_file_name deb linux x86_64 "$version")
again=build/packages/deb-again-elsewhere
rm -rf "$again"
(
  umask 022
  export TZ=Asia/Kolkata LANG=ja_JP.UTF-8 LC_ALL=de_DE.UTF-8
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
  cmake --preset package-deb -B "$again" -DBONDSCOPE_PAGE_FILE="$PWD/$page" &&
    cmake --build "$again" && (cd "$again" && cpack -G DEB)
) >"$scratch/again.log" 2>&1 || {
  cat "$scratch/again.log"
  exit 1
}
if cmp "$dist/$deb" "$again/$deb"; then
  pass "$deb built again elsewhere, under other settings: the same bytes"
else
  fail "$deb built twice differs"
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$dist/$deb" "$again/$deb" | head -n 80 || true
  fi
fi
rm -rf "$again"

if $failed; then
  echo "packages: checks failed, see FAIL above" >&2
  exit 1
fi
echo "packages: all checks passed"
