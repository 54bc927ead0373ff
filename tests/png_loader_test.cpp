// Loading libpng by name: the real one, and the reasons when a library cannot
// serve.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/libpng_loader.h"

namespace {

// The assertion on the load comes first because the pointers mean nothing if it failed. The list
// macro then applies the check to each function name it holds, so a function added to the list is
// tested without a change here, and the stringised name tells which one is missing.
TEST(PngLoader, LoadsTheSystemsLibpng16WithEveryFunction) {
  Libpng libpng;
  std::string reason;
  ASSERT_TRUE(LoadLibpng("libpng16.so.16", libpng, reason)) << reason;
#define QUORVILE_EXPECT_FOUND(name) EXPECT_NE(libpng.name, nullptr) << #name;
  QUORVILE_LIBPNG_FUNCTIONS(QUORVILE_EXPECT_FOUND)
#undef QUORVILE_EXPECT_FOUND
  EXPECT_NE(Libpng16(reason), nullptr) << reason;
}

struct UnusableCase {
  const char* name;
  const char* library;
  const char* reason;  // a part of the reason given
};

class PngLoaderRefusesTest : public testing::TestWithParam<UnusableCase> {};

// Two pointers stand as samples for the whole struct. They must start out null and still be null
// after the refusal.
TEST_P(PngLoaderRefusesTest, FailsWithTheReasonAndFillsNothing) {
  const UnusableCase& c = GetParam();
  Libpng libpng;
  std::string reason;
  EXPECT_FALSE(LoadLibpng(c.library, libpng, reason));
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  EXPECT_EQ(libpng.png_create_write_struct, nullptr);
  EXPECT_EQ(libpng.png_write_end, nullptr);
}

// The cases fail at successive stages: the file can't be opened, it opens but lacks the version
// function, or it reports the wrong version. The first expected text includes glibc's own wording.
INSTANTIATE_TEST_SUITE_P(
    Libraries, PngLoaderRefusesTest,
    testing::Values(
        UnusableCase{.name = "Absent",
                     .library = "libquorvile-absent.so.16",
                     .reason = "libquorvile-absent.so.16: cannot open shared object file"},
        UnusableCase{.name = "NotLibpng",
                     .library = "libz.so.1",
                     .reason = "libz.so.1 has no png_access_version_number"},
        UnusableCase{.name = "AnotherSeries",
                     .library = QUORVILE_FAKE_LIBPNG,
                     .reason = "is libpng 1.4.0, not of the series of " PNG_LIBPNG_VER_STRING}),
    [](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

}  // namespace
