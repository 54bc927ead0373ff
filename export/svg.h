// SVG drawing of one path: exact geometry at any size. Portable.
#pragma once

#include <string>

#include "paths/path_table.h"
#include "paths/picture.h"

// The width and height the document asks for; its viewBox is always the
// 640x480 picture.
struct SvgSize {
  int width = kPictureWidth;
  int height = kPictureHeight;
};

// One coordinate of a position for the document: with two decimals when that
// is enough, otherwise as many more as it takes for the printed value to
// become the same pixel under rule; with exact, the shortest text that reads
// back as exactly v. Trailing zeros are dropped ("320", "12.5").
std::string SvgCoordinate(double v, PixelRule rule, bool exact = false);

// The SVG document of path id (1 to 9) in the two colours: one <svg> with the
// picture's viewBox, a background <rect> filling it, and one <polyline>
// through the sample points' positions in drawing order, each coordinate
// printed by SvgCoordinate; points whose texts would coincide while their
// positions differ are printed exactly. Rounded paths are moved by half a
// pixel, so that each position lies in the square of its pixel and the
// viewBox clips what the picture clips (a clip path does it when size is not
// 4:3). Empty for any other id.
std::string SvgPicture(PathId id, Colour background, Colour drawing, SvgSize size = {});
