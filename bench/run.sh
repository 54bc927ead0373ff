#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them; arguments go
# to Google Benchmark, e.g. --benchmark_filter='Render/9|Floor/9'. Ends with
# the ratios: each path's render over its floor, saving over a plain overwrite.
# Needs: cmake, make, g++, libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make g++ libbenchmark-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target quorvile_bench >/dev/null
exec build-bench/bench/quorvile_bench "$@"
