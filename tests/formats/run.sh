#!/usr/bin/env bash
# Writes every path as BMP, PNG and SVG with a renderer, and a few SVGs with
# a --size of another shape, and checks them with independent readers
# (tests/formats/check.py): Pillow, ImageMagick, xmllint and rsvg-convert.
# The renderer may be a Windows one run through wine.
# With --same-svg-as, another renderer's SVG of every path must be the same
# bytes (the Windows renderer's against the Linux one's).
#   tests/formats/run.sh [--same-svg-as OTHER] RENDERER [WRAPPER...]
#   e.g. tests/formats/run.sh build/quorvile-render
#        tests/formats/run.sh --same-svg-as build/quorvile-render \
#          build-win/quorvile-render.exe tests/wine/wine-exec.sh
# Installs python3-pil, imagemagick, libxml2-utils and librsvg2-bin when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/packages.sh
ensure_packages python3 python3-pil imagemagick libxml2-utils librsvg2-bin
other=
if [ "${1:-}" = --same-svg-as ]; then
  other=$2
  shift 2
fi
render=$1
shift
out=$(mktemp -d /tmp/quorvile-formats-XXXXXX)
trap 'rm -rf "$out"' EXIT
for n in 1 2 3 4 5 6 7 8 9; do
  for ending in bmp png svg; do
    timeout 60 "$@" "$render" "$n" "$out/$n.$ending"
  done
done
# Wider, taller and a hair wider than 4:3, for a rounded path that runs past
# every edge and for the truncated one.
for n in 8 2; do
  for size in 1920x1080 1000x1000 641x480; do
    timeout 60 "$@" "$render" --size "$size" "$n" "$out/$n-$size.svg"
  done
done
different=0
if [ -n "$other" ]; then
  for n in 1 2 3 4 5 6 7 8 9; do
    timeout 60 "$other" "$n" "$out/$n-other.svg"
    cmp -s "$out/$n.svg" "$out/$n-other.svg" || { echo "FAIL path $n: the SVG differs from $other's"; different=1; }
  done
  [ "$different" -eq 0 ] && echo "ok   the SVGs are $other's, byte for byte"
fi
# Debian's own Python, the one python3-pil belongs to.
timeout 300 /usr/bin/python3 tests/formats/check.py "$out" && [ "$different" -eq 0 ]
