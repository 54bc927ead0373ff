// What the expected-file tables share (tests/golden_test.cpp for the BMP and
// SVG files, tests/png_golden_test.cpp for the Linux PNG files): the colour
// pairs, a row, and the check of a file the program wrote. Portable.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "paths/path_table.h"
#include "paths/picture.h"

struct ColourPair {
  const char* name;
  Colour background, drawing;
};

// The start colours, their inverse, and a pair whose six bytes all differ,
// so that a swapped byte order shows too.
constexpr ColourPair kWhiteOnBlack{
    .name = "WhiteOnBlack", .background = 0x000000, .drawing = 0xFFFFFF};
constexpr ColourPair kBlackOnWhite{
    .name = "BlackOnWhite", .background = 0xFFFFFF, .drawing = 0x000000};
constexpr ColourPair kPeachOnNavy{
    .name = "PeachOnNavy", .background = 0x563412, .drawing = 0xBADCFE};

// One expected file: a path in two colours, and the SHA-256 of the whole file.
struct GoldenFile {
  PathId path;
  ColourPair colours;
  const char* sha256;
};

// How a failing row names itself in GoogleTest's report.
void PrintTo(const GoldenFile& g, std::ostream* os);

// A name in dir for the file a row pins, ending in ending (".bmp").
std::string GoldenName(const std::string& dir, const GoldenFile& g, const char* ending);

// Checks the file the program wrote under name, read back and then removed:
// its size (when given) and its SHA-256, which must be the row's. A failure
// prints the new hash and the quorvile-render command that writes the file,
// for its review.
void ExpectGoldenFile(const std::string& name, const GoldenFile& g, const char* ending,
                      size_t size = 0);
