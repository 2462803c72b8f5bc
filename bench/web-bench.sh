#!/usr/bin/env bash
# The web page's timings in headless chromium (bench/page_bench.js), the
# page opened from disk: the sample card from being given to the page to its
# reports and charts being shown, and the scan of large files, taking turns
# with the browser's own reading of the same file through its stream in a
# worker, with the browser's peak memory.
# Needs the web build (cmake --workflow --preset web).  Options pass through:
#   --runs N        sample runs (10)
#   --rounds N      turns of scan and read per large file (3)
#   --sizes "MiB…"  large files to scan ("256 1024"), built in --tmp DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/web
NODE_PATH=$build/web/browser/node_modules exec node bench/page_bench.js \
  --page "$build/bondscope.html" --bsfixture "$build/native/tests/fixture/bsfixture" \
  --sample sample/card.mcr "$@"
