#!/usr/bin/env bash
# Builds the unit suite with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, every finding fatal, and runs it once through
# ctest. The desktop program is left out: its end-to-end run is separate.
# Needs: cmake, make, clang-14, libclang-rt-14-dev, libgtest-dev, libmpfr-dev.
# Usage: scripts/sanitize.sh [BUILD_DIR]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
jobs=$(nproc)

clangxx=$(command -v clang++-14 || command -v clang++) || {
  echo "clang++ not found: install clang-14" >&2
  exit 1
}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S . -B "$dir" \
  -DCMAKE_CXX_COMPILER="$clangxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DQUORVILE_DESKTOP=OFF -DBUILD_TESTING=ON -DQUORVILE_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$jobs"

# Leaks count as failures too; a finding aborts the test that made it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$jobs"
