// The expected PNG files of the Linux codec: the SHA-256 of every path's PNG
// white on black, and of a few in colours whose six bytes all differ (so that
// a swapped byte order shows), each as quorvile-render puts it on disk
// (EncodePng, then FsReplaceFile). Any moved pixel, palette or header byte,
// and any change of filtering or compression, fails here. The bytes are
// zlib's and libpng's as Debian 12 ships them; the Windows codec's files are
// pinned by their decoded pixels and their size instead (tests/formats).
//
// The hashes were taken from the program as it stands and checked against
// sha256sum of quorvile-render's files. A deliberate change of a file is
// reviewed like this:
//   1. Run the suite: each failing row prints the new hash and the
//      quorvile-render command that writes its file.
//   2. Write the file with that command, before and after the change; check
//      that `compare -metric AE old.png new.png null:` (ImageMagick) says 0,
//      that `pngcheck` accepts it, and that the size moved the way you meant.
//   3. Check the new hash with `sha256sum`, put it in the table, and commit it
//      with the code change, saying why the file changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "paths/render.h"
#include "platform/file_system.h"
#include "platform/png.h"
#include "tests/support.h"

namespace {

struct ColourPair {
  const char* name;
  Colour background, drawing;
};

constexpr ColourPair kWhiteOnBlack{
    .name = "WhiteOnBlack", .background = 0x000000, .drawing = 0xFFFFFF};
constexpr ColourPair kPeachOnNavy{
    .name = "PeachOnNavy", .background = 0x563412, .drawing = 0xBADCFE};

struct GoldenPng {
  PathId path;
  ColourPair colours;
  const char* sha256;  // of the whole PNG file
};

// A colour as quorvile-render takes it: RRGGBB, red first.
std::string WebColour(Colour c) {
  char text[7];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(RgbOfColour(c)));
  return text;
}

// How a failing row names itself in GoogleTest's report.
void PrintTo(const GoldenPng& g, std::ostream* os) {
  *os << "path " << g.path << ", " << g.colours.name;
}

// How to write the file a row pins, for its review.
std::string RenderCommand(const GoldenPng& g) {
  return "quorvile-render --background " + WebColour(g.colours.background) + " --drawing " +
         WebColour(g.colours.drawing) + " " + std::to_string(g.path) + " " +
         std::to_string(g.path) + "-" + g.colours.name + ".png";
}

class GoldenPngTest : public testing::TestWithParam<GoldenPng> {
 protected:
  void SetUp() override {
    dir_ = MakeTestDirectory("png-golden");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { RemoveTestDirectory(dir_); }
  std::string dir_;
};

TEST_P(GoldenPngTest, PngFileHasTheExpectedSha256) {
  const GoldenPng& g = GetParam();
  const auto picture = std::make_unique<Picture>();
  ASSERT_TRUE(RenderPath(*picture, g.path, g.colours.background, g.colours.drawing));
  std::vector<uint8_t> png;
  std::string reason;
  ASSERT_TRUE(EncodePng(*picture, png, &reason)) << reason;
  const std::string name = dir_ + "/" + std::to_string(g.path) + ".png";
  const FsBytes parts[] = {png};
  ASSERT_TRUE(FsReplaceFile(name, parts, &reason)) << reason;
  EXPECT_EQ(Sha256OfBytes(ReadFile(name)), g.sha256)
      << "the PNG changed; review it with\n  " << RenderCommand(g);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GoldenPngTest,
    testing::Values(
        GoldenPng{.path = 1,
                  .colours = kWhiteOnBlack,
                  .sha256 = "895817227775dcbf174c6f0c4cb967585b36a422b099513b29ebb88816140425"},
        GoldenPng{.path = 2,
                  .colours = kWhiteOnBlack,
                  .sha256 = "072f654ebc03e1b4b72d05c5b9c53a1a2ed636af48d4d0bdd1378bdc36dfe338"},
        GoldenPng{.path = 3,
                  .colours = kWhiteOnBlack,
                  .sha256 = "e01319e0ed35cfedd72982553b331e737d465acc3663623b188cc9e45e4aad29"},
        GoldenPng{.path = 4,
                  .colours = kWhiteOnBlack,
                  .sha256 = "46d4d3f74c8ce825c35ac8d9fcf51e0d7a85931a96f93626a569a7c9528e344d"},
        GoldenPng{.path = 5,
                  .colours = kWhiteOnBlack,
                  .sha256 = "404859a90c9225e6224bbd9b00b053da387c09336510adf989058c2fbdaa14ce"},
        GoldenPng{.path = 6,
                  .colours = kWhiteOnBlack,
                  .sha256 = "6a82277d99a6ce6f7b40220d3473b116f1c6e13e4132637c9e521df3aed7836b"},
        GoldenPng{.path = 7,
                  .colours = kWhiteOnBlack,
                  .sha256 = "2ba7d7c866d960754998fd766e6894d3bd2ebe5da63797f725aabab7937cacdb"},
        GoldenPng{.path = 8,
                  .colours = kWhiteOnBlack,
                  .sha256 = "85f5ad53e2cbdda3603e4be3ffff56e4b7c788cccee74fa3196ca3d8082c7e73"},
        GoldenPng{.path = 9,
                  .colours = kWhiteOnBlack,
                  .sha256 = "1253cdcbacbba5d267268bfe94ea1c355f4c64bebe394c9e314319da2120af4f"},
        GoldenPng{.path = 1,
                  .colours = kPeachOnNavy,
                  .sha256 = "f90d10f8f7d0393d56350793d4cded9ac3f250ac3f118b5bcfb9480b61084ffe"},
        GoldenPng{.path = 2,
                  .colours = kPeachOnNavy,
                  .sha256 = "f0f20107ce8b31ae08628a40b40e2289b01f0f64492f6198430baa407bcae41b"},
        GoldenPng{.path = 8,
                  .colours = kPeachOnNavy,
                  .sha256 = "5ce413d6f5d8d5bcb01a15dbbf23f67d0767fdae0707a7a750be474435d24a39"},
        GoldenPng{.path = 9,
                  .colours = kPeachOnNavy,
                  .sha256 = "dfc4d29e402145e9cd10220be6cdb7f2c86103692cd3016e988d14f1422fd60b"}),
    [](const auto& info) {
      return "Path" + std::to_string(info.param.path) + "_" + info.param.colours.name;
    });

}  // namespace
