#!/usr/bin/env bash
# The browser page's speed and weight in headless Chromium (bench/web_figures.py):
# first picture against a bare page, a path command from the menu click, and
# the page file's size. A benchmark, not a test: it prints the figures beside
# their targets, and fails only when it cannot measure.
#   bench/web_figures.sh [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages chromium chromium-driver python3-selenium
bash scripts/build-web.sh build-web >/dev/null
exec /usr/bin/python3 bench/web_figures.py build-web/quorvile.html bench/web_bare.html "$@"
