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
// is enough, otherwise as many more as it takes for the printed value to lie
// strictly inside the position's pixel square under rule (the same pixel, and
// never on a border: an integer for a truncated coordinate, a half for a
// rounded one); with exact, the shortest text that reads back as exactly v.
// A v on a border itself moves a hundredth into its pixel. Trailing zeros are
// dropped ("320", "12.1").
std::string SvgCoordinate(double v, PixelRule rule, bool exact = false);

// The SVG document of path id (1 to 9) in the two colours: one <svg> with the
// picture's viewBox, a background <rect> covering the whole viewport at the
// given size (the viewBox is centred in it), and one <path> of the lines the
// picture draws. Each line is cut where DrawLine cuts it (ClipLine): a
// sample point is printed by SvgCoordinate, an end point moved by the
// clipping as its pixel's centre, and a line the picture does not draw
// breaks the path into another run ("M"). Points whose texts would coincide
// while their positions differ are printed exactly. Rounded paths are moved
// by half a pixel, so that each position lies in the square of its pixel;
// the viewBox keeps the stroke to the picture (a clip path does it when the
// size is not 4:3). Empty for any other id.
std::string SvgPicture(PathId id, Colour background, Colour drawing, SvgSize size = {});
