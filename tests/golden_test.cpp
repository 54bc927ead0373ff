// The expected files: the SHA-256 of the 921,654-byte BMP file of every path
// in a few colour pairs, and of every path's SVG document, each as the
// program's own writer puts it on disk (the save command's WritePicture, the
// renderer's SVG through FsReplaceFile). Any moved pixel, changed colour
// byte, header byte or printed coordinate fails here, on every platform
// build alike. The PNG files, which each platform's codec writes, are pinned
// beside the codec's tests.
//
// The hashes were taken from the program as it stands and checked against
// sha256sum of quorvile-render's files. A deliberate change of a file is
// reviewed like this:
//   1. Run the suite: each failing row prints the new hash and the
//      quorvile-render command that writes its picture.
//   2. Write the picture with that command (before and after the change) and
//      look at it; `compare old.bmp new.bmp diff.png` (ImageMagick) shows
//      which pixels moved. Only a change you meant may show.
//   3. Check the new hash with `sha256sum`, put it in the table, and commit it
//      with the code change, saying why the picture changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/save_picture.h"
#include "export/svg.h"
#include "paths/render.h"
#include "platform/file_system.h"
#include "tests/golden.h"

namespace {

using GoldenPicture = GoldenFile;

// The files are written in the system's temporary directory.
std::string TemporaryName(const GoldenPicture& g, const char* ending) {
  return GoldenName(std::filesystem::temp_directory_path().string(), g, ending);
}

class GoldenPictureTest : public testing::TestWithParam<GoldenPicture> {};

TEST_P(GoldenPictureTest, BmpFileHasTheExpectedSha256) {
  const GoldenPicture& g = GetParam();
  const auto picture = std::make_unique<Picture>();
  ASSERT_TRUE(RenderPath(*picture, g.path, g.colours.background, g.colours.drawing));
  const std::string name = TemporaryName(g, ".bmp");
  ASSERT_EQ(WritePicture(*picture, name), 1);
  ExpectGoldenFile(name, g, ".bmp", 921654);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GoldenPictureTest,
    testing::Values(
        GoldenPicture{.path = 1,
                      .colours = kWhiteOnBlack,
                      .sha256 = "73ddd941d0a1b5f537cf279e8900d756709d5a033612a78eb186bc6292e2489e"},
        GoldenPicture{.path = 1,
                      .colours = kBlackOnWhite,
                      .sha256 = "e5a859cf7ef4ddd9581ad43a333d6aac987598e15fac0a8e31064299e4994eae"},
        GoldenPicture{.path = 1,
                      .colours = kPeachOnNavy,
                      .sha256 = "45696d909d34946876f1c323036a24aa853ce2de942916483e68545a0b8be733"},
        GoldenPicture{.path = 2,
                      .colours = kWhiteOnBlack,
                      .sha256 = "099ea6b29523375b2b6231f1a7d794743b5c3e8bdc02c72911219ae27395f01a"},
        GoldenPicture{.path = 2,
                      .colours = kBlackOnWhite,
                      .sha256 = "89f32454d7e2be531d453ff310abff3a1dc15376f6a662f82beeca1e82269110"},
        GoldenPicture{.path = 2,
                      .colours = kPeachOnNavy,
                      .sha256 = "f26eeccc05fdabcda85652efcc79bbad3683f22e38bda5e6f915ac2cebbee935"},
        GoldenPicture{.path = 3,
                      .colours = kWhiteOnBlack,
                      .sha256 = "36fff2381628f079c161036b966f0e2352d1cb196de1d55f4fa8eb39b73c76fa"},
        GoldenPicture{.path = 3,
                      .colours = kBlackOnWhite,
                      .sha256 = "c975adf3a95d2eeb5fb0465afb42ba55ff565d76f7cc5c5014f39f002388471f"},
        GoldenPicture{.path = 3,
                      .colours = kPeachOnNavy,
                      .sha256 = "cc34a3acf5c90b5c6e1b3a60b395796fd1f364e909f89766fcf171c5500e98c2"},
        GoldenPicture{.path = 4,
                      .colours = kWhiteOnBlack,
                      .sha256 = "21a25ee6a8c944221635a2f2bd595fafa4f868b07c13e5927e537b7412933d34"},
        GoldenPicture{.path = 4,
                      .colours = kBlackOnWhite,
                      .sha256 = "c751056916c286eeed4ed19468138e25098ce09ebc7beecab1ea39f17cf1800a"},
        GoldenPicture{.path = 4,
                      .colours = kPeachOnNavy,
                      .sha256 = "dde250e802b412fb1500fee9cddb508ab1143e2947d14d59351c1f5ffc5b5bdc"},
        GoldenPicture{.path = 5,
                      .colours = kWhiteOnBlack,
                      .sha256 = "763c1e8064326a64154945ec9b18f7d26ed5be326857650542647ecf9e920645"},
        GoldenPicture{.path = 5,
                      .colours = kBlackOnWhite,
                      .sha256 = "1e7978c092620fbdc44dde4761d0a2b2295d36218dd379a173124e6b8c3198a3"},
        GoldenPicture{.path = 5,
                      .colours = kPeachOnNavy,
                      .sha256 = "0511c70b83aa2c5e400183d1043e13911219fc4a6fa2d3b558e7c65cdf81a109"},
        GoldenPicture{.path = 6,
                      .colours = kWhiteOnBlack,
                      .sha256 = "3666bca839a7a3db00933518f051fe2e39af58e4577bfe5579da858853e1799a"},
        GoldenPicture{.path = 6,
                      .colours = kBlackOnWhite,
                      .sha256 = "172e1fedbf7abc7e28aee0c2c78a10b5673cd93358c2729de0463b978fd825dc"},
        GoldenPicture{.path = 6,
                      .colours = kPeachOnNavy,
                      .sha256 = "d49aa2a609cae6f75825489b487b946411c321351e1be06d73a1bfbea4c45120"},
        GoldenPicture{.path = 7,
                      .colours = kWhiteOnBlack,
                      .sha256 = "98d1a0ffb5f134ed9cbc2269a2526405036fab77eb30cd2480fe131910a6b0ba"},
        GoldenPicture{.path = 7,
                      .colours = kBlackOnWhite,
                      .sha256 = "12db0a82ba950ed396416b5ced7e8b29a33b8542e87555cc3d73fc0fd6a925f5"},
        GoldenPicture{.path = 7,
                      .colours = kPeachOnNavy,
                      .sha256 = "6225f0e4d3e50828ce33bcc98081495c641f1a6ee5579118b6013a9b655470f3"},
        GoldenPicture{.path = 8,
                      .colours = kWhiteOnBlack,
                      .sha256 = "b1ac442b816e5184f28e11b94a1c162df5c8d82cbe66234be3c5e9062c4c7f46"},
        GoldenPicture{.path = 8,
                      .colours = kBlackOnWhite,
                      .sha256 = "86e91f6c4709638e35ea09b23e07ffe926e8422722ac309c5fd24aad2d3c9e64"},
        GoldenPicture{.path = 8,
                      .colours = kPeachOnNavy,
                      .sha256 = "bde6a5a97e86de2093f3e636e0d5e5ff6fc4b5a064256b9da279519895753913"},
        GoldenPicture{.path = 9,
                      .colours = kWhiteOnBlack,
                      .sha256 = "d322ed757849d7c0fff0f308e5f3e28fb8654aba59b92ad53213edd52a8c9862"},
        GoldenPicture{.path = 9,
                      .colours = kBlackOnWhite,
                      .sha256 = "595d8b93814f2fb1ad19296304746b17264bb60dbaff525596d6247babe17d48"},
        GoldenPicture{
            .path = 9,
            .colours = kPeachOnNavy,
            .sha256 = "bc6a7f7668fae62fb7ee5bcbc2974545dd0a9a412998754f39c341b63f9153ed"}),
    [](const auto& info) {
      return "Path" + std::to_string(info.param.path) + "_" + info.param.colours.name;
    });

// Every path's SVG document in colours whose six bytes all differ.
class GoldenSvgTest : public testing::TestWithParam<GoldenPicture> {};

TEST_P(GoldenSvgTest, SvgFileHasTheExpectedSha256) {
  const GoldenPicture& g = GetParam();
  const std::string svg = SvgPicture(g.path, g.colours.background, g.colours.drawing);
  ASSERT_FALSE(svg.empty());
  const std::string name = TemporaryName(g, ".svg");
  const FsBytes parts[] = {FsTextBytes(svg)};
  ASSERT_TRUE(FsReplaceFile(name, parts, nullptr));
  ExpectGoldenFile(name, g, ".svg");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, GoldenSvgTest,
    testing::Values(
        GoldenPicture{.path = 1,
                      .colours = kPeachOnNavy,
                      .sha256 = "62c6cb5615bb3b8371422b8d375c8ce76eb21025ea3009e53a9b21c03d709231"},
        GoldenPicture{.path = 2,
                      .colours = kPeachOnNavy,
                      .sha256 = "02199ecb7dead9870c01becf4bec8ce2122bd57a0793f48f34ca827f6f6f8240"},
        GoldenPicture{.path = 3,
                      .colours = kPeachOnNavy,
                      .sha256 = "6ec1e1287920453bd096f0695997acd9661c8cd838d0b8f9977a76d3bb3c0e02"},
        GoldenPicture{.path = 4,
                      .colours = kPeachOnNavy,
                      .sha256 = "a3dbc64ae5479dd401d6aae24ee5f87007d680c4fbfd1671f08f7e4e80d96e05"},
        GoldenPicture{.path = 5,
                      .colours = kPeachOnNavy,
                      .sha256 = "502fa10cecdcab5c9737eac580c827d45713f06a6139ac5f38626262dce41edd"},
        GoldenPicture{.path = 6,
                      .colours = kPeachOnNavy,
                      .sha256 = "596467346f5d2dc50af2f8bef5509dfe0333beef11bceb8d5f51c3fbee1a1549"},
        GoldenPicture{.path = 7,
                      .colours = kPeachOnNavy,
                      .sha256 = "f693f88305d195d316540b15df0427c33f34ebf7169ccfa833c165be23aafe12"},
        GoldenPicture{.path = 8,
                      .colours = kPeachOnNavy,
                      .sha256 = "4b64a2389310e48ef0eb28690eb00c077fd62d5cf7d271cdfd0ca0d5d79d0c93"},
        GoldenPicture{
            .path = 9,
            .colours = kPeachOnNavy,
            .sha256 = "57eeaa4ee907f253b108207277f29a4a2fad2c5a5f496cead84e80272110b790"}),
    [](const auto& info) { return "Path" + std::to_string(info.param.path); });

}  // namespace
