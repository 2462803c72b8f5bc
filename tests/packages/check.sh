#!/usr/bin/env bash
# check.sh: builds the packages as they are released and checks what a user
# gets from them.  Part of the test command (tests/run-all.sh).
#
#   page  the web page is built once as the web preset builds it
#         (build/web/bondscope.html); both packages must carry exactly
#         those bytes, built again in their own folders.
#   .deb  its files (dpkg -c) are exactly the program, the compressed manual
#         page, the copyright file, the changelog and the web page
#         (/usr/share/bondscope/bondscope.html, with lintian's override for
#         it); the project's version
#         is in the package's name and fields, the help banner, the manual
#         page's footer and the changelog; a second build from scratch in
#         another folder gives the same bytes; lintian --pedantic reports no
#         error and no warning (skipped, saying so, without lintian).
#   zip   it holds the program, bondscope.html, README.txt and LICENSE.txt,
#         the two texts with CR LF line ends, README.txt pointing to the page
#         before the program (skipped, saying so, without mingw-w64).
#   ARM .debs (arm64, armhf)  the same files as the .deb above; the
#         Architecture field and the program inside (file) are that
#         processor's, and Depends is the C library and zlib; the help banner, run
#         under qemu-user, names the version; the page is the one built;
#         lintian as above.
#   tarballs (x86_64, aarch64, armhf)  bondscope-VERSION-linux-ARCH.tar.gz
#         holds one folder of that name with exactly the program,
#         bondscope.html (the one built), bondscope.1, LICENSE and README;
#         the program is that processor's and fully static: no interpreter
#         (file, and readelf's program headers), and it runs (under
#         qemu-user without any library root) and names the version.
#   The ARM packages are skipped, saying so, without the cross compiler or
#   qemu-user.
#
# The packages are left in build/package-<preset>.
set -euo pipefail
cd "$(dirname "$0")/../.."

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

echo "== web page"
{ cmake --preset web && cmake --build --preset web --target bondscope_page; } \
  >"$scratch/page.log" 2>&1 ||
  {
    cat "$scratch/page.log"
    exit 1
  }
page=build/web/bondscope.html
[ -f "$page" ] || {
  echo "packages: $page was not made" >&2
  exit 1
}
pass "the web page: $page, $(wc -c <"$page") bytes"

echo "== .deb"
cmake --workflow --preset package-deb >"$scratch/deb.log" 2>&1 ||
  {
    cat "$scratch/deb.log"
    exit 1
  }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
  build/package-deb/CMakeCache.txt)
arch=$(dpkg --print-architecture)
# check_deb_files DEB LABEL: DEB was made and holds exactly the program,
# the web page with lintian's override for it, the manual page, the
# copyright file and the changelog.  LABEL prefixes the verdict.
check_deb_files() {
  local deb=$1 label=$2 files expected
  [ -f "$deb" ] || {
    echo "packages: $deb was not made" >&2
    exit 1
  }
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
  expected=$(printf '%s\n' ./usr/bin/bondscope \
    ./usr/share/bondscope/bondscope.html \
    ./usr/share/lintian/overrides/bondscope \
    ./usr/share/doc/bondscope/changelog.gz \
    ./usr/share/doc/bondscope/copyright \
    ./usr/share/man/man1/bondscope.1.gz | sort)
  if [ "$files" = "$expected" ]; then
    pass "${label}dpkg -c: program, web page, manual page, copyright, changelog"
  else
    fail "${label}dpkg -c lists"$'\n'"$files"$'\n'"instead of"$'\n'"$expected"
  fi
}

deb=build/package-deb/bondscope_${version}_${arch}.deb
check_deb_files "$deb" ""

root=$scratch/deb-root
dpkg-deb -x "$deb" "$root"
field=$(dpkg-deb -f "$deb" Version)
banner=$("$root/usr/bin/bondscope" -h | head -n 1)
footer=$(gzip -dc "$root/usr/share/man/man1/bondscope.1.gz" | grep '^\.TH ')
entry=$(gzip -dc "$root/usr/share/doc/bondscope/changelog.gz" | head -n 1)
if [ "$field" = "$version" ] && [[ $banner == "bondscope $version - "* ]] &&
  [[ $footer == *"\"bondscope $version\""* ]] &&
  [[ $entry == "bondscope ($version) "* ]]; then
  pass "version $version in the file name, the Version field, the help" \
    "banner, the manual page's footer and the changelog"
else
  fail "version $version: Version field '$field', banner '$banner'," \
    "footer '$footer', changelog '$entry'"
fi
if cmp "$root/usr/share/bondscope/bondscope.html" "$page"; then
  pass "the .deb's web page is the one built"
else
  fail "the .deb's /usr/share/bondscope/bondscope.html differs from $page"
fi
if gzip -dc "$root/usr/share/man/man1/bondscope.1.gz" |
  grep -qF '/usr/share/bondscope/bondscope.html'; then
  pass "the manual page names the web page"
else
  fail "the manual page does not name /usr/share/bondscope/bondscope.html"
fi
if head -n 1 "$root/usr/share/doc/bondscope/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
  pass "copyright file in the machine-readable format"
else
  fail "the copyright file does not start with the format line"
fi

# The second build starts from nothing, in a folder of another name, so
# neither leftovers nor the build folder's path can make the bytes agree.
again=build/package-deb-again
rm -rf "$again"
{
  cmake --preset package-deb -B "$again" &&
    cmake --build "$again" -j 2 &&
    (cd "$again" && cpack -G DEB)
} >"$scratch/again.log" 2>&1 || {
  cat "$scratch/again.log"
  exit 1
}
if cmp "$deb" "$again/$(basename "$deb")"; then
  pass "a second build from scratch gives the same bytes"
else
  fail "two builds of the .deb differ"
  diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again/$(basename "$deb")") || true
fi
rm -rf "$again"

if command -v lintian >/dev/null; then
  # Info and pedantic tags are shown too; errors and warnings fail.
  if lintian --pedantic --display-info --fail-on error,warning "$deb" \
    >"$scratch/lintian.log" 2>&1; then
    pass "lintian --pedantic: no error, no warning"
  else
    fail "lintian --pedantic"
  fi
  grep -v 'running with root privileges' "$scratch/lintian.log" || true
else
  echo "packages: skipped: lintian is not installed (Debian: lintian)," \
    "the .deb was not linted"
fi

echo "== Windows zip"
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake --workflow --preset package-windows >"$scratch/zip.log" 2>&1 ||
    {
      cat "$scratch/zip.log"
      exit 1
    }
  zip=build/package-windows/bondscope-$version-win64.zip
  top=bondscope-$version-win64
  listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
  expected=$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" \
    "$top/bin/bondscope.exe" "$top/bondscope.html" | sort)
  if [ "$listed" = "$expected" ]; then
    pass "zip: bin/bondscope.exe, bondscope.html, README.txt, LICENSE.txt"
  else
    fail "the zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
  fi
  mkdir "$scratch/zip"
  (cd "$scratch/zip" && cmake -E tar xf "$OLDPWD/$zip")
  for text in README.txt LICENSE.txt; do
    if crlf_only "$scratch/zip/$top/$text"; then
      pass "zip: $text has CR LF line ends"
    else
      fail "zip: $text has lines without CR LF"
    fi
  done
  if cmp "$scratch/zip/$top/bondscope.html" "$page"; then
    pass "zip: the web page is the one built"
  else
    fail "zip: bondscope.html differs from $page"
  fi
  # The first of the two to be named is the page.
  first=$(grep -o -m 1 -E 'bondscope\.(html|exe)' "$scratch/zip/$top/README.txt")
  if [ "$first" = bondscope.html ]; then
    pass "zip: README.txt points to bondscope.html first"
  else
    fail "zip: README.txt names $first before bondscope.html"
  fi
  if head -n 1 "$scratch/zip/$top/README.txt" |
    grep -qxF "bondscope $version for Windows"$'\r'; then
    pass "zip: README.txt names version $version"
  else
    fail "zip: README.txt does not start with 'bondscope $version for Windows'"
  fi
else
  echo "packages: skipped: x86_64-w64-mingw32-g++-posix is not installed" \
    "(Debian: g++-mingw-w64-x86-64), the zip was not built"
fi

# Per processor (as the tarballs name it): the cross compiler, qemu-user,
# the cross C library's root, what `file` says of its programs, and
# Debian's name for it.
declare -A cross_compiler=([aarch64]=aarch64-linux-gnu-g++
  [armhf]=arm-linux-gnueabihf-g++)
declare -A qemu=([aarch64]=qemu-aarch64 [armhf]=qemu-arm)
declare -A library_root=([aarch64]=/usr/aarch64-linux-gnu
  [armhf]=/usr/arm-linux-gnueabihf)
declare -A file_says=([x86_64]='ELF 64-bit LSB .*x86-64'
  [aarch64]='ELF 64-bit LSB .*ARM aarch64' [armhf]='ELF 32-bit LSB .*ARM, EABI5')
declare -A debian_arch=([aarch64]=arm64 [armhf]=armhf)

# can_build PROCESSOR: the cross compiler and qemu-user are there (for
# x86_64: this machine is one), or says what is missing.
can_build() {
  local processor=$1 emulator
  if [ "$processor" = x86_64 ]; then
    [ "$(uname -m)" = x86_64 ] && return 0
    echo "packages: skipped: this machine is no x86_64 one, no x86_64 tarball"
    return 1
  fi
  if ! command -v "${cross_compiler[$processor]}" >/dev/null; then
    echo "packages: skipped: ${cross_compiler[$processor]} is not installed" \
      "(Debian: g++-${cross_compiler[$processor]%-g++}), no $processor packages"
    return 1
  fi
  emulator=$(command -v "${qemu[$processor]}" ||
    command -v "${qemu[$processor]}-static" || true)
  if [ -z "$emulator" ]; then
    echo "packages: skipped: ${qemu[$processor]} is not installed" \
      "(Debian: qemu-user), no $processor packages"
    return 1
  fi
}

# run_program PROCESSOR PROGRAM [ROOT]: runs PROGRAM, under qemu-user for
# another processor, with ROOT as the root of its libraries when given
# (none: a static program needs none).
run_program() {
  local processor=$1 program=$2 root=${3:-} emulator
  if [ "$processor" = x86_64 ]; then
    "$program" -h
    return
  fi
  emulator=$(command -v "${qemu[$processor]}" ||
    command -v "${qemu[$processor]}-static")
  if [ -n "$root" ]; then
    # The C library from the cross compiler's root, zlib from where
    # install-deps.sh unpacked the target's (/opt/bondscope-cross/TRIPLE).
    "$emulator" -L "$root" \
      -E "LD_LIBRARY_PATH=/opt/bondscope-cross/${root##*/}/lib/${root##*/}" \
      "$program" -h
  else
    "$emulator" "$program" -h
  fi
}

# workflow PRESET: runs the package workflow, showing its log on failure.
workflow() {
  cmake --workflow --preset "$1" >"$scratch/$1.log" 2>&1 || {
    cat "$scratch/$1.log"
    exit 1
  }
}

for processor in aarch64 armhf; do
  arch=${debian_arch[$processor]}
  echo "== .deb for $arch"
  can_build "$processor" || continue
  workflow "package-deb-$arch"
  deb=build/package-deb-$arch/bondscope_${version}_${arch}.deb
  check_deb_files "$deb" "$arch: "
  field=$(dpkg-deb -f "$deb" Architecture)
  depends=$(dpkg-deb -f "$deb" Depends)
  if [ "$field" = "$arch" ] &&
    [[ $depends =~ ^libc6\ \(\>=\ 2\.[0-9]+\),\ zlib1g\ \(\>=\ 1:1\.1\.4\)$ ]]; then
    pass "$arch: Architecture $field, Depends $depends"
  else
    fail "$arch: Architecture '$field', Depends '$depends'"
  fi
  root=$scratch/deb-root-$arch
  dpkg-deb -x "$deb" "$root"
  if cmp "$root/usr/share/bondscope/bondscope.html" "$page"; then
    pass "$arch: the web page is the one built"
  else
    fail "$arch: /usr/share/bondscope/bondscope.html differs from $page"
  fi
  says=$(file -b "$root/usr/bin/bondscope")
  if [[ $says =~ ${file_says[$processor]} ]]; then
    pass "$arch: the program is $processor's: $says"
  else
    fail "$arch: file says the program is: $says"
  fi
  banner=$(run_program "$processor" "$root/usr/bin/bondscope" \
    "${library_root[$processor]}" | head -n 1) || true
  if [[ $banner == "bondscope $version - "* ]]; then
    pass "$arch: under qemu-user the help banner names $version"
  else
    fail "$arch: under qemu-user the help banner is '$banner'"
  fi
  if command -v lintian >/dev/null; then
    if lintian --pedantic --display-info --fail-on error,warning "$deb" \
      >"$scratch/lintian-$arch.log" 2>&1; then
      pass "$arch: lintian --pedantic: no error, no warning"
    else
      fail "$arch: lintian --pedantic"
    fi
    grep -v 'running with root privileges' "$scratch/lintian-$arch.log" || true
  else
    echo "packages: skipped: lintian is not installed (Debian: lintian)," \
      "the $arch .deb was not linted"
  fi
done

for processor in x86_64 aarch64 armhf; do
  echo "== tarball for $processor"
  can_build "$processor" || continue
  preset=package-tarball-$processor
  workflow "$preset"
  top=bondscope-$version-linux-$processor
  tarball=build/$preset/$top.tar.gz
  [ -f "$tarball" ] || {
    echo "packages: $tarball was not made" >&2
    exit 1
  }
  listed=$(tar -tzf "$tarball" | grep -v '/$' | sort)
  wanted=(bondscope bondscope.html bondscope.1 LICENSE README)
  expected=$(printf "$top/%s\n" "${wanted[@]}" | sort)
  if [ "$listed" = "$expected" ]; then
    pass "$processor tarball: ${wanted[*]} in $top/"
  else
    fail "$processor tarball holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
  fi
  mkdir "$scratch/$processor"
  tar -xzf "$tarball" -C "$scratch/$processor"
  folder=$scratch/$processor/$top
  says=$(file -b "$folder/bondscope")
  if [[ $says =~ ${file_says[$processor]} ]] &&
    [[ $says =~ (static-pie|statically)\ linked ]] &&
    [[ $says != *interpreter* ]] &&
    ! readelf -lW "$folder/bondscope" | grep -q INTERP; then
    pass "$processor tarball: the program is $processor's, static, with no" \
      "interpreter: $says"
  else
    fail "$processor tarball: the program is not a static $processor one:" \
      "$says"
  fi
  banner=$(run_program "$processor" "$folder/bondscope" | head -n 1) || true
  if [[ $banner == "bondscope $version - "* ]]; then
    pass "$processor tarball: runs with no libraries and names $version"
  else
    fail "$processor tarball: the help banner is '$banner'"
  fi
  if cmp "$folder/bondscope.html" "$page"; then
    pass "$processor tarball: the web page is the one built"
  else
    fail "$processor tarball: bondscope.html differs from $page"
  fi
  if [[ $(head -n 1 "$folder/README") == "bondscope $version for Linux on $processor" ]] &&
    cmp -s "$folder/LICENSE" LICENSE &&
    grep -q "^\.TH .*\"bondscope $version\"" "$folder/bondscope.1"; then
    pass "$processor tarball: README names $version and $processor, LICENSE" \
      "as committed, the manual page's footer names $version"
  else
    fail "$processor tarball: README, LICENSE or the manual page is wrong"
  fi
done

if $failed; then
  echo "packages: checks failed, see FAIL above" >&2
  exit 1
fi
echo "packages: all checks passed"
