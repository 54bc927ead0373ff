#!/usr/bin/env bash
# Builds everything and runs every test: the unit suite, the same suite under
# ASan+UBSan, a bounded fuzz run, the cross-compiler determinism check, the
# renderer's PNG and SVG files through independent readers, the desktop
# program end to end (Xvfb alone, six window managers, scales 2 and 3, AT-SPI,
# weston), the browser page in headless Chromium, the Windows build under
# Wine with its PNG and SVG files and its installer installed and removed, and
# the Debian package built twice and compared, checked, installed and removed.
# Installs the Debian 12 packages it needs when they are missing (MPFR for
# the unit suite only: the programs never link it).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev libbenchmark-dev \
  xvfb xauth xdotool x11-utils libx11-dev imagemagick openbox weston locales gettext-base \
  dbus-daemon fluxbox icewm i3-wm xfwm4 metacity wmctrl at-spi2-core python3-pyatspi \
  g++-mingw-w64-x86-64 wine wine64 inotify-tools python3 libmpfr-dev btrfs-progs e2fsprogs \
  xfsprogs || exit 1

jobs=$(($(nproc) < 6 ? $(nproc) : 6))  # a shared machine: six at most
passed=0
failed=()
stage() {
  local name=$1
  shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1))
    echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    failed+=("$name")
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
  fi
}

# Every option the later stages rely on is given, so that whatever build/ was
# configured with before (scripts/run.sh turns the tests off) is overridden;
# and ctest fails when it finds no test instead of passing on an empty list.
# The end-to-end cases and the wine sections are tests of the same build,
# labelled e2e and wine, run by their own stages below.
unit() {
  cmake -S . -B build -DBUILD_TESTING=ON -DQUORVILE_DESKTOP=ON -DQUORVILE_FUZZ=OFF \
    -DQUORVILE_WERROR=ON -DQUORVILE_WINDOWS_BUILD="$PWD/build-win" >/dev/null &&
    cmake --build build --parallel "$jobs" &&
    ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs" -LE '^(e2e|wine)$'
}
labelled() {  # label, parallel runs
  ctest --test-dir build --output-on-failure --no-tests=error --parallel "$2" -L "^$1\$"
}

stage "unit tests" unit
stage "sanitizers" bash scripts/sanitize.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "determinism" bash scripts/determinism.sh
stage "formats" bash tests/formats/run.sh build/quorvile-render
stage "web page" bash tests/web/run.sh
stage "desktop end to end" labelled e2e "$jobs"
stage "windows build" bash scripts/build-windows.sh
stage "windows under wine" labelled wine 1
stage "windows formats" bash tests/formats/run.sh --same-svg-as build/quorvile-render \
  build-win/quorvile-render.exe tests/wine/wine-exec.sh
stage "debian package" bash scripts/package-deb.sh build

echo "stages: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
