// The BMP layout byte for byte: headers, row order and pixel order.
#include <gtest/gtest.h>

#include <memory>

#include "export/bmp.h"
#include "paths/render.h"
#include "tests/support.h"

namespace {

// Reads a little-endian number of up to four bytes, starting from its highest byte. The bytes 36
// 10 0E 00 at offset 2 build up 0, 0E, 0E10, 0E1036, which is 921654. The cast keeps bytes of 0x80
// and above from being sign-extended where char is signed.
uint32_t Read(const std::string& f, int offset, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(f[static_cast<size_t>(offset + i)]);
  return v;
}

struct Field {
  const char* name;
  int offset, size;
  uint32_t value;
};

TEST(Bmp, HeaderFields) {
  const auto picture = std::make_unique<Picture>();
  BmpHeader header;
  header.fill(0xEE);  // every header byte must be written
  const BmpFile runs = EncodeBmp(*picture, header);
  EXPECT_EQ(runs[0].data(), header.data());
  EXPECT_EQ(runs[1].data(), picture->bgr.data());  // the picture as it lies, not a copy
  const auto file = std::make_unique<std::string>(BmpBytes(*picture));
  const Field fields[] = {
      {.name = "bfType", .offset = 0, .size = 2, .value = 'B' | 'M' << 8},
      {.name = "bfSize", .offset = 2, .size = 4, .value = 921654},
      {.name = "bfReserved1", .offset = 6, .size = 2, .value = 0},
      {.name = "bfReserved2", .offset = 8, .size = 2, .value = 0},
      {.name = "bfOffBits", .offset = 10, .size = 4, .value = 54},
      {.name = "biSize", .offset = 14, .size = 4, .value = 40},
      {.name = "biWidth", .offset = 18, .size = 4, .value = 640},
      {.name = "biHeight", .offset = 22, .size = 4, .value = 480},
      {.name = "biPlanes", .offset = 26, .size = 2, .value = 1},
      {.name = "biBitCount", .offset = 28, .size = 2, .value = 24},
      {.name = "biCompression", .offset = 30, .size = 4, .value = 0},
      {.name = "biSizeImage", .offset = 34, .size = 4, .value = 921600},
      {.name = "biXPelsPerMeter", .offset = 38, .size = 4, .value = 0},
      {.name = "biYPelsPerMeter", .offset = 42, .size = 4, .value = 0},
      {.name = "biClrUsed", .offset = 46, .size = 4, .value = 0},
      {.name = "biClrImportant", .offset = 50, .size = 4, .value = 0},
  };
  // Each field starts where the one before it ends, so sizes adding up to 54 mean that no header
  // byte goes unchecked.
  int covered = 0;
  for (const Field& f : fields) {
    EXPECT_EQ(Read(*file, f.offset, f.size), f.value) << f.name;
    covered += f.size;
  }
  EXPECT_EQ(covered, 54);
  EXPECT_EQ(file->size(), 921654u);
}

TEST(Bmp, BottomRowFirstInBlueGreenRed) {
  // The picture starts out all zero and the three pixels use nine different non-zero bytes, so a
  // swapped row, column or channel shows up as a wrong value.
  auto picture = std::make_unique<Picture>();
  FillRect(*picture, 0, 479, 1, 1, 0x030201);  // bottom-left: first pixel of the data
  FillRect(*picture, 639, 0, 1, 1, 0x060504);  // top-right: last pixel of the data
  FillRect(*picture, 5, 478, 1, 1, 0x090807);  // second stored row
  const auto file = std::make_unique<std::string>(BmpBytes(*picture));
  auto pixel = [&](size_t offset) {
    return std::array<uint8_t, 3>{static_cast<uint8_t>((*file)[offset]),
                                  static_cast<uint8_t>((*file)[offset + 1]),
                                  static_cast<uint8_t>((*file)[offset + 2])};
  };
  EXPECT_EQ(pixel(54), (std::array<uint8_t, 3>{3, 2, 1}));
  EXPECT_EQ(pixel(921654 - 3), (std::array<uint8_t, 3>{6, 5, 4}));
  // A stored row takes 640 x 3 = 1920 bytes, already a multiple of four, so BMP needs no padding.
  // Column 5 of the second row is therefore at 54 + 1920 + 15 = 1989.
  EXPECT_EQ(pixel(54 + 1920 + 5 * 3), (std::array<uint8_t, 3>{9, 8, 7}));
  int nonZero = 0;
  for (size_t i = 54; i < file->size(); ++i) nonZero += (*file)[i] != 0;
  // Three pixels of three bytes each, and nothing written anywhere else.
  EXPECT_EQ(nonZero, 9);
}

TEST(Bmp, WhiteOnWhiteIsHeaderThenAllOnes) {
  auto picture = std::make_unique<Picture>();
  // With both colours white, the line's course doesn't matter: every pixel byte has to be FF.
  RenderPath(*picture, 4, 0xFFFFFF, 0xFFFFFF);
  const std::string file = BmpBytes(*picture);
  ASSERT_EQ(file.size(), 921654u);
  // ASSERT stops at the first wrong byte instead of reporting up to 921600 of them.
  for (size_t i = 54; i < file.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(file[i]), 0xFF) << i;
}

}  // namespace
