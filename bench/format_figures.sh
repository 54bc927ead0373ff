#!/usr/bin/env bash
# For each of the nine paths: the size of quorvile's PNG and the time of its
# encoding (EncodePng into memory, the median of Google Benchmark's
# repetitions), beside the smallest lossless file of the optimisers Debian
# packages: zopflipng -m, optipng -o7 and pngcrush -brute, each given
# quorvile's own file (oxipng is not in Debian 12; it is used when found on
# PATH, as `oxipng -o max -Z`); the ratio of ours to the smallest; and the
# size of the SVG.
# Needs: cmake, make, g++, libpng-dev, libbenchmark-dev, zopfli, optipng,
# pngcrush.
# Usage: bench/format_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make gcc g++ libpng-dev libbenchmark-dev zopfli optipng pngcrush
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel 4 --target quorvile-render quorvile_format_bench >/dev/null
render=$PWD/build-bench/quorvile-render
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Our encoder: "path us bytes" per line, from the median row of each Png/N.
build-bench/bench/quorvile_format_bench --benchmark_filter='^Png/' --benchmark_repetitions=9 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /^"Png\/[0-9]_median"$/ { split($1, n, /[\/_]/); print n[2], $4, $NF }' >"$out/ours"

printf '%-4s %8s %8s %9s %9s %9s %9s %9s %6s %8s\n' path "ours B" "ours us" zopflipng \
  optipng pngcrush oxipng smallest ratio "SVG B"
for path in 1 2 3 4 5 6 7 8 9; do
  "$render" "$path" "$out/$path.png"
  "$render" "$path" "$out/$path.svg"
  zopflipng -m -y "$out/$path.png" "$out/$path.zopfli.png" >/dev/null
  optipng -quiet -o7 -out "$out/$path.optipng.png" "$out/$path.png"
  pngcrush -q -brute "$out/$path.png" "$out/$path.pngcrush.png" >/dev/null 2>&1
  tools="zopfli optipng pngcrush"
  oxipng=-
  if command -v oxipng >/dev/null; then
    oxipng -q -o max -Z --out "$out/$path.oxipng.png" "$out/$path.png"
    oxipng=$(stat -c %s "$out/$path.oxipng.png")
    tools="$tools oxipng"
  fi
  smallest=$(for t in $tools; do stat -c %s "$out/$path.$t.png"; done | sort -n | head -1)
  read -r ours_us ours_bytes < <(awk -v p="$path" '$1 == p { printf "%.0f %d\n", $2, $3 }' "$out/ours")
  printf '%-4s %8s %8s %9s %9s %9s %9s %9s %6s %8s\n' "$path" "$ours_bytes" "$ours_us" \
    "$(stat -c %s "$out/$path.zopfli.png")" "$(stat -c %s "$out/$path.optipng.png")" \
    "$(stat -c %s "$out/$path.pngcrush.png")" "$oxipng" "$smallest" \
    "$(awk -v a="$ours_bytes" -v b="$smallest" 'BEGIN { printf "%.3f", a / b }')" \
    "$(stat -c %s "$out/$path.svg")"
done
