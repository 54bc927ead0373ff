#!/usr/bin/env bash
# Builds everything and runs every test: the unit suite, the same suite under
# ASan+UBSan, a bounded fuzz run, the cross-compiler determinism check, the
# desktop program end to end under Xvfb, and the Windows build under Wine.
# Installs the Debian 12 packages it needs when they are missing.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev libbenchmark-dev \
  xvfb xauth xdotool x11-utils libx11-dev imagemagick openbox weston locales gettext-base \
  g++-mingw-w64-x86-64 wine wine64 inotify-tools || exit 1

jobs=$(nproc)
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
unit() {
  cmake -S . -B build -DQUORVILE_TESTS=ON -DQUORVILE_DESKTOP=ON -DQUORVILE_FUZZ=OFF \
    -DQUORVILE_WERROR=ON >/dev/null &&
    cmake --build build --parallel "$jobs" &&
    ctest --test-dir build --output-on-failure --no-tests=error --parallel "$jobs"
}

stage "unit tests" unit
stage "sanitizers" bash scripts/sanitize.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "determinism" bash scripts/determinism.sh
stage "desktop end to end" bash tests/e2e/run.sh build
stage "windows build" bash scripts/build-windows.sh
stage "windows under wine" bash tests/wine/run.sh build-win build
stage "debian package" bash scripts/package-deb.sh build

echo "stages: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
