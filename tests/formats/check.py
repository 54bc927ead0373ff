#!/usr/bin/python3
"""Reads a renderer's PNG and SVG files with readers of their own and checks
them against its BMP files of the same paths:
  - Pillow and ImageMagick decode each PNG to exactly the BMP's pixels, and
    the file is at most its path's size bound;
  - xmllint --noout accepts each SVG, and rsvg-convert renders it;
  - every printed vertex lies strictly inside a pixel's square (never on a
    border, after the half-pixel shift of the rounded paths), and that pixel,
    rounded half to even (truncated for path 2), is a pixel of the drawing
    colour in the BMP; the first vertex is the path's first pixel, and an
    unbroken path has one vertex for every sample point;
  - every pixel rsvg-convert lights at 640x480 lies within one pixel of a
    pixel the BMP draws;
  - the SVGs written with a --size of another shape (N-WxH.svg) render with
    no transparent pixel.
Usage: check.py DIR   (DIR holds N.bmp, N.png, N.svg for N = 1..9, and any
number of N-WxH.svg)
"""
import math
import os
import re
import subprocess
import sys

from PIL import Image, ImageChops, ImageFilter

# Sample points and first pixel of every path, as the catalogue defines them.
PATHS = {1: (754, (320, 240)), 2: (419, (320, 240)), 3: (315, (424, 230)),
         4: (629, (320, 440)), 5: (315, (320, 240)), 6: (3142, (183, 448)),
         7: (3142, (340, 444)), 8: (2667, (321, 244)), 9: (3142, (330, 390))}
TRUNCATED = {2}
BACKGROUND, DRAWING = (0, 0, 0), (255, 255, 255)  # the renderer's start colours

# The largest PNG file of each path, white on black, in bytes: a quarter above
# what the Linux codec writes (whose bytes its unit tests pin), so that
# another codec (the Windows one: Wine's is 3 to 15% larger) may compress
# less well but never fall back to an RGB or a barely compressed file.
PNG_BOUND = {1: 5940, 2: 4300, 3: 4110, 4: 7870, 5: 6030, 6: 19370, 7: 16550,
             8: 16330, 9: 20460}


def magick_rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def subpaths(svg):
    """The drawn vertices as lists of (x, y) texts, one list per subpath."""
    match = re.search(r' d="([^"]*)"', svg)
    if match:
        return [part.split() for part in match.group(1).split("M") if part.strip()]
    match = re.search(r' points="([^"]*)"', svg)
    return [match.group(1).split()] if match else []


def on_border(text, truncated):
    """Whether a printed coordinate lies on a border of the pixel grid: an
    integer for a truncated path, an exact half for a rounded one (which the
    document moves by half a pixel)."""
    v = float(text)
    return v == math.floor(v) if truncated else v - math.floor(v) == 0.5


def check_svg(directory, n, bmp, problems):
    svg_file = os.path.join(directory, f"{n}.svg")
    lint = subprocess.run(["xmllint", "--noout", svg_file], capture_output=True, text=True)
    if lint.returncode != 0:
        problems.append("xmllint: " + lint.stderr.strip())
    rendered = os.path.join(directory, f"{n}-rsvg.png")
    render = subprocess.run(["rsvg-convert", "-o", rendered, svg_file],
                            capture_output=True, text=True)
    if render.returncode != 0:
        problems.append("rsvg-convert: " + render.stderr.strip())
        return

    svg = open(svg_file, encoding="utf-8").read()
    count, first = PATHS[n]
    truncated = n in TRUNCATED
    to_pixel = math.trunc if truncated else round  # round() halves to even
    runs = subpaths(svg)
    texts = [pair.split(",") for run in runs for pair in run]
    border = [t for pair in texts for t in pair if on_border(t, truncated)]
    if border:
        problems.append(f"{len(border)} coordinates lie on a pixel border, first {border[0]}")
    points = [(to_pixel(float(x)), to_pixel(float(y))) for x, y in texts]
    if len(runs) == 1 and len(points) != count:
        problems.append(f"{len(points)} points, expected {count}")
    if points and points[0] != first:
        problems.append(f"first point {points[0]}, expected {first}")
    outside = [p for p in points if not (0 <= p[0] < 640 and 0 <= p[1] < 480)]
    if len(runs) > 1 and outside:
        problems.append(f"{len(outside)} vertices of a clipped path lie outside, first {outside[0]}")
    off = [p for p in points if p not in outside and bmp.getpixel(p) != DRAWING]
    if off:
        problems.append(f"{len(off)} points are not drawn in the BMP, first {off[0]}")

    # Lit in rsvg's picture: more of the drawing colour than the 1/255 that
    # the anti-aliasing's rounding leaves (path 4 has one such pixel two
    # pixels beside a long diagonal). Near the curve: a drawn pixel of the
    # BMP within one pixel (the drawn pixels grown by one).
    picture = Image.open(rendered).convert("RGB")
    if picture.size != (640, 480):
        problems.append(f"rsvg-convert rendered {picture.size}")
        return
    background = Image.new("RGB", picture.size, BACKGROUND)
    lit = ImageChops.difference(picture, background).convert("L").point(lambda v: 255 if v > 1 else 0)
    drawn = ImageChops.difference(bmp, background).convert("L").point(lambda v: 255 if v else 0)
    near = drawn.filter(ImageFilter.MaxFilter(3))
    far = ImageChops.subtract(lit, near)
    if far.getbbox():
        pixels = [(x, y) for y in range(480) for x in range(640) if far.getpixel((x, y))]
        problems.append(f"rsvg lights {len(pixels)} pixels more than a pixel away from the "
                        f"picture, first {pixels[0]}")


def check_sized(directory, name):
    """An SVG of another shape: rendered at its own size, no pixel is transparent."""
    svg_file = os.path.join(directory, name)
    rendered = svg_file[:-4] + "-rsvg.png"
    render = subprocess.run(["rsvg-convert", "-o", rendered, svg_file],
                            capture_output=True, text=True)
    if render.returncode != 0:
        return ["rsvg-convert: " + render.stderr.strip()]
    w, h = map(int, re.match(r"\d+-(\d+)x(\d+)\.svg$", name).groups())
    picture = Image.open(rendered).convert("RGBA")
    if picture.size != (w, h):
        return [f"rsvg-convert rendered {picture.size}"]
    alpha = picture.getchannel("A")
    low, _ = alpha.getextrema()
    if low < 255:
        clear = sum(1 for v in alpha.getdata() if v < 255)
        return [f"{clear} pixels are not opaque"]
    return []


def check(directory, n):
    problems = []
    bmp_file = os.path.join(directory, f"{n}.bmp")
    png_file = os.path.join(directory, f"{n}.png")
    bmp = Image.open(bmp_file).convert("RGB")
    expected = bmp.tobytes()

    png = Image.open(png_file)
    if png.size != (640, 480):
        problems.append(f"PNG is {png.size}")
    if png.mode not in ("1", "P"):
        problems.append(f"PNG mode {png.mode}, not 1-bit")
    if png.convert("RGB").tobytes() != expected:
        problems.append("Pillow decodes the PNG to other pixels")
    if magick_rgb(png_file) != magick_rgb(bmp_file):
        problems.append("ImageMagick decodes the PNG to other pixels")
    size = os.path.getsize(png_file)
    if size > PNG_BOUND[n]:
        problems.append(f"PNG is {size} bytes, more than {PNG_BOUND[n]}")

    check_svg(directory, n, bmp, problems)
    return problems


def main():
    directory = sys.argv[1]
    failed = 0
    for n in range(1, 10):
        problems = check(directory, n)
        print(("ok   " if not problems else "FAIL ") + f"path {n}" +
              "".join("\n     " + p for p in problems))
        failed += bool(problems)
    sized = sorted(f for f in os.listdir(directory) if re.match(r"\d+-\d+x\d+\.svg$", f))
    for name in sized:
        problems = check_sized(directory, name)
        print(("ok   " if not problems else "FAIL ") + name +
              "".join("\n     " + p for p in problems))
        failed += bool(problems)
    total = 9 + len(sized)
    print(f"formats: {total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
