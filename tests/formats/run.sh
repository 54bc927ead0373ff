#!/usr/bin/env bash
# Writes every path as BMP, PNG and SVG with a renderer and checks them with
# independent readers (tests/formats/check.py): Pillow, ImageMagick, xmllint
# and rsvg-convert. The renderer may be a Windows one run through wine.
#   tests/formats/run.sh RENDERER [WRAPPER...]
#   e.g. tests/formats/run.sh build/quorvile-render
#        tests/formats/run.sh build-win/quorvile-render.exe tests/wine/wine-exec.sh
# Installs python3-pil, imagemagick, libxml2-utils and librsvg2-bin when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/packages.sh
ensure_packages python3 python3-pil imagemagick libxml2-utils librsvg2-bin
render=$1
shift
out=$(mktemp -d /tmp/quorvile-formats-XXXXXX)
trap 'rm -rf "$out"' EXIT
for n in 1 2 3 4 5 6 7 8 9; do
  for ending in bmp png svg; do
    timeout 60 "$@" "$render" "$n" "$out/$n.$ending"
  done
done
# Debian's own Python, the one python3-pil belongs to.
timeout 300 /usr/bin/python3 tests/formats/check.py "$out"
