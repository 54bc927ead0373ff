#!/usr/bin/env bash
# The whole quorvile-render process against the floor of the same durable
# save (bench/save_floor.c), for BMP and PNG: both are run alternately, pair
# after pair, by bench/process_pairs.c (posix_spawn and wait4, timed with the
# monotonic clock and no process of its own in between), and the medians and
# their ratio are printed, with the peak resident memory of the renderer
# (the kernel's figure for each run) against the 4 MiB target.
# The files lie in /dev/shm where it can be written, so that the figure is the
# programs' and not the disk's.
# Needs: cmake, make, gcc, g++, libpng-dev.
# Usage: bench/save_floor.sh [PAIRS]   (default 60; at least 30)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make gcc g++ libpng-dev
pairs=${1:-60}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel 6 --target quorvile-render save_floor process_pairs >/dev/null
render=$PWD/build-bench/quorvile-render
floor=$PWD/build-bench/bench/save_floor
pairs_of=$PWD/build-bench/bench/process_pairs
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
out=$(mktemp -d "$base/quorvile-floor-XXXXXX")
trap 'rm -rf "$out"' EXIT

for ending in bmp png; do
  echo "$ending: quorvile-render 9 (A) against the floor (B), target 1.2, peak RSS target 4096 KiB"
  "$pairs_of" "$pairs" 5 "$render" 9 "$out/nine.$ending" -- "$floor" "$out/floor.bmp"
done
