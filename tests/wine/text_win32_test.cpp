// Text between the code page and UTF-16 on Windows: a name passes exactly or
// with "?", never as a look-alike (Windows' best fit) of another name; and
// the working directory is given only when it passes exactly. The code pages
// are named, so the legacy ones are tried whatever the system's is. Runs
// under wine (or on Windows).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/win32/text.h"

namespace {

// One conversion and its expected result. For the exact cases narrow is also the input of the way
// back; for the lossy ones it holds the text with its question marks.
struct NarrowCase {
  const char* name;
  std::wstring wide;
  unsigned codePage;
  std::string narrow;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NarrowCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const NarrowCase& c, std::ostream* os) {
  *os << c.name;
}

// The name becomes part of the test's name, so it may hold only ASCII letters, digits and
// underscores, and must be unique within its suite.
std::string CaseName(const testing::TestParamInfo<NarrowCase>& info) {
  return info.param.name;
}

class ExactTextTest : public testing::TestWithParam<NarrowCase> {};

TEST_P(ExactTextTest, PassesBothWays) {
  const NarrowCase& c = GetParam();
  // Starts non-empty so that a NarrowText that appends, or leaves the output alone for empty
  // input, fails the comparison.
  std::string narrow = "junk";
  EXPECT_TRUE(NarrowText(c.wide, c.codePage, narrow));
  EXPECT_EQ(narrow, c.narrow);
  EXPECT_EQ(WideText(c.narrow, c.codePage), c.wide);
}

// The byte counts differ by code page: the same two Chinese characters take four bytes in 936 and
// six in UTF-8. U+1F600 is two UTF-16 units but one four-byte UTF-8 sequence. The embedded NUL
// case gives its length, 3, because a string built from the bare literal would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Names, ExactTextTest,
    testing::Values(NarrowCase{.name = "empty", .wide = L"", .codePage = 1252, .narrow = ""},
                    NarrowCase{.name = "ascii_1252",
                               .wide = L"C:\\a\\7.bmp",
                               .codePage = 1252,
                               .narrow = "C:\\a\\7.bmp"},
                    NarrowCase{.name = "accent_1252",
                               .wide = L"caf\u00E9",
                               .codePage = 1252,
                               .narrow = "caf\xE9"},
                    NarrowCase{.name = "chinese_936",
                               .wide = L"\u56FE\u7247",
                               .codePage = 936,
                               .narrow = "\xCD\xBC\xC6\xAC"},
                    NarrowCase{.name = "chinese_utf8",
                               .wide = L"\u56FE\u7247",
                               .codePage = CP_UTF8,
                               .narrow = "\xE5\x9B\xBE\xE7\x89\x87"},
                    NarrowCase{.name = "surrogate_pair_utf8",
                               .wide = L"\U0001F600.bmp",
                               .codePage = CP_UTF8,
                               .narrow = "\xF0\x9F\x98\x80.bmp"},
                    NarrowCase{.name = "embedded_nul_utf8",
                               .wide = std::wstring(L"a\0b", 3),
                               .codePage = CP_UTF8,
                               .narrow = std::string("a\0b", 3)}),
    CaseName);

class LossyTextTest : public testing::TestWithParam<NarrowCase> {};

// There is no way back to check here: a "?" decodes as a real question mark, so the return value
// is what tells a lossy result from an exact one.
TEST_P(LossyTextTest, FailsWithAQuestionMarkForEachMissingCharacter) {
  const NarrowCase& c = GetParam();
  std::string narrow;
  EXPECT_FALSE(NarrowText(c.wide, c.codePage, narrow));
  EXPECT_EQ(narrow, c.narrow);
}

// A surrogate without its partner counts as one missing character, so the reversed pair DE00 D83D
// gives two question marks. The literal with D800 is split because a hex escape would otherwise
// take the "b" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Names, LossyTextTest,
    testing::Values(
        NarrowCase{
            .name = "chinese_1252", .wide = L"\u56FE.bmp", .codePage = 1252, .narrow = "?.bmp"},
        // Best fit would give "x.bmp" and "8": other, existing names.
        NarrowCase{
            .name = "fullwidth_x_1252", .wide = L"\uFF58.bmp", .codePage = 1252, .narrow = "?.bmp"},
        NarrowCase{.name = "infinity_1252", .wide = L"\u221E", .codePage = 1252, .narrow = "?"},
        NarrowCase{
            .name = "between_ascii_1252", .wide = L"a\u56FEb", .codePage = 1252, .narrow = "a?b"},
        NarrowCase{.name = "cyrillic_1252", .wide = L"\u0444", .codePage = 1252, .narrow = "?"},
        NarrowCase{.name = "lone_surrogate_utf8",
                   .wide = L"a\xD800"
                           L"b",
                   .codePage = CP_UTF8,
                   .narrow = "a?b"},
        NarrowCase{.name = "reversed_pair_utf8",
                   .wide = L"\xDE00\xD83D",
                   .codePage = CP_UTF8,
                   .narrow = "??"}),
    CaseName);

// Unlike NarrowText, this direction reports no failure: FF, which is never valid in UTF-8, turns
// into U+FFFD and the letters around it survive.
TEST(WideText, BytesThatDoNotDecodeBecomeReplacementCharacters) {
  const std::wstring wide = WideText(
      "a\xFF"
      "b",
      CP_UTF8);
  EXPECT_EQ(wide,
            L"a\uFFFD"
            L"b");
}

TEST(NarrowText, TheActiveCodePageIsTheSystemsOne) {
  std::string active, named;
  const std::wstring text = L"\u00E9\u56FE";
  // Both the verdict and the text must agree, whatever the system's page is. With 1252, for
  // instance, both calls return false and give the byte E9 followed by "?".
  EXPECT_EQ(NarrowText(text, kActiveCodePage, active), NarrowText(text, GetACP(), named));
  EXPECT_EQ(active, named);
}

// ---- The working directory ----------------------------------------------

class UnicodeDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t saved[MAX_PATH], temp[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
    // Kept before the directory changes, since TearDown needs it to go back.
    saved_ = saved;
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // A smiling face: in UTF-8, and in no legacy code page.
    dir_ = std::wstring(temp) + L"quorvile-\U0001F600-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  }
  // GoogleTest calls this even when an assertion in SetUp has failed.
  void TearDown() override {
    // Leave first: Windows does not remove a folder that is a process's current directory.
    SetCurrentDirectoryW(saved_.c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring saved_, dir_;
};

TEST_F(UnicodeDirectoryTest, IsGivenExactlyOrNotAtAll) {
  std::string exact;
  // The result depends on the machine's code page, so the test asks NarrowText which of the two
  // outcomes to expect.
  if (NarrowText(dir_, kActiveCodePage, exact)) {  // the UTF-8 code page
    EXPECT_EQ(FsWorkingDirectory(), exact + "\\");
  } else {  // never "...\quorvile-?-N\", a folder that is not there
    EXPECT_EQ(FsWorkingDirectory(), "");
  }
}

}  // namespace
