// What the expected-file tables share. Portable.
#include "tests/golden.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support.h"

void PrintTo(const GoldenFile& g, std::ostream* os) {
  *os << "path " << g.path << ", " << g.colours.name;
}

// The path number and the pair's name together make the name distinct per row: path 3 in
// kPeachOnNavy with ".bmp" gives dir/3-PeachOnNavy.bmp.
std::string GoldenName(const std::string& dir, const GoldenFile& g, const char* ending) {
  return dir + "/" + std::to_string(g.path) + "-" + g.colours.name + ending;
}

void ExpectGoldenFile(const std::string& name, const GoldenFile& g, const char* ending,
                      size_t size) {
  const std::string bytes = ReadFile(name);
  // The bytes are already in memory, so the file goes before any check and a mismatch leaves
  // nothing behind.
  std::remove(name.c_str());
  // Zero leaves the length unpinned, as for the SVG documents.
  if (size) {
    EXPECT_EQ(bytes.size(), size);
  }
  const std::string sha256 = Sha256OfBytes(bytes);
  if (sha256 != g.sha256) {
    ADD_FAILURE() << "the file changed (SHA-256 " << sha256 << "); review it with\n  "
                  << "quorvile-render --background " << RgbHex(g.colours.background)
                  << " --drawing " << RgbHex(g.colours.drawing) << " " << g.path << " " << g.path
                  << "-" << g.colours.name << ending;
  }
}
