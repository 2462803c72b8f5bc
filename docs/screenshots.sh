#!/usr/bin/env bash
# Remakes docs/web-page.png and docs/web-page-phone.png from the page the web
# preset built (cmake --workflow --preset web, or at least its build step).
set -euo pipefail
cd "$(dirname "$0")/.."
NODE_PATH=build/web/web/browser/node_modules node docs/screenshots.js \
  --page build/web/bondscope.html --sample sample/card.mcr --out docs "$@"
