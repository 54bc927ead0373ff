#!/usr/bin/env bash
# Builds the FillRect/DrawLine fuzzer with clang (libFuzzer, ASan, UBSan) and
# runs it from the committed seed corpus for a bounded number of inputs, at
# most a bounded time. Exits non-zero on any crash, sanitizer finding or
# failed property; prints how many DrawLine and FillRect calls it checked.
# Needs: cmake, make, clang-14, libclang-rt-14-dev.
# Usage: scripts/fuzz.sh [INPUTS [SECONDS]]
#   INPUTS   inputs to run (default 350000, or FUZZ_INPUTS): some 12 million
#            calls, about two minutes on the development machine
#   SECONDS  the run stops here whatever INPUTS says (default 300, or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
inputs=${1:-${FUZZ_INPUTS:-350000}}
seconds=${2:-${FUZZ_SECONDS:-300}}
dir=build-fuzz

clangxx=$(command -v clang++-14 || command -v clang++) || {
  echo "clang++ not found: install clang-14" >&2
  exit 1
}
cmake -S . -B "$dir" \
  -DCMAKE_CXX_COMPILER="$clangxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVILE_FUZZ=ON -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF -DQUORVILE_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target picture_fuzzer

# The run grows its own corpus from a fresh copy of the seeds; the committed
# seeds stay as they are. Crash inputs land in $dir/artifacts/.
corpus=$dir/corpus
rm -rf "$corpus"
mkdir -p "$corpus" "$dir/artifacts"
cp tests/fuzz/corpus/* "$corpus"/

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Up to 64 operations of 21 bytes per input (picture_fuzzer.cpp), and inputs
# of any length from the start rather than grown slowly.
"$dir/tests/fuzz/picture_fuzzer" "$corpus" \
  -runs="$inputs" -max_total_time="$seconds" -max_len=1344 -len_control=0 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$dir/artifacts/"
echo "fuzz: ran with no failure"
