#!/usr/bin/env bash
# For each of the nine paths: the size of quorvile's PNG and the time of its
# encoding (EncodePng into memory, the median of Google Benchmark's
# repetitions), beside ImageMagick's `convert picture.bmp picture.png` (its
# whole process less that of `convert picture.bmp null:`, which reads the
# same picture and writes nothing; medians of alternated pairs) and Pillow's
# default RGB PNG (Image.save into memory, median of repeated saves); and the
# size of the SVG.
# Needs: cmake, make, g++, libpng-dev, libbenchmark-dev, imagemagick,
# python3-pil.
# Usage: bench/format_figures.sh [PAIRS]   (default 15 ImageMagick pairs a path)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake make gcc g++ libpng-dev libbenchmark-dev imagemagick python3-pil
pairs=${1:-15}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel 6 --target quorvile-render quorvile_format_bench \
  process_pairs >/dev/null
render=$PWD/build-bench/quorvile-render
pairs_of=$PWD/build-bench/bench/process_pairs
convert=/usr/bin/convert # ImageMagick's own, whatever else PATH holds
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Our encoder: "path us bytes" per line, from the median row of each Png/N.
build-bench/bench/quorvile_format_bench --benchmark_filter='^Png/' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /^"Png\/[0-9]_median"$/ { split($1, n, /[\/_]/); print n[2], $4, $NF }' >"$out/ours"

printf '%-4s %10s %10s %10s %10s %10s %10s %10s\n' path "ours B" "ours us" "IM B" "IM us" \
  "Pillow B" "Pillow us" "SVG B"
for path in 1 2 3 4 5 6 7 8 9; do
  "$render" "$path" "$out/$path.bmp"
  "$render" "$path" "$out/$path.svg"
  "$convert" "$out/$path.bmp" "$out/$path.im.png"
  im=$("$pairs_of" "$pairs" 2 "$convert" "$out/$path.bmp" "$out/$path.im.png" -- \
    "$convert" "$out/$path.bmp" null:)
  im_us=$(awk '{ printf "%.0f", ($2 - $5) * 1000 }' <<<"$im")
  pillow=$(/usr/bin/python3 - "$out/$path.bmp" <<'EOF'
import io, statistics, sys, time
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
times, size = [], 0
for _ in range(21):
    buffer = io.BytesIO()
    start = time.perf_counter()
    picture.save(buffer, "PNG")
    times.append(time.perf_counter() - start)
    size = buffer.tell()
print(size, round(statistics.median(times) * 1e6))
EOF
)
  read -r ours_us ours_bytes < <(awk -v p="$path" '$1 == p { printf "%.0f %d\n", $2, $3 }' "$out/ours")
  printf '%-4s %10s %10s %10s %10s %10s %10s %10s\n' "$path" "$ours_bytes" "$ours_us" \
    "$(stat -c %s "$out/$path.im.png")" "$im_us" $pillow "$(stat -c %s "$out/$path.svg")"
done
