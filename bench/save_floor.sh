#!/usr/bin/env bash
# The whole quorvile-render process against the floor of the same durable
# save (bench/save_floor.c), for BMP and PNG: both are run alternately, pair
# after pair, and the medians and their ratio are printed, with the peak
# resident memory of the renderer against the 4 MiB target.
# The files lie in /dev/shm where it can be written, so that the figure is the
# programs' and not the disk's.
# Needs: cmake, make, gcc, g++, libpng-dev, time.
# Usage: bench/save_floor.sh [PAIRS]   (default 60; at least 30)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make gcc g++ libpng-dev time
pairs=${1:-60}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DQUORVILE_TESTS=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel 6 --target quorvile-render save_floor >/dev/null
render=$PWD/build-bench/quorvile-render
floor=$PWD/build-bench/bench/save_floor
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
out=$(mktemp -d "$base/quorvile-floor-XXXXXX")
trap 'rm -rf "$out"' EXIT

# Wall time of one run in nanoseconds.
ns() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1e6 }'; }

for ending in bmp png; do
  : >"$out/render" && : >"$out/floor"
  for ((i = 0; i < pairs; i++)); do
    ns "$render" 9 "$out/nine.$ending" >>"$out/render"
    ns "$floor" "$out/floor.bmp" >>"$out/floor"
  done
  r=$(median <"$out/render")
  f=$(median <"$out/floor")
  peak=$(/usr/bin/time -f %M "$render" 9 "$out/nine.$ending" 2>&1 >/dev/null)
  awk -v e="$ending" -v r="$r" -v f="$f" -v p="$peak" -v n="$pairs" 'BEGIN {
    printf "%s: quorvile-render 9 %s ms, floor %s ms, ratio %.2f (target 1.2), %d pairs, peak RSS %d KiB (target 4096)\n", e, r, f, r / f, n, p }'
done
