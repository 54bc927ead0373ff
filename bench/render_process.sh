#!/usr/bin/env bash
# Measures the whole quorvile-render process for each path: the median wall
# time of repeated runs (hyperfine when installed, else a timed loop) and the
# peak resident memory from /usr/bin/time -v, against the 4 MiB target.
# Pictures go to a tmpfs when there is one, so the figure is the program's
# and not the disk's (every write ends in fsync).
# Needs: cmake, make, g++, time; hyperfine optional.
# Usage: bench/render_process.sh [RUNS]   (default 30 per path)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make g++ time hyperfine
runs=${1:-30}
target_kib=4096

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target quorvile-render >/dev/null
render=$PWD/build-bench/quorvile-render

base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
out=$(mktemp -d "$base/quorvile-process-XXXXXX")
trap 'rm -rf "$out"' EXIT
echo "binary $render, pictures in $out, $runs runs per path"

# Median wall time in milliseconds of $runs runs of one command.
median_ms() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --style none --warmup 3 --runs "$runs" --export-csv "$out/t.csv" "$*" >/dev/null 2>&1
    # command,mean,stddev,median,user,system,min,max (seconds); the command may hold commas.
    tail -n 1 "$out/t.csv" | awk -F, '{ printf "%.3f", $(NF-4) * 1000 }'
  else
    local i start end
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      echo $((end - start))
    done | sort -n | awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6 }'
  fi
}

# Peak resident set size in KiB of one run.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

worst=0
printf '%-5s %12s %14s\n' path "median ms" "peak RSS KiB"
for path in 1 2 3 4 5 6 7 8 9; do
  ms=$(median_ms "$render" "$path" "$out/$path.bmp")
  peak=0
  for _ in 1 2 3; do
    kib=$(peak_kib "$render" "$path" "$out/$path.bmp")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  [ "$peak" -gt "$worst" ] && worst=$peak
  printf '%-5s %12s %14s\n' "$path" "$ms" "$peak"
done
if [ "$worst" -le "$target_kib" ]; then
  echo "peak RSS $worst KiB: within the $target_kib KiB target"
else
  echo "peak RSS $worst KiB: over the $target_kib KiB target"
fi
