// The Windows layer's own rules: the save dialog's filter and name buffer, the
// centring, the window's size at another DPI, and icon resource 1 of
// quorvile.exe. Runs under wine (or on Windows); the DPI test opens a
// window.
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

#include "platform/win32/window.h"
#include "platform/window.h"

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

// ---- The window at another DPI ------------------------------------------

using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// The outer size of the program's window for a 640x480 client area at dpi.
SIZE OuterAt(AdjustForDpi adjust, UINT dpi) {
  RECT r = {0, 0, 640, 480};
  adjust(&r, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

// WM_DPICHANGED (a move to a monitor of another DPI) suggests a rectangle
// that scales the client area too: the window takes its place, not its size.
TEST(DpiChange, KeepsTheClientAreaAtTheSuggestedPlace) {
  const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
  ASSERT_NE(adjust, nullptr);
  // Wine without an X display (ctest run outside tests/wine/run.sh) has no
  // windows; Windows always has a desktop.
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  if (wine && GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "no display";
  ASSERT_TRUE(UiInit());
  ASSERT_TRUE(UiOpenWindow("dpi test", 640, 480));
  const HWND window = FindWindowA("QuorvileWindow", "dpi test");
  ASSERT_NE(window, nullptr);
  for (const UINT dpi : {144u, 192u, 96u}) {
    const SIZE outer = OuterAt(adjust, dpi);
    RECT suggested = {40, 30, 40 + outer.cx * 2, 30 + outer.cy * 2};
    SendMessageA(window, 0x02E0, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT r, client;
    GetWindowRect(window, &r);
    GetClientRect(window, &client);
    EXPECT_EQ(r.left, 40) << dpi;
    EXPECT_EQ(r.top, 30) << dpi;
    EXPECT_EQ(r.right - r.left, outer.cx) << dpi;
    EXPECT_EQ(r.bottom - r.top, outer.cy) << dpi;
    // Without a menu bar, at the system's DPI (96 here), the client area is
    // the whole 640x480.
    if (dpi == 96) {
      EXPECT_EQ(client.right, 640);
      EXPECT_EQ(client.bottom, 480);
    }
  }
  UiShutDown();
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
