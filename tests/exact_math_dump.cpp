// Writes the core's sin, cos and exp of a fixed list of arguments, and every
// position of the nine paths, as raw little-endian doubles to FILE, so that
// two builds can be compared byte for byte: tests/wine/run.sh (section
// maths) compares the Linux build's file with the Windows build's, made
// under wine.
//   exact_math_dump FILE
// Portable: the arguments come from a generator of our own (splitmix64), the
// same on every platform. Exit code 0, or 1 when FILE cannot be written.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "paths/exact_math.h"
#include "paths/path_table.h"

namespace {

// splitmix64: a fixed sequence of 64-bit values on every platform.
uint64_t Next(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

void Put(std::vector<uint64_t>& out, double v) {
  out.push_back(std::bit_cast<uint64_t>(v));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: exact_math_dump FILE\n");
    return 1;
  }
  std::vector<uint64_t> out;
  uint64_t state = 19;
  // Uniform in the point rules' ranges, then any finite bits.
  for (int i = 0; i < 300'000; ++i) {
    const uint64_t b = Next(state);
    const double unit = static_cast<double>(b >> 11) * 0x1p-53;
    double x = 800 * unit - 400;
    if (i >= 200'000) {
      x = std::bit_cast<double>(b);
      if ((b & 0x7FF0000000000000) == 0x7FF0000000000000) x = unit;  // no NaN or infinity
    }
    Put(out, x);
    Put(out, ExactSin(x));
    Put(out, ExactCos(x));
    Put(out, ExactExp(i < 200'000 ? x / 400 : x));  // [-1, 1], then everywhere
  }
  // Every exp result, subnormals and overflow included.
  for (int i = 0; i < 100'000; ++i) {
    const double x = -746 + 1456 * (static_cast<double>(Next(state) >> 11) * 0x1p-53);
    Put(out, x);
    Put(out, ExactExp(x));
  }
  for (PathId id = kFirstPath; id <= kLastPath; ++id) {
    ForEachPosition(*FindPath(id), [&](PathPosition p) {
      Put(out, p.x);
      Put(out, p.y);
    });
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  // Little-endian bytes whatever the host's order.
  std::vector<unsigned char> bytes;
  bytes.reserve(out.size() * 8);
  for (const uint64_t v : out)
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
