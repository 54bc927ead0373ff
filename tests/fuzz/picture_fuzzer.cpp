// libFuzzer target for the raster operations: FillRect and DrawLine with
// arbitrary int32 arguments and any colour, on a heap picture between two
// guards so that AddressSanitizer or the guards see any write past either
// end; picture_checks.cpp checks every pixel each operation may change and,
// once per input, every pixel. Clang only (-fsanitize=fuzzer,address,undefined).
//
// An input is a run of up to kMaxOperations 21-byte records (a short last one
// is padded with zeros, anything past the last record ignored). Each
// operation starts from a picture of one colour, as if it were the first, so
// a failing input shrinks to the one record that fails:
//   byte 0      operation: bit 0 clear = DrawLine, set = FillRect; bits 1 to 4,
//               one per argument, fold that argument into -1024..1663 so that
//               coordinates near the picture's edges come up often
//   bytes 1-16  the four int32 arguments, little-endian (x1 y1 x2 y2 / x y w h)
//   bytes 17-20 the colour, little-endian, top byte included; a byte equal to
//               the background's is inverted, so that every byte written shows
//
// At exit it prints how many DrawLine and FillRect calls the run made.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paths/picture.h"
#include "tests/fuzz/picture_checks.h"

namespace {

constexpr size_t kRecordBytes = 21;

long long drawLineCalls = 0, fillRectCalls = 0, inputs = 0;

void PrintCalls() {
  std::fprintf(stderr, "calls: %lld DrawLine and %lld FillRect, %lld in all, in %lld inputs\n",
               drawLineCalls, fillRectCalls, drawLineCalls + fillRectCalls, inputs);
}

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Operation Parse(const uint8_t* p, Colour background) {
  Operation op;
  op.fillRect = (p[0] & 1) != 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t raw = Read32(p + 1 + 4 * i);
    const bool near = (p[0] >> (1 + i) & 1) != 0;
    op.a[i] = near ? static_cast<int32_t>(raw % 2688) - 1024 : static_cast<int32_t>(raw);
  }
  op.colour = Visible(Read32(p + 17), background);
  return op;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = std::atexit(PrintCalls) == 0;
  (void)registered;
  FuzzState& fuzz = Fuzz();
  Picture& picture = fuzz.memory->picture;
  ++inputs;
  const size_t count =
      std::clamp<size_t>((size + kRecordBytes - 1) / kRecordBytes, 1, kMaxOperations);
  for (size_t i = 0; i < count; ++i) {
    uint8_t record[kRecordBytes] = {};
    if (i * kRecordBytes < size) {
      std::memcpy(record, data + i * kRecordBytes, std::min(size - i * kRecordBytes, kRecordBytes));
    }
    const Operation& op = fuzz.input[fuzz.operations++] = Parse(record, fuzz.background);
    const int32_t* a = op.a;
    if (op.fillRect) {
      FillRect(picture, a[0], a[1], a[2], a[3], op.colour);
      ++fillRectCalls;
      CheckFillRect(fuzz, op);
    } else {
      DrawLine(picture, a[0], a[1], a[2], a[3], op.colour);
      CheckDrawLine(fuzz, op);
      DrawLine(picture, a[2], a[3], a[0], a[1], op.colour);
      drawLineCalls += 2;
      CheckReversedLine(fuzz, op);
    }
  }
  CheckInputEnd(fuzz);
  return 0;
}
