// The Windows layer's own rules: the save dialog's filter and name buffer, the
// centring, and icon resource 1 of quorvile.exe. Runs under wine (or on
// Windows); needs no display.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/ui.h"
#include "ui/ui_win32.h"

namespace {

// The bytes of a literal with embedded NULs, without the literal's own final NUL.
template <size_t n>
std::string Bytes(const char (&literal)[n]) {
  return std::string(literal, n - 1);
}

TEST(SaveDialogFilter, BarsBecomeNulsAndTheEndIsADoubleNul) {
  EXPECT_EQ(SaveDialogFilter("Bitmap (*.bmp)|*.bmp"), Bytes("Bitmap (*.bmp)\0*.bmp\0\0"));
  EXPECT_EQ(SaveDialogFilter("A|*.a|B|*.b"), Bytes("A\0*.a\0B\0*.b\0\0"));
}

struct SplitCase {
  const char* name;
  std::string suggestion, directory, file;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitSaveSuggestionTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitSaveSuggestionTest, DirectoryAndFilePart) {
  const SplitCase& c = GetParam();
  std::string directory = "junk";
  char name[kSaveNameBuffer];
  std::memset(name, 'j', sizeof name);
  SplitSaveSuggestion(c.suggestion, directory, name);
  EXPECT_EQ(directory, c.directory);
  EXPECT_EQ(std::string(name), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Suggestions, SplitSaveSuggestionTest,
    testing::Values(
        SplitCase{.name = "backslashes",
                  .suggestion = "C:\\work\\3.bmp",
                  .directory = "C:\\work\\",
                  .file = "3.bmp"},
        SplitCase{.name = "slashes",
                  .suggestion = "Z:/tmp/x/7.bmp",
                  .directory = "Z:/tmp/x/",
                  .file = "7.bmp"},
        SplitCase{.name = "mixed",
                  .suggestion = "C:\\a/b\\9.bmp",
                  .directory = "C:\\a/b\\",
                  .file = "9.bmp"},
        SplitCase{
            .name = "drive_root", .suggestion = "C:\\1.bmp", .directory = "C:\\", .file = "1.bmp"},
        SplitCase{.name = "no_directory", .suggestion = "4.bmp", .directory = "", .file = "4.bmp"},
        SplitCase{
            .name = "no_file", .suggestion = "C:\\work\\", .directory = "C:\\work\\", .file = ""},
        SplitCase{.name = "exactly_259",
                  .suggestion = "C:\\d\\" + std::string(259, 'n'),
                  .directory = "C:\\d\\",
                  .file = std::string(259, 'n')}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(SplitSaveSuggestion, ALongFilePartIsCutInsideTheBuffer) {
  struct {
    char name[kSaveNameBuffer];
    char guard[32];
  } buffer;
  std::memset(&buffer, 'g', sizeof buffer);
  std::string directory;
  SplitSaveSuggestion("C:\\d\\" + std::string(1000, 'n'), directory, buffer.name);
  EXPECT_EQ(directory, "C:\\d\\");
  EXPECT_EQ(std::string(buffer.name), std::string(kSaveNameBuffer - 1, 'n'));
  EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, 'g'));
}

struct CentreCase {
  int screen, outer, origin;
};

TEST(CentredOrigin, IntegerHalfOfTheSpareRoomAndZeroWhenTooLarge) {
  const CentreCase cases[] = {
      {.screen = 1280, .outer = 646, .origin = 317},  // 634 / 2
      {.screen = 1024, .outer = 505, .origin = 259},  // 519 / 2, rounded down
      {.screen = 1281, .outer = 646, .origin = 317},
      {.screen = 647, .outer = 646, .origin = 0},
      {.screen = 646, .outer = 646, .origin = 0},
      {.screen = 600, .outer = 646, .origin = 0},  // larger than the screen
  };
  for (const CentreCase& c : cases) {
    EXPECT_EQ(CentredOrigin(c.screen, c.outer), c.origin) << c.screen << " " << c.outer;
  }
}

// ---- Icon resource 1 ------------------------------------------------------

// A path from CMake, as a Windows path: wine shows the Unix root as Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

uint32_t Little(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::string Resource(HMODULE module, LPCSTR type, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return "";
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), SizeofResource(module, found)) : "";
}

TEST(IconResource, OneImage32By32In256ColoursTakenFromTheIconFile) {
  HMODULE exe = LoadLibraryExA(WindowsPath(QUORVILE_EXE).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr) << QUORVILE_EXE;
  const std::string group = Resource(exe, RT_GROUP_ICON, MAKEINTRESOURCEA(1));
  // GRPICONDIR: reserved, type 1, count; then one 14-byte GRPICONDIRENTRY.
  ASSERT_EQ(group.size(), 6u + 14u);
  const auto* g = reinterpret_cast<const uint8_t*>(group.data());
  EXPECT_EQ(Little(g + 2, 2), 1u);   // an icon
  EXPECT_EQ(Little(g + 4, 2), 1u);   // one image
  EXPECT_EQ(g[6], 32);               // width
  EXPECT_EQ(g[7], 32);               // height
  EXPECT_EQ(g[8], 0);                // 0 colours in the entry: 256 or more
  EXPECT_EQ(Little(g + 12, 2), 8u);  // bits per pixel: 256 colours
  const std::string image = Resource(exe, RT_ICON, MAKEINTRESOURCEA(Little(g + 18, 2)));
  FreeLibrary(exe);

  std::ifstream in(WindowsPath(QUORVILE_ICO), std::ios::binary);
  const std::string ico(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(ico.size(), 22u) << QUORVILE_ICO;
  const auto* i = reinterpret_cast<const uint8_t*>(ico.data());
  ASSERT_EQ(Little(i + 4, 2), 1u);
  const uint32_t size = Little(i + 14, 4), offset = Little(i + 18, 4);
  ASSERT_LE(offset + size, ico.size());
  EXPECT_EQ(Little(g + 14, 4), size);
  EXPECT_TRUE(image == ico.substr(offset, size)) << "the resource is not the icon file's image";
}

}  // namespace
