// The palette and the 1-bit rows that both PNG codecs write. Portable.
#include "export/png_palette.h"

#include <array>
#include <cstring>

namespace {

// A pixel's three bytes as one number, blue in the low byte.
uint32_t PixelAt(const uint8_t* bgr) {
  return static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 |
         static_cast<uint32_t>(bgr[2]) << 16;
}

// A pixel's number, blue in the low byte, is a colour in web order.
Colour ColourOf(uint32_t pixel) {
  return ColourOfRgb(pixel);
}

uint64_t WordAt(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Eight pixels, 24 bytes, as three words. A run of eight of one colour is
// the same three words wherever it lies.
struct Eight {
  uint64_t word[3];
};

Eight EightAt(const uint8_t* p) {
  return {{WordAt(p), WordAt(p + 8), WordAt(p + 16)}};
}

Eight EightOf(uint32_t pixel) {
  uint8_t bytes[24];
  for (int i = 0; i < 8; ++i) {
    bytes[3 * i] = static_cast<uint8_t>(pixel);
    bytes[3 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    bytes[3 * i + 2] = static_cast<uint8_t>(pixel >> 16);
  }
  return EightAt(bytes);
}

// The bytes of word that are not zero, as the low 8 bits (byte 0 in bit 0).
// The multiplication gathers the eight high bits into the top byte.
unsigned NonZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t high = (((word & kLow7) + kLow7) | word) & ~kLow7;
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080) >> 56);
}

// Four pixels' twelve byte flags (byte 0 in bit 0) to four pixel flags, the
// first pixel in the high bit: a pixel differs when any of its bytes does.
constexpr auto kFourPixels = [] {
  std::array<uint8_t, 4096> table{};
  for (unsigned bytes = 0; bytes < 4096; ++bytes) {
    for (int pixel = 0; pixel < 4; ++pixel) {
      if (bytes >> (3 * pixel) & 7) table[bytes] |= static_cast<uint8_t>(8 >> pixel);
    }
  }
  return table;
}();

// The eight pixels that differ, from the 24 bytes of their difference (one
// run XOR another), the first pixel in the high bit.
unsigned Differing(const Eight& difference) {
  const unsigned bytes = NonZeroBytes(difference.word[0]) | NonZeroBytes(difference.word[1]) << 8 |
                         NonZeroBytes(difference.word[2]) << 16;
  return static_cast<unsigned>(kFourPixels[bytes & 0xFFF]) << 4 | kFourPixels[bytes >> 12];
}

// The 24 bytes of eight pixels, every byte of each pixel whose bit is set
// (the first pixel in the high bit) all ones, the others zero.
constexpr auto kSpread = [] {
  std::array<Eight, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (!(bits & 0x80 >> pixel)) continue;
      for (int byte = 3 * pixel; byte < 3 * pixel + 3; ++byte) {
        table[bits].word[byte / 8] |= uint64_t{0xFF} << 8 * (byte % 8);
      }
    }
  }
  return table;
}();

}  // namespace

void IndexPicture(const Picture& picture, PngIndexed& indexed) {
  // Index 0 is the top-left pixel's colour. Eight pixels at a time, as words:
  // a run of eight of it, the most of any picture, is three comparisons.
  const uint32_t first = PixelAt(PictureRow(picture, 0));
  const Eight ground = EightOf(first);
  bool two = false;
  uint32_t second = 0;
  Eight apart{};  // the bytes where the other colour differs from the ground
  uint64_t wrong = 0;
  int marked = 0, repeated = 0;
  uint8_t* out = indexed.bits;
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* p = PictureRow(picture, y);
    for (int byte = 0; byte < kPngIndexedRowBytes; ++byte, p += 24) {
      const Eight e = EightAt(p);
      // Where the run differs from a run of the ground.
      const Eight x = {
          {e.word[0] ^ ground.word[0], e.word[1] ^ ground.word[1], e.word[2] ^ ground.word[2]}};
      if ((x.word[0] | x.word[1] | x.word[2]) == 0) {
        *out++ = 0;
        continue;
      }
      if (!two) {  // the first run with another colour: it is the second
        for (int bit = 0; bit < 8 && !two; ++bit) {
          second = PixelAt(p + 3 * bit);
          two = second != first;
        }
        const Eight other = EightOf(second);
        for (int i = 0; i < 3; ++i) apart.word[i] = ground.word[i] ^ other.word[i];
      }
      // The pixels that are not the ground must all be the other colour:
      // the ground with those pixels replaced is the run itself.
      const unsigned bits = Differing(x);
      const Eight& spread = kSpread[bits];
      wrong |= (x.word[0] ^ (spread.word[0] & apart.word[0])) |
               (x.word[1] ^ (spread.word[1] & apart.word[1])) |
               (x.word[2] ^ (spread.word[2] & apart.word[2]));
      ++marked;
      repeated += y > 0 && out[-kPngIndexedRowBytes] == bits;
      *out++ = static_cast<uint8_t>(bits);
    }
  }
  indexed.count = wrong ? 0 : two ? 2 : 1;
  indexed.marked = marked;
  indexed.repeated = repeated;
  indexed.colour[0] = ColourOf(first);
  indexed.colour[1] = two ? ColourOf(second) : 0;
}
