#!/usr/bin/env bash
# Builds bondscope and runs every test suite, stopping at the first failure.
# This is the project's one test command: the README gives it and CI runs it.
#   1. the optimised native build: unit and end-to-end tests
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   3. the Windows build, its unit and end-to-end tests under Wine
#   4. the builds for the other processors of scripts/processors.tsv (64-bit
#      and 32-bit ARM, big-endian s390x), their unit and end-to-end tests
#      under qemu-user
#   5. the release as players download it (scripts/release.sh): every .deb
#      (contents, versions, lintian), the static tarballs (contents,
#      processor, no interpreter), the Windows zip (contents, line ends), the
#      same page in each, the checksums and notes, one .deb built again
#      elsewhere to the same bytes (tests/packages/check.sh); then the whole
#      release of the last commit built twice, in other folders, under other
#      time zones, locales and umasks, to the same bytes
#      (tests/release/reproducible.sh)
#   6. the web page (emscripten): the program and the page's entry point in
#      WebAssembly against the native program under node, and the page in
#      headless chromium
#   7. each fuzzer for a short, bounded time (when clang is installed)
#   8. the forge's workflows, linted by actionlint
set -euo pipefail
cd "$(dirname "$0")/.."

# As many compile jobs and tests at once as the machine has cores, unless
# the caller says otherwise.
cores=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$cores}

echo "== native build: unit and end-to-end tests"
cmake --workflow --preset test

echo "== sanitizers: the same tests under ASan and UBSan"
cmake --workflow --preset asan

echo "== Windows build under Wine: unit and end-to-end tests"
cmake --workflow --preset windows

source scripts/processors.sh
while read -r processor system debian triple qemu test rest; do
  [ "$qemu" = - ] && continue
  echo "== $processor build under qemu-user: unit and end-to-end tests"
  cmake --workflow --preset "$test"
done < <(processor_rows)

echo "== the release: the .debs, the static tarballs, the Windows zip, the page"
bash tests/packages/check.sh

echo "== the release built twice, elsewhere and otherwise, to the same bytes"
# The release check.sh just built is the first of the two when it is the
# last commit's (no change in the tree): one build fewer.
if [ -z "$(git status --porcelain)" ]; then
  bash tests/release/reproducible.sh build/packages/dist
else
  bash tests/release/reproducible.sh
fi

echo "== web page: WebAssembly under node and the page in headless chromium"
cmake --workflow --preset web

echo "== fuzzing: ${BONDSCOPE_FUZZ_SECONDS:=30} s per target"
bash tests/fuzz/run-fuzzers.sh "$BONDSCOPE_FUZZ_SECONDS"

echo "== workflows: actionlint"
bash tests/workflows/lint.sh
