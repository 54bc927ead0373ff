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

#include <memory>
#include <string>
#include <vector>

#include "paths/render.h"
#include "platform/file_system.h"
#include "platform/png.h"
#include "tests/golden.h"
#include "tests/support.h"

namespace {

using GoldenPng = GoldenFile;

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
  const std::string name = GoldenName(dir_, g, ".png");
  const FsBytes parts[] = {png};
  ASSERT_TRUE(FsReplaceFile(name, parts, &reason)) << reason;
  ExpectGoldenFile(name, g, ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Files, GoldenPngTest,
    testing::Values(
        GoldenPng{.path = 1,
                  .colours = kWhiteOnBlack,
                  .sha256 = "54929adbdeeb7fdacf268b40344dc211aaee8eb1bc2aa04037dc816fabc9882c"},
        GoldenPng{.path = 2,
                  .colours = kWhiteOnBlack,
                  .sha256 = "d331f1d964b3fcf73f8c36e4be754d5161dd669996d9744202aea577aea02447"},
        GoldenPng{.path = 3,
                  .colours = kWhiteOnBlack,
                  .sha256 = "3ae20b8a363768fbe47e7e722ef2dbb1a6d54bda0dbdeadd3930ff02f335a050"},
        GoldenPng{.path = 4,
                  .colours = kWhiteOnBlack,
                  .sha256 = "17f40ad47c54c27a38b9aa942a4d7c60201bb351bea3ec82f51bdecaeaf91bc4"},
        GoldenPng{.path = 5,
                  .colours = kWhiteOnBlack,
                  .sha256 = "b49831a82c5c8a0a4c2890fcdd90b65f83d47abf58c2743210fe85669f1f0c71"},
        GoldenPng{.path = 6,
                  .colours = kWhiteOnBlack,
                  .sha256 = "5dad6b0c3b86acefef1b931a7e758fe09978b65b56f451f743f3a0fc0fac79d1"},
        GoldenPng{.path = 7,
                  .colours = kWhiteOnBlack,
                  .sha256 = "ca1a4ec59a82921da1ae4d5b21e3982f091532b4013b50ada67a1c33034aad26"},
        GoldenPng{.path = 8,
                  .colours = kWhiteOnBlack,
                  .sha256 = "b1e01feeb4166ceb44ed5332127b7923b29cbe2141a15ffb63b83f2a11974a10"},
        GoldenPng{.path = 9,
                  .colours = kWhiteOnBlack,
                  .sha256 = "f543c93f35c595f8fc655ad887d2fb3ebb34335822b8211158e86714999ae706"},
        GoldenPng{.path = 1,
                  .colours = kPeachOnNavy,
                  .sha256 = "73826dbdd5b101163ca1d7108b02742717e6b6567b53adf0b8c51e61b6264ac3"},
        GoldenPng{.path = 2,
                  .colours = kPeachOnNavy,
                  .sha256 = "2ec499a246ef300a7ca8cff79051acfd20ec1d8748c865a5b54ec8ff41efc31f"},
        GoldenPng{.path = 8,
                  .colours = kPeachOnNavy,
                  .sha256 = "e9ae081058eadc7158d207ed4bf7175587d1b128008c7e821b221d807e408022"},
        GoldenPng{.path = 9,
                  .colours = kPeachOnNavy,
                  .sha256 = "ab30decdfccb2776147ae93c5d346ddec2f153214503af3110a549b37c6182aa"}),
    [](const auto& info) {
      return "Path" + std::to_string(info.param.path) + "_" + info.param.colours.name;
    });

}  // namespace
