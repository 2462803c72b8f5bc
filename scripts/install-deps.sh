#!/usr/bin/env bash
# install-deps.sh GROUP...: installs the Debian packages that GROUP needs,
# those that are missing and only those.  The project's one script that
# installs packages; the README's two set-up commands and CI call it.
#
#   build   building the program and showing the sample's report:
#           cmake, g++, make, zlib's headers and library (iconv is in
#           libc-bin, on every Debian system)
#   test    everything the test command (tests/run-all.sh) needs; includes
#           build
#
# Non-interactive and idempotent: with everything there it changes nothing
# and reads no package lists.  A package counts as there when it is
# installed or when an installed package provides it.  Runs apt-get as root,
# through sudo when started by another user.  Debian 12 (bookworm) package
# names.
set -euo pipefail

build=(cmake g++ make zlib1g-dev)
test=(
  "${build[@]}"
  libgtest-dev googletest xxd # unit tests; GoogleTest's sources for Windows
  g++-mingw-w64-x86-64 libz-mingw-w64-dev # the Windows build and its zlib
  wine wine64 # the Windows build's tests
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf # the ARM builds and the
  g++-s390x-linux-gnu qemu-user # big-endian one, tested under qemu-user
  clang libclang-rt-14-dev # the fuzzers
  mandoc # lints the manual page
  dpkg-dev file lintian # the .deb: dependencies, then its checks
  strace util-linux mount # fault injection; losetup is in mount
  emscripten nodejs npm chromium fonts-ipafont-gothic # the web page (also in the packages), its tests
  firefox-esr # the page in a second engine
)

usage() {
  echo "usage: $0 build|test ..." >&2
  exit 2
}
(($#)) || usage
wanted=()
for group in "$@"; do
  case $group in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    *) usage ;;
  esac
done

# Installed packages and the names they provide, one per line.
present=$(dpkg-query -W -f='${db:Status-Status} ${Package} ${Provides}\n' |
  awk '$1 == "installed" {
    print $2
    for (i = 3; i <= NF; i++)
      if ($i !~ /^\(/ && $i !~ /\)/) { sub(/,$/, "", $i); print $i }
  }' | sort -u)

missing=()
for p in "${wanted[@]}"; do
  grep -qxF "$p" <<<"$present" || missing+=("$p")
done
# A name given twice (a group inside another) is installed once.
mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} |
  awk 'NF && !seen[$0]++')
as_root=()
if ((EUID != 0)); then
  as_root=(sudo)
fi

# The cross builds link zlib too, and Debian 12 packages no zlib for its
# cross compilers; a foreign architecture's zlib1g-dev cannot be installed
# beside the host's either (it must be the very same version, and drags in
# that architecture's C library).  So the test group fetches zlib1g-dev and
# zlib1g of each cross target from the archive and unpacks them, unmanaged,
# under CROSS_ZLIB/TRIPLE, where cmake/toolchains/linux-cross.cmake looks for them (the
# static library for the static programs, the shared one for the .debs).
cross_zlib=/opt/bondscope-cross
cross_targets=()
for group in "$@"; do
  [ "$group" = test ] &&
    cross_targets=(arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf
      s390x:s390x-linux-gnu)
done
cross_missing=()
for target in ${cross_targets[@]+"${cross_targets[@]}"}; do
  triple=${target#*:}
  [ -f "$cross_zlib/$triple/usr/lib/$triple/libz.a" ] &&
    [ -e "$cross_zlib/$triple/usr/lib/$triple/libz.so" ] ||
    cross_missing+=("$target")
done

if ((${#missing[@]} == 0 && ${#cross_missing[@]} == 0)); then
  echo "install-deps: all there ($*)"
  exit 0
fi
if ((EUID != 0)) && ! command -v sudo >/dev/null; then
  echo "install-deps: run as root, or install sudo, to install:" \
    "${missing[*]-}" "${cross_missing[*]-}" >&2
  exit 1
fi

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ((${#cross_missing[@]})); then
  archs=amd64
  packages=()
  for target in "${cross_missing[@]}"; do
    archs+=,${target%%:*}
    packages+=("zlib1g-dev:${target%%:*}" "zlib1g:${target%%:*}")
  done
  echo "install-deps: fetching ${packages[*]} into $cross_zlib"
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  apt_options=(-q -o "APT::Architectures=$archs" -o APT::Sandbox::User=root)
  "${as_root[@]}" apt-get "${apt_options[@]}" update -qq
  (cd "$download" &&
    "${as_root[@]}" apt-get "${apt_options[@]}" download "${packages[@]}")
  for target in "${cross_missing[@]}"; do
    triple=${target#*:}
    "${as_root[@]}" mkdir -p "$cross_zlib/$triple"
    for deb in "$download"/zlib1g*_"${target%%:*}".deb; do
      "${as_root[@]}" dpkg-deb -x "$deb" "$cross_zlib/$triple"
    done
    # The link the linker follows is absolute in the package; made
    # relative, it stays inside the unpacked tree.
    "${as_root[@]}" ln -sfn "../../../lib/$triple/libz.so.1" \
      "$cross_zlib/$triple/usr/lib/$triple/libz.so"
  done
fi
