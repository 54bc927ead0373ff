#!/usr/bin/env bash
# Renders the nine paths with quorvile-render (white on black, as the desktop
# program starts) and tiles them, scaled to a third, into docs/paths.png for
# the README. Reproducible: the same pictures give the same PNG bytes.
# Needs: cmake, make, g++, imagemagick (montage; fonts-dejavu-core for labels).
# Usage: scripts/make_readme_picture.sh [OUTPUT]   (default docs/paths.png)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/paths.png}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVILE_BENCH=ON \
  -DBUILD_TESTING=OFF -DQUORVILE_DESKTOP=OFF >/dev/null
cmake --build build-bench --parallel "$(nproc)" --target quorvile-render >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tiles=()
for path in 1 2 3 4 5 6 7 8 9; do
  build-bench/quorvile-render "$path" "$work/$path.bmp"
  tiles+=("$work/$path.bmp")
done

# Each tile is labelled "path N" from its file name, when the font is there.
label=()
if convert -list font 2>/dev/null | grep -q 'Font: DejaVu-Sans$'; then
  label=(-font DejaVu-Sans -pointsize 13 -fill '#d0d0d0' -label 'path %t')
fi
mkdir -p "$(dirname "$output")"
# Grey levels in a 16-entry palette keep the file small; no time stamps.
montage "${label[@]}" "${tiles[@]}" -resize 213x160 -tile 3x3 -geometry +4+4 \
  -background '#202020' -colorspace Gray -colors 16 -strip \
  -define png:compression-level=9 -define png:exclude-chunks=date,time "PNG8:$output"
echo "wrote $output ($(stat -c %s "$output") bytes)"
