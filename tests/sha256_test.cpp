// The tests' SHA-256 against published digests (FIPS 180-2's examples) and
// the padding's edge lengths, whole and fed in pieces.
#include "tests/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Checks the SHA-256 code by hashing known messages and comparing the hex text with the expected
// digest. Each row of the table at the end becomes one test: its text is repeated into a message,
// fed to a fresh digest in pieces, then finished and compared. Message length exercises the
// padding, while piece size exercises the bytes kept between update calls.
struct Vector {
  const char* name;
  std::string text;
  size_t repeat;  // the message is text this many times over
  // Must be above zero: the feeding loop advances by it and would not end on a non-empty message.
  size_t piece;   // bytes per Sha256Update call
  const char* sha256;
};

class Sha256Test : public testing::TestWithParam<Vector> {};

TEST_P(Sha256Test, MatchesThePublishedDigest) {
  const Vector& v = GetParam();
  std::string message;
  for (size_t i = 0; i < v.repeat; ++i) message += v.text;
  Sha256 digest;
  // An empty message skips the loop, so the digest is finished without a single update.
  for (size_t at = 0; at < message.size(); at += v.piece) {
    // The last piece may be short: 112 bytes in pieces of 64 go in as 64, then 48.
    Sha256Update(digest, message.data() + at, std::min(v.piece, message.size() - at));
  }
  EXPECT_EQ(Sha256Hex(digest), v.sha256);
}

const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
    "lmnopqrsmnopqrstnopqrstu";

// Padding adds one marker byte and an 8-byte length. 55 bytes fill one block exactly (55 + 1 + 8 =
// 64); at 63 the marker takes the last byte and the length moves to a second block; at 64 the
// padding is a block of its own. A first piece of 1000 bytes is 15 blocks with 40 bytes left
// waiting.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    testing::Values(
        Vector{.name = "Empty",
               .text = "",
               .repeat = 1,
               .piece = 64,
               .sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{.name = "Abc",
               .text = "abc",
               .repeat = 1,
               .piece = 64,
               .sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits, padding takes a second block.
        Vector{.name = "FiftySixBytes",
               .text = k448Bits,
               .repeat = 1,
               .piece = 64,
               .sha256 = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{.name = "FiftySixBytesOneByOne",
               .text = k448Bits,
               .repeat = 1,
               .piece = 1,
               .sha256 = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{.name = "OneHundredTwelveBytes",
               .text = k896Bits,
               .repeat = 1,
               .piece = 64,
               .sha256 = "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        Vector{.name = "FiftyFiveBytes",
               .text = "a",
               .repeat = 55,
               .piece = 64,
               .sha256 = "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        Vector{.name = "SixtyThreeBytes",
               .text = "a",
               .repeat = 63,
               .piece = 64,
               .sha256 = "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        Vector{.name = "SixtyFourBytes",
               .text = "a",
               .repeat = 64,
               .piece = 64,
               .sha256 = "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        // Pieces that never line up with a block, as the BMP header's 54 bytes.
        Vector{.name = "MillionAInPiecesOf1000",
               .text = "a",
               .repeat = 1000000,
               .piece = 1000,
               .sha256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
