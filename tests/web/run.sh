#!/usr/bin/env bash
# The browser page end to end: builds it (scripts/build-web.sh) and drives
# it in headless Chromium through the DevTools protocol (chromedriver and
# Selenium), against the native renderer and the desktop program's menu of
# build/ (both built here when missing). Extra arguments pick tests by name,
# e.g. MenuTest.test_mouse.
#   tests/web/run.sh [TEST...]
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" chromium chromium-driver python3-selenium imagemagick
bash scripts/build-web.sh build-web >/dev/null
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
cmake --build build --parallel 4 --target quorvile-render menu_routes >/dev/null
routes=$(find build/tests -name menu_routes -type f -executable | head -n 1)
# Debian's Python, which has Debian's Selenium.
exec /usr/bin/python3 tests/web/page_test.py build-web/quorvile.html build/quorvile-render \
  "$routes" "$@"
