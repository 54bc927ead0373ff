// The PNG codec's files read back through libpng's own reader: the exact
// pixels, and the indexed 1-bit layout whenever a picture has two colours.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <vector>

#include "export/png_palette.h"
#include "paths/render.h"
#include "platform/png.h"

namespace {

// The header fields describe the file as it was stored, while rgb holds the pixels after expansion
// to three bytes each. paletteEntries keeps its 0 when the file has no palette, because
// png_get_PLTE then leaves its outputs alone.
struct Decoded {
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0, paletteEntries = 0;
  std::vector<uint8_t> rgb;  // top row first
};

// The read position that libpng hands back to ReadFrom on each call. The bytes are borrowed and
// must outlive the decoding; `at` is the index of the next unread byte.
struct Source {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// libpng expects the callback to deliver exactly `size` bytes and gives it no way to return a
// smaller count, so running short has to be raised as an error.
void ReadFrom(png_structp png, png_bytep data, png_size_t size) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // png_error doesn't return: it jumps to the setjmp in DecodeInto, so the copy below never runs
  // past the buffer. With 100 bytes in all and 96 read, a request for 8 ends here.
  if (source->at + size > source->bytes->size()) png_error(png, "read past the end");
  std::copy_n(source->bytes->data() + source->at, size, data);
  source->at += size;
}

// libpng's reader, expanding palettes and grey to RGB; no code of the encoder's.
bool DecodeInto(const std::vector<uint8_t>& bytes, Decoded& d, png_bytep* rows) {
  // With null handlers libpng uses its default ones: an error prints its message to stderr and
  // then jumps to the setjmp point.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Source source{&bytes, 0};
  // The first call returns 0 and decoding goes on; any later libpng error returns here a second
  // time with a non-zero value. A jump past a C++ destructor is undefined behaviour, so this
  // function owns no vectors and Decode holds them instead. The variables png and info aren't
  // changed after this line, which keeps their values defined after a jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Must come before the first read, since png_read_info already pulls the signature and the
  // header through this callback.
  png_set_read_fn(png, &source, ReadFrom);
  png_read_info(png, info);
  int interlace = 0;
  // Read before the transformations are applied, so that the depth and colour type are those of
  // the file. After png_read_update_info they would describe the expanded output, and a 1-bit file
  // would look like an 8-bit one.
  png_get_IHDR(png, info, &d.width, &d.height, &d.bitDepth, &d.colourType, &interlace, nullptr,
               nullptr);
  // The pixel buffer has a fixed size, so a file of other dimensions must be turned away before
  // any row is written. The error takes the same way out as libpng's own.
  if (d.width != kPictureWidth || d.height != kPictureHeight) png_error(png, "wrong size");
  png_colorp palette = nullptr;
  png_get_PLTE(png, info, &palette, &d.paletteEntries);
  // Turns palette indices into RGB and widens grey of under 8 bits to 8. With the next two calls,
  // each layout the encoder is expected to write comes out as three bytes a pixel.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_strip_16(png);
  png_read_update_info(png, info);
  // After the update a row must be 640 * 3 = 1920 bytes. An alpha channel would make it 2560 and
  // overrun the row pointers set below.
  if (png_get_rowbytes(png, info) != kPictureWidth * 3) png_error(png, "not RGB");
  for (int y = 0; y < kPictureHeight; ++y) rows[y] = d.rgb.data() + y * kPictureWidth * 3;
  png_read_image(png, rows);
  // Reads on to the end of the file, so that a missing or damaged closing chunk fails the test
  // even when all the pixels came through.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// On failure rgb may be partly filled, so callers must check ok before they look at the other
// fields.
Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  // Sized before decoding and never resized afterwards, because the row pointers made in
  // DecodeInto point into this storage.
  d.rgb.resize(kPictureBytes);
  std::vector<png_bytep> rows(kPictureHeight);
  d.ok = DecodeInto(bytes, d, rows.data());
  return d;
}

// The picture's pixels as RGB, top row first.
std::vector<uint8_t> Rgb(const Picture& picture) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* row = PictureRow(picture, y);
    for (int x = 0; x < kPictureWidth; ++x) {
      // A pixel is stored as blue, green, red and libpng gives red first, so the three bytes are
      // taken in reverse. For x = 1 they are bytes 5, 4 and 3 of the row.
      rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return rgb;
}

// The last two fields describe the header the encoder should choose for this pair of colours. Both
// follow from the colours alone, not from the path.
struct PngCase {
  const char* name;
  PathId path;
  Colour background, drawing;
  int colourType;      // black and white alone is greyscale, any other pair a palette
  int paletteEntries;  // 0 for greyscale
};

class PngRoundTripTest : public testing::TestWithParam<PngCase> {};

// The expected pixels come from the same Picture that was encoded, so this checks the codec and
// not the drawing: a path drawn wrongly but encoded faithfully still passes.
TEST_P(PngRoundTripTest, DecodesToThePicturesPixelsFromAOneBitFile) {
  const PngCase& c = GetParam();
  auto picture = std::make_unique<Picture>();
  RenderPath(*picture, c.path, c.background, c.drawing);
  std::vector<uint8_t> png;
  std::string reason;
  ASSERT_TRUE(EncodePng(*picture, png, &reason)) << reason;
  const Decoded d = Decode(png);
  // Has to stop the test, because after a failed decode the header fields may still be zero and
  // the comparisons below would only add noise.
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.colourType, c.colourType);
  // Holds for each case in the table, including those with a single colour: none of them may fall
  // back to a deeper format.
  EXPECT_EQ(d.bitDepth, 1);
  EXPECT_EQ(d.paletteEntries, c.paletteEntries);
  // Compared as a bool, so a mismatch prints a plain false and not the contents of two buffers.
  EXPECT_TRUE(d.rgb == Rgb(*picture));
}

constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kPalette = PNG_COLOR_TYPE_PALETTE;
// Colours are written as blue, green, red, so 0x0000FF is red and 0xBADCFE has red 0xFE. A picture
// in one colour still gets one bit a pixel: plain green needs a palette of one entry, while all
// white or all black stays greyscale with none.
INSTANTIATE_TEST_SUITE_P(Paths, PngRoundTripTest,
                         testing::Values(PngCase{.name = "Path1",
                                                 .path = 1,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path2",
                                                 .path = 2,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path3",
                                                 .path = 3,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path4",
                                                 .path = 4,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path5",
                                                 .path = 5,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path6",
                                                 .path = 6,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path7",
                                                 .path = 7,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path8",
                                                 .path = 8,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "Path9",
                                                 .path = 9,
                                                 .background = 0x000000,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         // White ground: index 0 is white, grey 0 is black.
                                         PngCase{.name = "Path8BlackOnWhite",
                                                 .path = 8,
                                                 .background = 0xFFFFFF,
                                                 .drawing = 0x000000,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         // Six different bytes: a swapped channel shows.
                                         PngCase{.name = "Path9PeachOnNavy",
                                                 .path = 9,
                                                 .background = 0x563412,
                                                 .drawing = 0xBADCFE,
                                                 .colourType = kPalette,
                                                 .paletteEntries = 2},
                                         // Black and another colour is not greyscale.
                                         PngCase{.name = "Path1RedOnBlack",
                                                 .path = 1,
                                                 .background = 0x000000,
                                                 .drawing = 0x0000FF,
                                                 .colourType = kPalette,
                                                 .paletteEntries = 2},
                                         PngCase{.name = "OneColour",
                                                 .path = 4,
                                                 .background = 0x00FF00,
                                                 .drawing = 0x00FF00,
                                                 .colourType = kPalette,
                                                 .paletteEntries = 1},
                                         PngCase{.name = "AllWhite",
                                                 .path = 4,
                                                 .background = 0xFFFFFF,
                                                 .drawing = 0xFFFFFF,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0},
                                         PngCase{.name = "AllBlack",
                                                 .path = 4,
                                                 .background = 0x000000,
                                                 .drawing = 0x000000,
                                                 .colourType = kGrey,
                                                 .paletteEntries = 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three colours: the file falls back to 8-bit RGB, still exact.
TEST(Png, ThreeColoursFallBackToRgb) {
  // The count of three needs path 9 to leave both black and white outside the 5 by 3 rectangle,
  // which adds red as the third colour.
  auto picture = std::make_unique<Picture>();
  RenderPath(*picture, 9, 0x000000, 0xFFFFFF);
  FillRect(*picture, 10, 20, 5, 3, 0x0000FF);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(*picture, png, nullptr));
  const Decoded d = Decode(png);
  ASSERT_TRUE(d.ok);
  // An indexed file has no room for the red pixels at one bit each, so the colour type and the
  // depth must change together while the pixels stay exact.
  EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(d.bitDepth, 8);
  EXPECT_TRUE(d.rgb == Rgb(*picture));
}

// The pictures are built up step by step and indexed into the same PngIndexed each time, so this
// also shows that IndexPicture starts afresh and keeps nothing from the call before.
TEST(Png, PaletteFollowsTheFirstAppearance) {
  auto picture = std::make_unique<Picture>();
  auto indexed = std::make_unique<PngIndexed>();
  FillRect(*picture, 0, 0, kPictureWidth, kPictureHeight, 0x123456);
  IndexPicture(*picture, *indexed);
  EXPECT_EQ(indexed->count, 1);
  EXPECT_EQ(indexed->colour[0], 0x123456u);
  // The top left pixel keeps the first colour, so this one, met later in the top row, must become
  // index 1. The same colour in the last pixel must not add an entry.
  FillRect(*picture, 5, 0, 1, 1, 0x654321);
  FillRect(*picture, 639, 479, 1, 1, 0x654321);
  IndexPicture(*picture, *indexed);
  ASSERT_EQ(indexed->count, 2);
  EXPECT_EQ(indexed->colour[0], 0x123456u);
  EXPECT_EQ(indexed->colour[1], 0x654321u);
  // The leftmost pixel is the highest bit, so x = 5 gives 0x80 >> 5 = 0x04. The bits before it are
  // 0, the index of the first colour.
  EXPECT_EQ(indexed->bits[0], 0x04);                         // x = 5 is the sixth bit from the top
  EXPECT_EQ(indexed->bits[sizeof indexed->bits - 1], 0x01);  // the last pixel, the low bit
  // A third colour differing from the second in one byte only.
  FillRect(*picture, 7, 9, 1, 1, 0x654320);
  IndexPicture(*picture, *indexed);
  // A count of 0 stands for more than two colours, not for an empty picture. The new colour,
  // 0x654320, differs from 0x654321 only in its lowest byte.
  EXPECT_EQ(indexed->count, 0);
}

// What the compression is chosen by: the bytes holding the second colour,
// and of those the ones equal to the byte above.
TEST(Png, CountsTheMarkedBytesAndTheirRepeats) {
  auto picture = std::make_unique<Picture>();
  auto indexed = std::make_unique<PngIndexed>();
  FillRect(*picture, 0, 0, kPictureWidth, kPictureHeight, 0x000000);
  FillRect(*picture, 9, 0, 1, 3, 0xFFFFFF);    // one column, three rows: two repeats
  FillRect(*picture, 100, 0, 1, 1, 0xFFFFFF);  // x 100 and then 101: the same byte,
  FillRect(*picture, 101, 1, 1, 1, 0xFFFFFF);  // other bits
  FillRect(*picture, 639, 479, 1, 1, 0xFFFFFF);
  IndexPicture(*picture, *indexed);
  ASSERT_EQ(indexed->count, 2);
  // A byte covers eight pixels of one row. The column at x = 9 marks byte 1 in three rows, x = 100
  // and x = 101 mark byte 12 in rows 0 and 1, and the last pixel marks one more: 3 + 2 + 1 = 6.
  EXPECT_EQ(indexed->marked, 6);
  // Rows 1 and 2 of the column at x = 9 repeat the 0x40 above them. At byte 12 the value goes from
  // 0x08 to 0x04, so it's marked twice but repeats nothing.
  EXPECT_EQ(indexed->repeated, 2);
}

// Eight pixels lie across three words: every position in a run of eight and
// every byte of a pixel must count, both for the bit of the second colour
// and for a third colour that differs from the second in that byte alone.
TEST(Png, EveryPixelAndByteOfARunOfEightCounts) {
  auto picture = std::make_unique<Picture>();
  auto indexed = std::make_unique<PngIndexed>();
  // The run covers x = 136 to 143, which is byte 17 of its row.
  const int y = 3, run = 17;  // a run in the middle of a middle row
  for (int pixel = 0; pixel < 8; ++pixel) {
    const int x = 8 * run + pixel;
    for (int channel = 0; channel < 3; ++channel) {
      // Only one byte of this colour is non-zero: 0x000001, 0x000100 or 0x010000. A comparison
      // that skipped that byte would take the pixel for black and count one colour.
      const Colour second = 0x01u << (8 * channel);
      // Wipes what the previous round painted. A colour left over would be a third one and turn
      // the expected count of 2 into 0.
      FillRect(*picture, 0, 0, kPictureWidth, kPictureHeight, 0x000000);
      FillRect(*picture, x, y, 1, 1, second);
      IndexPicture(*picture, *indexed);
      ASSERT_EQ(indexed->count, 2) << "pixel " << pixel << " channel " << channel;
      EXPECT_EQ(indexed->colour[1], second);
      // Finds the byte by row and run, 3 * 80 + 17 = 257, and the bit by the place in the run:
      // pixel 0 gives 0x80 and pixel 7 gives 0x01. Equality also demands that the other seven
      // pixels stay at index 0.
      EXPECT_EQ(indexed->bits[y * kPngIndexedRowBytes + run], 0x80 >> pixel);
      // The second colour a row earlier, and here a third one differing
      // from it in this channel alone.
      FillRect(*picture, 0, y - 1, 1, 1, 0x030303 ^ (0x01u << (8 * channel)));
      // Paints over the pixel set above, so the picture holds black, the colour in the row before
      // and this one. For channel 1 the latter two are 0x030203 and 0x030303; if that byte were
      // ignored here, they would pass as one colour and the count would be 2.
      FillRect(*picture, x, y, 1, 1, 0x030303);
      IndexPicture(*picture, *indexed);
      EXPECT_EQ(indexed->count, 0) << "pixel " << pixel << " channel " << channel;
    }
  }
}

}  // namespace
