#!/usr/bin/env bash
# Builds the FillRect/DrawLine fuzzer with clang (libFuzzer, ASan, UBSan) and
# runs it for a bounded time from the committed seed corpus. Exits non-zero
# on any crash, sanitizer finding or failed property.
# Needs: cmake, make, clang-14, libclang-rt-14-dev.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60, or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
dir=build-fuzz

clangxx=$(command -v clang++-14 || command -v clang++) || {
  echo "clang++ not found: install clang-14" >&2
  exit 1
}
cmake -S . -B "$dir" \
  -DCMAKE_CXX_COMPILER="$clangxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVILE_FUZZ=ON -DQUORVILE_TESTS=OFF -DQUORVILE_DESKTOP=OFF -DQUORVILE_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target picture_fuzzer

# The run grows its own corpus from a fresh copy of the seeds; the committed
# seeds stay as they are. Crash inputs land in $dir/artifacts/.
corpus=$dir/corpus
rm -rf "$corpus"
mkdir -p "$corpus" "$dir/artifacts"
cp tests/fuzz/corpus/* "$corpus"/

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One 21-byte operation per input; each checks two whole pictures.
"$dir/tests/fuzz/picture_fuzzer" "$corpus" \
  -max_total_time="$seconds" -max_len=21 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$dir/artifacts/"
echo "fuzz: ran ${seconds} s with no failure"
