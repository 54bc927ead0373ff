// quorvile-render as a process: exit codes, messages, and the bytes it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "export/bmp.h"
#include "paths/render.h"

namespace {

struct Outcome {
  int exitCode;
  std::string out, err;
};

class RenderCliTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvile-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the renderer in the test directory with the given argument words.
  Outcome Render(const std::string& args) const {
    const std::string command = "cd " + dir_ + " && " QUORVILE_RENDER " " + args + " >" + dir_ +
                                "/.out 2>" + dir_ + "/.err";
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(dir_ + "/.out"),
                Read(dir_ + "/.err")};
    std::remove((dir_ + "/.out").c_str());
    std::remove((dir_ + "/.err").c_str());
    return run;
  }

  static std::string Expected(PathId id, Colour background, Colour drawing) {
    auto picture = std::make_unique<Picture>();
    RenderPath(*picture, id, background, drawing);
    auto file = std::make_unique<BmpFile>();
    EncodeBmp(*picture, *file);
    return std::string(file->begin(), file->end());
  }

  std::string dir_;
};

struct GoodCase {
  const char* name;
  const char* args;
  const char* file;
  PathId path;
  Colour background, drawing;
};

class RenderCliGoodTest : public RenderCliTest, public testing::WithParamInterface<GoodCase> {};

TEST_P(RenderCliGoodTest, WritesThePictureAsTheDesktopProgramSavesIt) {
  const GoodCase& c = GetParam();
  const Outcome run = Render(c.args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Read(dir_ + "/" + c.file), Expected(c.path, c.background, c.drawing));
}

// Colours are web order RRGGBB; a Colour is 0x00BBGGRR.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RenderCliGoodTest,
    testing::Values(GoodCase{"Defaults", "7 seven.bmp", "seven.bmp", 7, 0x000000, 0xFFFFFF},
                    GoodCase{"NoExtensionForced", "2 picture", "picture", 2, 0x000000, 0xFFFFFF},
                    GoodCase{"SeparateValues", "--background 102030 --drawing 0a0B0c 3 c.bmp",
                             "c.bmp", 3, 0x302010, 0x0C0B0A},
                    GoodCase{"EqualsAndHash", "--background=#FF0000 --drawing=#00ff00 9 d.bmp",
                             "d.bmp", 9, 0x0000FF, 0x00FF00},
                    GoodCase{"OptionsAfterArguments", "8 e.bmp --drawing 0000FF", "e.bmp", 8,
                             0x000000, 0xFF0000},
                    GoodCase{"DashDashEndsOptions", "-- 1 --f.bmp", "--f.bmp", 1, 0x000000,
                             0xFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* args;
  const char* problem;  // the first line of stderr
};

class RenderCliBadTest : public RenderCliTest, public testing::WithParamInterface<BadCase> {};

TEST_P(RenderCliBadTest, NamesTheProblemThenTheUsageAndWritesNothing) {
  const Outcome run = Render(GetParam().args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            std::string("quorvile-render: ") + GetParam().problem +
                "\nusage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] PATH FILE\n");
  EXPECT_EQ(Read(dir_ + "/x.bmp"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RenderCliBadTest,
    testing::Values(
        BadCase{"UnknownOption", "--colour 000000 1 x.bmp", "unknown option '--colour'"},
        BadCase{"PathZero", "0 x.bmp", "bad PATH '0' (expected 1 to 9)"},
        BadCase{"PathTen", "10 x.bmp", "bad PATH '10' (expected 1 to 9)"},
        BadCase{"PathNegative", "-3 x.bmp", "bad PATH '-3' (expected 1 to 9)"},
        BadCase{"PathNotANumber", "seven x.bmp", "bad PATH 'seven' (expected 1 to 9)"},
        BadCase{"ColourTooShort", "--background 12345 1 x.bmp",
                "bad colour '12345' for --background (expected RRGGBB)"},
        BadCase{"ColourNotHex", "--drawing=GG0000 1 x.bmp",
                "bad colour 'GG0000' for --drawing (expected RRGGBB)"},
        BadCase{"ColourMissing", "1 x.bmp --drawing", "option '--drawing' needs a colour"},
        BadCase{"FileMissing", "4", "missing FILE"},
        BadCase{"NothingGiven", "", "missing PATH and FILE"},
        BadCase{"ExtraArgument", "1 x.bmp y.bmp", "unexpected argument 'y.bmp'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderCliTest, HelpPrintsTheUsage) {
  const Outcome run = Render("--help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind(
                "usage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] PATH FILE\n", 0),
            0u);
  EXPECT_EQ(run.err, "");
}

TEST_F(RenderCliTest, FailedWriteGivesTheSystemsReason) {
  const Outcome run = Render("5 missing/x.bmp");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "quorvile-render: Error writing file! missing/x.bmp: No such file or directory\n");
}

}  // namespace
