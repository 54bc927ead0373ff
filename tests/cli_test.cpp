// quorvile-render as a process: exit codes, messages, the bytes it writes,
// and what is left when a save is interrupted or meets a file-size limit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "export/bmp.h"
#include "export/picture_format.h"
#include "export/svg.h"
#include "paths/render.h"
#include "platform/png.h"
#include "tests/support.h"

namespace {

// Compared byte for byte: it must follow the problem line of a bad call and open the text of
// --help.
constexpr const char* kUsage =
    "usage: quorvile-render [--background RRGGBB] [--drawing RRGGBB] [--format bmp|png|svg]\n"
    "                       [--size WxH] PATH FILE\n";

struct Outcome {
  int exitCode;
  std::string out, err;
};

class RenderCliTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestDirectory("cli-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { RemoveTestDirectory(dir_); }

  // Every entry of the test directory, dot files (temporary files) included.
  std::set<std::string> Entries() const { return DirectoryEntries(dir_); }

  // Runs `prefix quorvile-render args` in the test directory, its output
  // going where tail says (a redirection or a pipe); stderr and the exit
  // code come back through files.
  Outcome Run(const std::string& args, const std::string& tail,
              const std::string& prefix = "") const {
    // The braces make the tail apply to the whole group, while stderr and the exit code go to
    // files inside it. With "| true" as the tail, the shell's own status would be that of true;
    // .rc still holds the renderer's. prefix is pasted directly before the program and needs its
    // own final space. args is shell text, so quotes and $(printf ...) in the cases are expanded
    // before the renderer sees them.
    const std::string command = "cd " + dir_ + " && { " + prefix + QUORVILE_RENDER " " + args +
                                " 2>.err; echo $? >.rc; } " + tail;
    std::system(command.c_str());
    const std::string rc = ReadFile(dir_ + "/.rc");
    // A missing .rc, when the command never got that far, gives -1, which matches none of the exit
    // codes expected here (0, 1 and 2).
    Outcome run{rc.empty() ? -1 : std::atoi(rc.c_str()), ReadFile(dir_ + "/.out"),
                ReadFile(dir_ + "/.err")};
    // The helper files go away, so that Entries shows only what the renderer left. When the tail
    // sends the output elsewhere there is no .out, and removing it does nothing.
    for (const char* file : {"/.out", "/.err", "/.rc"}) std::remove((dir_ + file).c_str());
    return run;
  }

  // Runs the renderer in the test directory with the given argument words.
  Outcome Render(const std::string& args) const { return Run(args, ">.out"); }

  static std::string Expected(PathId id, Colour background, Colour drawing) {
    return RenderedBmp(id, background, drawing);
  }

  std::string dir_;
};

struct GoodCase {
  const char* name;
  const char* args;
  const char* file;  // nullptr: the standard output
  PathId path;
  Colour background, drawing;
};

class RenderCliGoodTest : public RenderCliTest, public testing::WithParamInterface<GoodCase> {};

TEST_P(RenderCliGoodTest, WritesThePictureAsTheDesktopProgramSavesIt) {
  const GoodCase& c = GetParam();
  const Outcome run = Render(c.args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The bytes come from rendering in this process, so the command line must agree with the library
  // on path, colours and layout.
  const std::string expected = Expected(c.path, c.background, c.drawing);
  if (c.file) {
    EXPECT_EQ(ReadFile(dir_ + "/" + c.file), expected);
    EXPECT_EQ(run.out, "");
  } else {
    // The length is compared first and the content as a plain bool, so a mismatch reports two
    // sizes and not the binary data.
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected);
    // Writing to "-" must create no file at all, not even one with that name.
    EXPECT_EQ(Entries(), std::set<std::string>{});
  }
}

// Colours are web order RRGGBB; a Colour is 0x00BBGGRR.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RenderCliGoodTest,
    testing::Values(GoodCase{.name = "Defaults",
                             .args = "7 seven.bmp",
                             .file = "seven.bmp",
                             .path = 7,
                             .background = 0x000000,
                             .drawing = 0xFFFFFF},
                    GoodCase{.name = "NoExtensionForced",
                             .args = "2 picture",
                             .file = "picture",
                             .path = 2,
                             .background = 0x000000,
                             .drawing = 0xFFFFFF},
                    GoodCase{.name = "SeparateValues",
                             .args = "--background 102030 --drawing 0a0B0c 3 c.bmp",
                             .file = "c.bmp",
                             .path = 3,
                             .background = 0x302010,
                             .drawing = 0x0C0B0A},
                    GoodCase{.name = "EqualsAndHash",
                             .args = "--background=#FF0000 --drawing=#00ff00 9 d.bmp",
                             .file = "d.bmp",
                             .path = 9,
                             .background = 0x0000FF,
                             .drawing = 0x00FF00},
                    GoodCase{.name = "OptionsAfterArguments",
                             .args = "8 e.bmp --drawing 0000FF",
                             .file = "e.bmp",
                             .path = 8,
                             .background = 0x000000,
                             .drawing = 0xFF0000},
                    GoodCase{.name = "DashDashEndsOptions",
                             .args = "-- 1 --f.bmp",
                             .file = "--f.bmp",
                             .path = 1,
                             .background = 0x000000,
                             .drawing = 0xFFFFFF},
                    GoodCase{.name = "DashIsTheStandardOutput",
                             .args = "9 -",
                             .file = nullptr,
                             .path = 9,
                             .background = 0x000000,
                             .drawing = 0xFFFFFF},
                    GoodCase{.name = "DashAfterDashDash",
                             .args = "--drawing 00FF00 -- 4 -",
                             .file = nullptr,
                             .path = 4,
                             .background = 0x000000,
                             .drawing = 0x00FF00}),
    [](const auto& info) { return std::string(info.param.name); });

// The format from --format or the name's ending, and the bytes of that format.
struct FormatCase {
  const char* name;
  const char* args;
  const char* file;  // nullptr: the standard output
  PictureFormat format;
  PathId path;
  // Used for SVG alone; {} stands for the size used when --size is not given.
  SvgSize size;
};

class RenderCliFormatTest : public RenderCliTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(RenderCliFormatTest, WritesTheFormatsBytes) {
  const FormatCase& c = GetParam();
  const Outcome run = Render(c.args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected;
  if (c.format == PictureFormat::kSvg) {
    // None of these cases passes a colour option, so the expected bytes use the start colours for
    // all three formats.
    expected = SvgPicture(c.path, kStartBackground, kStartDrawing, c.size);
  } else if (c.format == PictureFormat::kPng) {
    // The expected PNG is encoded here with EncodePng. Equal bytes therefore need the renderer to
    // use the same encoder with the same settings; a PNG that merely shows the same pixels would
    // fail.
    auto picture = std::make_unique<Picture>();
    RenderPath(*picture, c.path, kStartBackground, kStartDrawing);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(*picture, png, nullptr));
    expected.assign(png.begin(), png.end());
  } else {
    expected = Expected(c.path, kStartBackground, kStartDrawing);
  }
  const std::string written = c.file ? ReadFile(dir_ + "/" + c.file) : run.out;
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

// Endings and format names are matched without regard to case (ONE.PNG, eight.Svg, --format=PNG).
// --format wins over the ending, so three.png holds a BMP. "-" has no ending, so another format
// than BMP has to be asked for. The SVG sizes include both ends of the allowed range, 1 and
// 1000000.
INSTANTIATE_TEST_SUITE_P(Formats, RenderCliFormatTest,
                         testing::Values(FormatCase{.name = "PngEnding",
                                                    .args = "9 nine.png",
                                                    .file = "nine.png",
                                                    .format = PictureFormat::kPng,
                                                    .path = 9,
                                                    .size = {}},
                                         FormatCase{.name = "PngEndingUpperCase",
                                                    .args = "1 ONE.PNG",
                                                    .file = "ONE.PNG",
                                                    .format = PictureFormat::kPng,
                                                    .path = 1,
                                                    .size = {}},
                                         FormatCase{.name = "SvgEnding",
                                                    .args = "8 eight.Svg",
                                                    .file = "eight.Svg",
                                                    .format = PictureFormat::kSvg,
                                                    .path = 8,
                                                    .size = {}},
                                         FormatCase{.name = "FormatOverEnding",
                                                    .args = "--format bmp 3 three.png",
                                                    .file = "three.png",
                                                    .format = PictureFormat::kBmp,
                                                    .path = 3,
                                                    .size = {}},
                                         FormatCase{.name = "FormatWithEquals",
                                                    .args = "--format=PNG 4 four",
                                                    .file = "four",
                                                    .format = PictureFormat::kPng,
                                                    .path = 4,
                                                    .size = {}},
                                         FormatCase{.name = "PngToTheStandardOutput",
                                                    .args = "--format png 5 -",
                                                    .file = nullptr,
                                                    .format = PictureFormat::kPng,
                                                    .path = 5,
                                                    .size = {}},
                                         FormatCase{.name = "SvgToTheStandardOutputSized",
                                                    .args = "--size 1920x1080 --format svg 2 -",
                                                    .file = nullptr,
                                                    .format = PictureFormat::kSvg,
                                                    .path = 2,
                                                    .size = {1920, 1080}},
                                         FormatCase{.name = "SvgSizedByEnding",
                                                    .args = "6 six.svg --size=1x1000000",
                                                    .file = "six.svg",
                                                    .format = PictureFormat::kSvg,
                                                    .path = 6,
                                                    .size = {1, 1000000}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char* args;
  const char* problem;  // the first line of stderr
};

class RenderCliBadTest : public RenderCliTest, public testing::WithParamInterface<BadCase> {};

TEST_P(RenderCliBadTest, NamesTheProblemThenTheUsageAndWritesNothing) {
  const Outcome run = Render(GetParam().args);
  // Code 2 means that the arguments were wrong; a write that fails gives 1. Scripts can tell the
  // two apart.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  // The whole of stderr is compared, so one problem is reported and nothing follows the usage.
  EXPECT_EQ(run.err, std::string("quorvile-render: ") + GetParam().problem + "\n" + kUsage);
  // A missing file reads as an empty string, so this holds when x.bmp was never created.
  EXPECT_EQ(ReadFile(dir_ + "/x.bmp"), "");
}

// Some cases settle which rule applies first. "-3" is taken as a PATH, not as an unknown option.
// "--size 1920 1 x.svg" takes just 1920 as the size. --size together with --format png is refused
// although the name ends in .svg, because the format decides and not the ending. "--drawing=" is
// an empty colour, while "--drawing" at the end of the line is a missing one.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RenderCliBadTest,
    testing::Values(
        BadCase{.name = "UnknownOption",
                .args = "--colour 000000 1 x.bmp",
                .problem = "unknown option '--colour'"},
        BadCase{.name = "PathZero", .args = "0 x.bmp", .problem = "bad PATH '0' (expected 1 to 9)"},
        BadCase{
            .name = "PathTen", .args = "10 x.bmp", .problem = "bad PATH '10' (expected 1 to 9)"},
        BadCase{.name = "PathNegative",
                .args = "-3 x.bmp",
                .problem = "bad PATH '-3' (expected 1 to 9)"},
        BadCase{.name = "PathNotANumber",
                .args = "seven x.bmp",
                .problem = "bad PATH 'seven' (expected 1 to 9)"},
        BadCase{.name = "ColourTooShort",
                .args = "--background 12345 1 x.bmp",
                .problem = "bad colour '12345' for --background (expected RRGGBB)"},
        BadCase{.name = "ColourTooLong",
                .args = "--background=#1234567 1 x.bmp",
                .problem = "bad colour '#1234567' for --background (expected RRGGBB)"},
        BadCase{.name = "ColourEmpty",
                .args = "--drawing= 1 x.bmp",
                .problem = "bad colour '' for --drawing (expected RRGGBB)"},
        BadCase{.name = "FileEmpty", .args = "1 ''", .problem = "empty FILE name"},
        BadCase{.name = "SizeWithoutTimes",
                .args = "--size 1920 1 x.svg",
                .problem = "bad size '1920' (expected WxH, each 1 to 1000000)"},
        BadCase{.name = "ColourNotHex",
                .args = "--drawing=GG0000 1 x.bmp",
                .problem = "bad colour 'GG0000' for --drawing (expected RRGGBB)"},
        BadCase{.name = "ColourMissing",
                .args = "1 x.bmp --drawing",
                .problem = "option '--drawing' needs a colour"},
        BadCase{.name = "FileMissing", .args = "4", .problem = "missing FILE"},
        BadCase{.name = "UnknownFormat",
                .args = "--format jpg 1 x.bmp",
                .problem = "bad format 'jpg' (expected bmp, png or svg)"},
        BadCase{.name = "FormatMissing",
                .args = "1 x.bmp --format",
                .problem = "option '--format' needs a format"},
        BadCase{.name = "SizeForBmp",
                .args = "--size 1920x1440 1 x.bmp",
                .problem = "--size applies to SVG only"},
        BadCase{.name = "SizeForPngByFormat",
                .args = "--size 1920x1440 --format png 1 x.svg",
                .problem = "--size applies to SVG only"},
        BadCase{.name = "SizeZero",
                .args = "--size 0x480 1 x.svg",
                .problem = "bad size '0x480' (expected WxH, each 1 to 1000000)"},
        BadCase{.name = "SizeTooLarge",
                .args = "--size 1000001x480 1 x.svg",
                .problem = "bad size '1000001x480' (expected WxH, each 1 to 1000000)"},
        BadCase{.name = "SizeWithoutHeight",
                .args = "--size 640x 1 x.svg",
                .problem = "bad size '640x' (expected WxH, each 1 to 1000000)"},
        BadCase{.name = "SizeOtherSeparator",
                .args = "--size 640*480 1 x.svg",
                .problem = "bad size '640*480' (expected WxH, each 1 to 1000000)"},
        BadCase{.name = "SizeMissing",
                .args = "1 x.svg --size",
                .problem = "option '--size' needs a size"},
        BadCase{.name = "NothingGiven", .args = "", .problem = "missing PATH and FILE"},
        BadCase{.name = "ExtraArgument",
                .args = "1 x.bmp y.bmp",
                .problem = "unexpected argument 'y.bmp'"},
        BadCase{.name = "HelpWithAValue",
                .args = "--help=x",
                .problem = "option '--help' takes no value"},
        BadCase{
            .name = "ShortHelpWithAValue", .args = "-h=", .problem = "option '-h' takes no value"},
        BadCase{.name = "VersionWithAValue",
                .args = "--version=2",
                .problem = "option '--version' takes no value"},
        // printf makes the control characters; they come back as escapes.
        BadCase{.name = "NewlineInPath",
                .args = "\"$(printf '1\\n2')\" x.bmp",
                .problem = "bad PATH '1\\n2' (expected 1 to 9)"},
        BadCase{.name = "EscapeInOption",
                .args = "\"$(printf -- '--\\033[2J')\" 1 x.bmp",
                .problem = "unknown option '--\\x1b[2J'"},
        BadCase{.name = "TabAndDeleteInColour",
                .args = "--drawing \"$(printf 'ab\\t\\177')\" 1 x.bmp",
                .problem = "bad colour 'ab\\t\\x7f' for --drawing (expected RRGGBB)"},
        BadCase{.name = "CarriageReturnInExtraArgument",
                .args = "1 x.bmp \"$(printf 'y\\r')\"",
                .problem = "unexpected argument 'y\\r'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderCliTest, HelpPrintsTheUsage) {
  const Outcome run = Render("--help");
  EXPECT_EQ(run.exitCode, 0);
  // Finding the usage at position 0 is a prefix test; help may go on after it. It goes to the
  // standard output with code 0, unlike the same text after an error.
  EXPECT_EQ(run.out.rfind(kUsage, 0), 0u);
  EXPECT_EQ(run.err, "");
}

TEST_F(RenderCliTest, VersionPrintsTheProjectsVersion) {
  const Outcome run = Render("--version");
  EXPECT_EQ(run.exitCode, 0);
  // The version is joined to the text as an adjacent string literal, so the build has to define
  // QUORVILE_VERSION with its quotes.
  EXPECT_EQ(run.out, "quorvile-render " QUORVILE_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(RenderCliTest, FailedWriteGivesTheSystemsReason) {
  const Outcome run = Render("5 missing/x.bmp");
  EXPECT_EQ(run.exitCode, 1);
  // The message gives the name as it was typed, relative to the working directory, and then the
  // system's text for the error.
  EXPECT_EQ(run.err,
            "quorvile-render: Error writing file! missing/x.bmp: No such file or directory\n");
}

// Writes that fail: exit code 1 and the reason as the only line on stderr.
struct WriteFailureCase {
  const char* name;
  const char* args;
  const char* tail;  // where the standard output goes
  const char* err;
};

class RenderCliWriteFailureTest : public RenderCliTest,
                                  public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(RenderCliWriteFailureTest, ExitsWithOneAndTheReason) {
  // Made for every case, though only two of them name it. Opening a FIFO for writing normally
  // waits for a reader, so a renderer that didn't look at the file type first would hang here
  // instead of failing.
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  const Outcome run = Run(GetParam().args, GetParam().tail);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, std::string("quorvile-render: ") + GetParam().err + "\n");
  // The FIFO must still be there, not replaced by a picture, and no temporary file may lie beside
  // it.
  EXPECT_EQ(Entries(), std::set<std::string>{"pipe"});
}

// "| true" ends without reading. The picture's 921654 bytes are more than a pipe usually holds, so
// the write can't finish before the reader is gone. The message appears only if SIGPIPE doesn't
// end the renderer first. Help and version have no FILE to name, so their message speaks of the
// standard output instead.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RenderCliWriteFailureTest,
    testing::Values(
        WriteFailureCase{.name = "PictureToAFullDevice",
                         .args = "9 -",
                         .tail = ">/dev/full",
                         .err = "Error writing file! -: No space left on device"},
        WriteFailureCase{.name = "PictureToAPipeNobodyReads",
                         .args = "9 -",
                         .tail = "| true",
                         .err = "Error writing file! -: Broken pipe"},
        WriteFailureCase{.name = "PngToAFullDevice",
                         .args = "--format png 9 -",
                         .tail = ">/dev/full",
                         .err = "Error writing file! -: No space left on device"},
        WriteFailureCase{.name = "SvgToAFullDevice",
                         .args = "--format svg 9 -",
                         .tail = ">/dev/full",
                         .err = "Error writing file! -: No space left on device"},
        WriteFailureCase{.name = "SvgNameIsAPipe",
                         .args = "9 pipe --format svg",
                         .tail = ">.out",
                         .err = "Error writing file! pipe: not a regular file"},
        WriteFailureCase{.name = "HelpToAFullDevice",
                         .args = "--help",
                         .tail = ">/dev/full",
                         .err = "cannot write to the standard output: No space left on device"},
        WriteFailureCase{.name = "VersionToAFullDevice",
                         .args = "--version",
                         .tail = ">/dev/full",
                         .err = "cannot write to the standard output: No space left on device"},
        WriteFailureCase{.name = "NameIsAPipe",
                         .args = "9 pipe",
                         .tail = ">.out",
                         .err = "Error writing file! pipe: not a regular file"},
        WriteFailureCase{.name = "StandardOutputByNameIsAPipe",
                         .args = "9 /dev/stdout",
                         .tail = "| cat >/dev/null",
                         .err = "Error writing file! /dev/stdout: not a regular file"},
        WriteFailureCase{.name = "ControlCharactersInTheName",
                         .args = "9 \"$(printf 'a\\nb\\033')/x.bmp\"",
                         .tail = ">.out",
                         .err = "Error writing file! a\\nb\\x1b/x.bmp: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file its owner made read-only is refused, as a plain overwrite refuses
// it; root may write it, so the renderer runs as nobody when the test is root.
TEST_F(RenderCliTest, ReadOnlyFileIsRefused) {
  const std::string name = dir_ + "/x.bmp";
  WriteFile(name, "old");
  // The mode is taken away after the content is written, since the test itself may not be root.
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  std::string prefix;
  // Root passes over permission bits, so the refusal could not be seen as root. The directory is
  // handed over as well: the renderer may then create and rename files in it, and only the mode of
  // x.bmp stands in the way. A rename would succeed in such a directory whatever the old file's
  // mode, so the renderer has to check the file itself.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
    prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  }
  const Outcome run = Run("9 x.bmp", ">.out", prefix);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "quorvile-render: Error writing file! x.bmp: Permission denied\n");
  EXPECT_EQ(ReadFile(name), "old");
  // No temporary file remains, and the refused file keeps its name.
  EXPECT_EQ(Entries(), std::set<std::string>{"x.bmp"});
}

// ---- Saves that meet a file-size limit or a signal -------------------------

// Starts the renderer writing path 5 over x.bmp in dir; its stderr goes to
// err, and before it runs, setUp (in the child) may change its limits.
pid_t StartRender(const std::string& dir, const std::string& err, void (*setUp)() = nullptr) {
  // The caller gets the child's id at once, while the renderer is still running, and has to
  // collect it with waitpid. The interrupt test depends on this to send its signal in the middle
  // of a save.
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before the change of directory, so a relative err is taken from the test's own
    // directory.
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 120 marks a failed set-up and 121, below, a renderer that could not be started. Both differ
    // from the renderer's own codes 0, 1 and 2.
    if (chdir(dir.c_str()) != 0 || errFd < 0 || dup2(errFd, 2) < 0) _exit(120);
    // Runs after stderr is in place and before execl. Resource limits and signals set to their
    // default carry over into the renderer.
    if (setUp) setUp();
    execl(QUORVILE_RENDER, QUORVILE_RENDER, "5", "x.bmp", static_cast<char*>(nullptr));
    // Reached only when execl fails, as it doesn't return on success. _exit keeps the copied test
    // process from running on.
    _exit(121);
  }
  return pid;
}

// A file-size limit below the picture's size with SIGXFSZ at its default
// action, as a shell's `ulimit -f` leaves it.
void LimitFileSize() {
  // Soft and hard limit alike are 100000 bytes, against 921654 for the picture, so the save is
  // bound to pass the limit and an ordinary process can't raise it again.
  const rlimit limit{100000, 100000};
  // By default this signal ends the process. The write returns "File too large" only when the
  // signal is ignored or caught, so the renderer has to see to that itself.
  signal(SIGXFSZ, SIG_DFL);
  setrlimit(RLIMIT_FSIZE, &limit);
}

struct LimitCase {
  const char* name;
  bool exists;      // x.bmp is there before
  bool secondLink;  // ... with a second name, so it is written in place
};

class RenderCliLimitTest : public RenderCliTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(RenderCliLimitTest, FailsWithFileTooLargeAndLeavesTheOldFile) {
  const std::string name = dir_ + "/x.bmp";
  if (GetParam().exists) WriteFile(name, "old");
  // A rename would give x.bmp a new file and leave y.bmp with the old one, so a file with two
  // names is written in place. The old bytes then have no rename to protect them, and the test
  // still expects them afterwards.
  if (GetParam().secondLink) {
    ASSERT_EQ(link(name.c_str(), (dir_ + "/y.bmp").c_str()), 0);
  }
  // Taken after the set-up, so it is {} for a new file and includes y.bmp for the linked one.
  const std::set<std::string> before = Entries();
  const std::string err = dir_ + ".err";  // beside the directory, not in it
  int status = 0;
  waitpid(StartRender(dir_, err, LimitFileSize), &status, 0);
  // Fails with the signal's number if SIGXFSZ ended the renderer instead of an error message.
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(err), "quorvile-render: Error writing file! x.bmp: File too large\n");
  std::remove(err.c_str());
  // Covers two things: no temporary file is left, and in the NewFile case no partial x.bmp either.
  EXPECT_EQ(Entries(), before);
  if (GetParam().exists) {
    EXPECT_EQ(ReadFile(name), "old");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RenderCliLimitTest,
    testing::Values(LimitCase{.name = "NewFile", .exists = false, .secondLink = false},
                    LimitCase{.name = "ExistingFile", .exists = true, .secondLink = false},
                    LimitCase{
                        .name = "ExistingFileWithSecondLink", .exists = true, .secondLink = true}),
    [](const auto& info) { return std::string(info.param.name); });

struct InterruptCase {
  const char* name;
  int signal;
  // How many saves are started and signalled. More runs spread the random moments more densely
  // over the save.
  int runs;
};

class RenderCliInterruptTest : public RenderCliTest,
                               public testing::WithParamInterface<InterruptCase> {};

// Saves over an existing file, each killed at a random moment from its start
// to a while after an uninterrupted save would end. Every time exactly one
// complete file must be there, old or new. A signal that can be caught leaves
// nothing else; SIGKILL can hit the instant in which the new file has a
// temporary name before the rename, so those names are counted.
TEST_P(RenderCliInterruptTest, LeavesOneCompleteFileOldOrNew) {
  const InterruptCase& c = GetParam();
  const std::string name = dir_ + "/x.bmp";
  const std::string err = dir_ + ".err";
  // The old picture shows the same path in other colours. Both files have the same length, so a
  // half-written one can't be told by its size; comparing all bytes shows any mixture of the two.
  const std::string old = Expected(5, 0x0000FF, 0x00FFFF);
  const std::string fresh = Expected(5, 0x000000, 0xFFFFFF);
  // How long an uninterrupted save takes here, the slowest of three.
  using Clock = std::chrono::steady_clock;
  std::chrono::microseconds save{0};
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    WriteFile(name, old);
    const Clock::time_point start = Clock::now();
    // Waiting here makes the time cover the whole life of the process, its start included, which
    // is also what the random delay below is measured against.
    waitpid(StartRender(dir_, err), &status, 0);
    // The slowest run counts, so that the delays reach past the end of a slow save as well.
    save =
        std::max(save, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    // Without a save that works undisturbed, the measured time and everything below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
  }

  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  // From 0 to one and a half times the slowest save: with 4000 us measured, the signal comes 0 to
  // 6000 us after the start. Roughly the last third then falls after the save has ended.
  std::uniform_int_distribution<long> delay(0, save.count() * 3 / 2);
  int olds = 0, news = 0, torn = 0, ended = 0, leftovers = 0;
  std::string leftover;  // the first name left, for the report
  for (int run = 0; run < c.runs; ++run) {
    // Puts the old picture back only when the last save replaced it, so each run starts from the
    // same state.
    if (ReadFile(name) != old) WriteFile(name, old);
    const pid_t pid = StartRender(dir_, err);
    const long wait = delay(random);
    // Splits microseconds into whole seconds and nanoseconds: 2500000 gives 2 s and 500000000 ns.
    const timespec pause{wait / 1000000, wait % 1000000 * 1000};
    nanosleep(&pause, nullptr);
    // The child may have finished already. Until waitpid collects it, its id stays taken, so the
    // signal can't reach another process.
    kill(pid, c.signal);
    waitpid(pid, &status, 0);
    // Counts the saves that the signal really ended. A renderer that catches the signal to tidy up
    // must still end by it to be counted, and one that finished earlier is not.
    if (WIFSIGNALED(status) && WTERMSIG(status) == c.signal) ++ended;
    // Read after waitpid, when the renderer can no longer change anything. The result is the old
    // picture, the new one or, if neither matches, torn.
    const std::string now = ReadFile(name);
    (now == old ? olds : now == fresh ? news : torn) += 1;
    // Anything besides x.bmp is a leftover. It is counted and then removed, so that the next run
    // doesn't count it again.
    for (const std::string& entry : Entries()) {
      if (entry == "x.bmp") continue;
      ++leftovers;
      if (leftover.empty()) leftover = " (" + entry + ")";
      std::remove((dir_ + "/" + entry).c_str());
    }
  }
  std::remove(err.c_str());
  // The seed and the measured time are printed because the delays are drawn anew in each test run;
  // a failure can be studied only with both known.
  std::cout << c.name << ": " << c.runs << " saves (seed " << seed << ", " << save.count()
            << " us each): " << olds << " old, " << news << " new, " << torn << " torn; " << ended
            << " ended by the signal; " << leftovers << " temporary names left" << leftover << "\n";
  // Puts the count into the test's report file as well, where it can be followed even while the
  // test passes.
  RecordProperty("temporary_names_left", leftovers);
  EXPECT_EQ(torn, 0);
  // SIGKILL can't be caught, so the renderer has no chance to tidy up. At most one save in twenty
  // may leave a name, which is 15 of 300; multiplying by 20 avoids a rounded division.
  if (c.signal == SIGKILL) {
    // Named for an instant only (saves named for their whole write left one
    // in three or so behind).
    EXPECT_LE(leftovers * 20, c.runs);
  } else {
    // These signals can be caught, so a single leftover name is a failure.
    EXPECT_EQ(leftovers, 0);
  }
  // The signals fell both before the new file was in place and after.
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
  // Guards the test itself: if no signal ever landed during a save, the checks above would pass
  // without having tested an interruption.
  EXPECT_GT(ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RenderCliInterruptTest,
    testing::Values(InterruptCase{.name = "Interrupt", .signal = SIGINT, .runs = 300},
                    InterruptCase{.name = "Terminate", .signal = SIGTERM, .runs = 300},
                    InterruptCase{.name = "HangUp", .signal = SIGHUP, .runs = 100},
                    InterruptCase{.name = "Kill", .signal = SIGKILL, .runs = 300}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
