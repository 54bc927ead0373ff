#!/usr/bin/python3
"""Reads a renderer's PNG and SVG files with readers of their own and checks
them against its BMP files of the same paths:
  - Pillow and ImageMagick decode each PNG to exactly the BMP's pixels;
  - xmllint --noout accepts each SVG, and rsvg-convert renders it;
  - every printed polyline point, rounded half to even (truncated for path 2),
    is a pixel of the drawing colour in the BMP wherever it lies inside the
    picture, the first point is the path's first pixel, and the count of
    points is the path's count of sample points.
Usage: check.py DIR   (DIR holds N.bmp, N.png, N.svg for N = 1..9)
"""
import math
import os
import re
import subprocess
import sys

from PIL import Image

# Sample points and first pixel of every path, as the catalogue defines them.
PATHS = {1: (754, (320, 240)), 2: (419, (320, 240)), 3: (315, (424, 230)),
         4: (629, (320, 440)), 5: (315, (320, 240)), 6: (3142, (183, 448)),
         7: (3142, (340, 444)), 8: (2667, (321, 244)), 9: (3142, (330, 390))}


def magick_rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def check(directory, n):
    problems = []
    bmp_file = os.path.join(directory, f"{n}.bmp")
    png_file = os.path.join(directory, f"{n}.png")
    svg_file = os.path.join(directory, f"{n}.svg")
    bmp = Image.open(bmp_file).convert("RGB")
    expected = bmp.tobytes()

    png = Image.open(png_file)
    if png.size != (640, 480):
        problems.append(f"PNG is {png.size}")
    if png.mode != "1" and png.mode != "P":
        problems.append(f"PNG mode {png.mode}, not indexed")
    if png.convert("RGB").tobytes() != expected:
        problems.append("Pillow decodes the PNG to other pixels")
    if magick_rgb(png_file) != magick_rgb(bmp_file):
        problems.append("ImageMagick decodes the PNG to other pixels")

    lint = subprocess.run(["xmllint", "--noout", svg_file], capture_output=True, text=True)
    if lint.returncode != 0:
        problems.append("xmllint: " + lint.stderr.strip())
    rendered = os.path.join(directory, f"{n}-rsvg.png")
    render = subprocess.run(["rsvg-convert", "-w", "1280", "-o", rendered, svg_file],
                            capture_output=True, text=True)
    if render.returncode != 0:
        problems.append("rsvg-convert: " + render.stderr.strip())
    elif Image.open(rendered).size != (1280, 960):
        problems.append(f"rsvg-convert rendered {Image.open(rendered).size}")

    svg = open(svg_file, encoding="utf-8").read()
    numbers = re.search(r' points="([^"]*)"', svg).group(1).split()
    count, first = PATHS[n]
    to_pixel = math.trunc if n == 2 else round  # round() halves to even
    drawing = bmp.getpixel(first)
    points = []
    for pair in numbers:
        x, y = pair.split(",")
        points.append((to_pixel(float(x)), to_pixel(float(y))))
    if len(points) != count:
        problems.append(f"{len(points)} points, expected {count}")
    if points and points[0] != first:
        problems.append(f"first point {points[0]}, expected {first}")
    off = [p for p in points if 0 <= p[0] < 640 and 0 <= p[1] < 480 and bmp.getpixel(p) != drawing]
    if off:
        problems.append(f"{len(off)} points are not drawn in the BMP, first {off[0]}")
    return problems


def main():
    directory = sys.argv[1]
    failed = 0
    for n in range(1, 10):
        problems = check(directory, n)
        print(("ok   " if not problems else "FAIL ") + f"path {n}" +
              "".join("\n     " + p for p in problems))
        failed += bool(problems)
    print(f"formats: {9 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
