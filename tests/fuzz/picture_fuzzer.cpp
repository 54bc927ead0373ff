// libFuzzer target for the raster operations: FillRect and DrawLine with
// arbitrary int32 arguments and any colour, on heap pictures so that
// AddressSanitizer sees any write past either end; picture_checks.cpp then
// checks every pixel. Clang only (-fsanitize=fuzzer,address,undefined).
//
// An input is one 21-byte record (a shorter one is padded with zeros, the
// rest of a longer one ignored): every operation starts from a fresh picture,
// so one operation per input gives the fuzzer the clearest signal.
//   byte 0      operation: bit 0 clear = DrawLine, set = FillRect; bits 1 to 4,
//               one per argument, fold that argument into -1024..1663 so that
//               coordinates near the picture's edges come up often
//   bytes 1-16  the four int32 arguments, little-endian (x1 y1 x2 y2 / x y w h)
//   bytes 17-20 the colour, little-endian, top byte included
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "paths/picture.h"
#include "tests/fuzz/picture_checks.h"

namespace {

constexpr size_t kRecordBytes = 21;

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Operation Parse(const uint8_t* p) {
  Operation op;
  op.fillRect = (p[0] & 1) != 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t raw = Read32(p + 1 + 4 * i);
    const bool near = (p[0] >> (1 + i) & 1) != 0;
    op.a[i] = near ? static_cast<int32_t>(raw % 2688) - 1024 : static_cast<int32_t>(raw);
  }
  op.colour = Read32(p + 17);
  return op;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto picture = std::make_unique<Picture>();
  static const auto reversed = std::make_unique<Picture>();
  uint8_t bytes[kRecordBytes] = {};
  std::memcpy(bytes, data, std::min(size, kRecordBytes));
  const Operation op = Parse(bytes);
  // The complement differs from the colour in every byte, so every byte the
  // operation writes shows.
  const Colour background = ~op.colour & 0xFFFFFF;
  FillPicture(*picture, background);
  const int32_t* a = op.a;
  if (op.fillRect) {
    FillRect(*picture, a[0], a[1], a[2], a[3], op.colour);
    CheckFillRect(op, *picture, background);
  } else {
    FillPicture(*reversed, background);
    DrawLine(*picture, a[0], a[1], a[2], a[3], op.colour);
    DrawLine(*reversed, a[2], a[3], a[0], a[1], op.colour);
    CheckDrawLine(op, *picture, *reversed, background);
  }
  return 0;
}
