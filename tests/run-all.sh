#!/usr/bin/env bash
# Builds bondscope and runs every test suite, stopping at the first failure.
# This is the project's one test command: the README gives it and CI runs it.
#   1. the optimised native build: unit and end-to-end tests
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   3. the Windows build, its unit and end-to-end tests under Wine
#   4. the packages as released: the .deb (contents, versions, reproducible,
#      lintian) and the Windows zip (contents, line ends)
#   5. the web page (emscripten): the program and the page's entry point in
#      WebAssembly against the native program under node, and the page in
#      headless chromium
#   6. each fuzzer for a short, bounded time (when clang is installed)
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

echo "== packages: the .deb and the Windows zip"
bash tests/packages/check.sh

echo "== web page: WebAssembly under node and the page in headless chromium"
cmake --workflow --preset web

echo "== fuzzing: ${BONDSCOPE_FUZZ_SECONDS:=30} s per target"
bash tests/fuzz/run-fuzzers.sh "$BONDSCOPE_FUZZ_SECONDS"
