// The desktop program's logic through the scripted fake window system:
// start-up, the menu, every command, DrawPath, the save flow and quitting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/draw_path.h"
#include "app/menu.h"
#include "app/save_picture.h"
#include "export/bmp.h"
#include "paths/render.h"
#include "platform/fake/window.h"
#include "platform/file_system.h"
#include "tests/support.h"

namespace {

// Wraps a menu id as the event UiWaitEvent reports when that entry is chosen, so a test can script
// user choices as a plain list.
UiEvent Menu(MenuItemId id) {
  return {UiEventKind::kMenu, id};
}

// The expected canvas for a path and two colours. It draws with RenderPath, so a match proves that
// the program passed on the right path and colours, not that the drawing itself is right. An id
// outside 1 to 9 gives the background alone, which the wrong-id test relies on.
Picture Rendered(PathId id, Colour background, Colour drawing) {
  auto picture = std::make_unique<Picture>();
  RenderPath(*picture, id, background, drawing);
  return *picture;
}

bool SamePixels(const Picture& a, const Picture& b) {
  return a.bgr == b.bgr;
}

// A menu entry as the program built it through the window layer.
struct BuiltEntry {
  // May contain spaces, as "Save image.." does, so it can't be cut at the first space of the
  // recorded line.
  std::string label;
  MenuItemId id;
  std::string submenu;  // the submenu it is in, "" for the drop-down itself
};

// The items the fake recorded, in the order the menu shows them: each
// "UiAppendItem <label> <id>" line, and the submenu it went into.
std::vector<BuiltEntry> BuiltItems(const std::vector<std::string>& calls) {
  std::vector<BuiltEntry> items;
  std::string submenu;
  for (const std::string& call : calls) {
    // "UiBeginSubmenu " is 15 characters long with its space, so the rest of the line is the
    // submenu's text.
    if (call.rfind("UiBeginSubmenu ", 0) == 0) submenu = call.substr(15);
    // One level is tracked: after an end, entries count as belonging to the drop-down itself, so a
    // submenu inside a submenu would need a stack here.
    if (call == "UiEndSubmenu") submenu.clear();
    if (call.rfind("UiAppendItem ", 0) != 0) continue;
    // The id follows the last space. For "UiAppendItem Save image.. 0" the prefix takes 13
    // characters and the last space is at 25, so the label is the 12 characters from 13 and the id
    // is 0.
    const size_t space = call.rfind(' ');
    items.push_back({call.substr(13, space - 13), std::stoi(call.substr(space + 1)), submenu});
  }
  return items;
}

// True for a recorded call that builds the menu. The prefix "UiAppend" covers titles, items and
// separators alike.
bool IsMenuCall(const std::string& call) {
  for (const char* prefix : {"UiCreateMenuBar", "UiAppend", "UiBeginSubmenu", "UiEndSubmenu"}) {
    if (call.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class AppTest : public testing::Test {
 protected:
  // The fake's script and record are shared by the whole process, so whatever an earlier test
  // queued, failed or recorded has to go first.
  void SetUp() override { FakeReset(); }

  // Starts the program, runs the scripted events, and shuts down.
  int RunWith(std::vector<UiEvent> events) {
    // Replaces the queued events but leaves the rest of the fake alone, so answers and failure
    // flags must be set before this call. The run also ends once the events are used up: an empty
    // list gives start-up followed by shutdown.
    Fake().events.assign(events.begin(), events.end());
    return RunQuorvile();
  }
};

TEST_F(AppTest, StartsUpInOrderAndShowsPathOne) {
  EXPECT_EQ(RunWith({}), 0);
  // The window, its canvas, then the menu bar, then path 1 and the end.
  const std::vector<std::string>& calls = Fake().calls;
  // Four start-up calls and two closing ones make six. More than six guarantees that the ranges
  // and calls[4] below exist and that at least one menu call lies between.
  ASSERT_GT(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"UiInit", "UiOpenWindow quorvile 640x480",
                                      "UiCreateCanvas 0,0 640x480", "UiCreateMenuBar"}));
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"UiPaintCanvas", "UiShutDown"}));
  // Everything between the first four and the last two calls must build the menu, which also rules
  // out a second paint during start-up.
  for (size_t i = 4; i + 2 < calls.size(); ++i) EXPECT_TRUE(IsMenuCall(calls[i])) << calls[i];
  EXPECT_EQ(calls[4], "UiAppendTitle file");  // one drop-down, everything in it
  EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(1, 0x000000, 0xFFFFFF)));
  EXPECT_EQ(app.backgroundColour, 0u);
  EXPECT_EQ(app.drawingColour, 0xFFFFFFu);
  EXPECT_EQ(app.currentPath, 1);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The directory keeps its final "/", because a save suggestion is made by putting the file name
  // straight after it.
  EXPECT_EQ(app.lastDirectory, std::string(cwd) + "/");  // the process's working directory
  EXPECT_EQ(app.picture, nullptr);                       // released at shutdown
}

// Every entry the menu bar shows, chosen through the id it reports, does what
// its label says; there are 13, with the ids 0 to 12.
TEST_F(AppTest, EachMenuEntryDoesWhatItsLabelSays) {
  // This run has no events; it serves only to record how the menu is built, so that the ids come
  // from the program and not from the test.
  RunWith({});
  const std::vector<BuiltEntry> items = BuiltItems(Fake().calls);
  ASSERT_EQ(items.size(), 13u);
  std::vector<bool> seen(13);
  MenuItemId nine = -1;
  for (const BuiltEntry& item : items) {
    // The range is checked before seen is indexed. With 13 entries, ids within 0 to 12 and no
    // repeats, each id must occur exactly once.
    ASSERT_TRUE(item.id >= 0 && item.id < 13 && !seen[item.id]) << item.label << " " << item.id;
    seen[item.id] = true;
    if (item.label == "9") nine = item.id;
  }
  constexpr Colour kChosen = 0x102030;
  for (const BuiltEntry& item : items) {
    SCOPED_TRACE(item.label);
    // Each entry gets a fresh program run, so the dialogs and paints counted below belong to that
    // entry and to start-up alone.
    FakeReset();
    // Queued for every entry, though only the two colour commands take it; the others leave it
    // unused.
    Fake().colourAnswers = {static_cast<int>(kChosen)};
    RunWith({Menu(item.id)});
    // The path entries are recognised by a label of one digit from 1 to 9, and that digit is the
    // path expected on the canvas.
    const bool path = item.label.size() == 1 && item.label[0] >= '1' && item.label[0] <= '9';
    if (path) {
      const PathId id = item.label[0] - '0';
      EXPECT_EQ(item.submenu, "Paths");
      EXPECT_EQ(app.currentPath, id);
      EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(id, 0, 0xFFFFFF)));
      continue;
    }
    EXPECT_EQ(item.submenu, "");
    if (item.label == "Save image..") {
      ASSERT_EQ(Fake().saveDialogs.size(), 1u);
      EXPECT_EQ(Fake().saveDialogs[0].title, "Please choose file to save");
    } else if (item.label == "Backgroundd color..") {
      EXPECT_EQ(Fake().colourDialogs, 1);
      // A new background redraws path 1 at once and leaves the drawing colour white; the next
      // branch checks the reverse.
      EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(1, kChosen, 0xFFFFFF)));
    } else if (item.label == "Drawing color..") {
      EXPECT_EQ(Fake().colourDialogs, 1);
      EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(1, 0, kChosen)));
    } else if (item.label == "quit") {
      // The run above held nothing after quit, so it couldn't show that the loop stops. This one
      // queues path 9 behind quit and expects the single start-up paint of path 1.
      FakeReset();
      RunWith({Menu(item.id), Menu(nine)});  // nothing after quit is run
      EXPECT_EQ(Fake().canvasPaints, 1);
      EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(1, 0, 0xFFFFFF)));
    } else {
      // Reached when the menu gains or renames an entry without a branch above, so such a change
      // has to be described here too.
      ADD_FAILURE() << "an entry no command belongs to";
    }
  }
}

// A window that can't be opened skips canvas, menu and picture, but UiShutDown still runs and the
// exit code stays 0.
TEST_F(AppTest, NoWindowMeansStraightToShutDown) {
  Fake().failWindow = true;
  EXPECT_EQ(RunWith({Menu(10)}), 0);
  EXPECT_EQ(Fake().calls,
            (std::vector<std::string>{"UiInit", "UiOpenWindow quorvile 640x480", "UiShutDown"}));
}

// UiShutDown is called even after a failed UiInit, so a platform's version has to cope with
// objects that were never created.
TEST_F(AppTest, NoWindowSystemMeansStraightToShutDown) {
  Fake().failInit = true;
  EXPECT_EQ(RunWith({Menu(10)}), 0);
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"UiInit", "UiShutDown"}));
}

// When the menu bar can't be created, none of the append calls may follow, but the start-up
// picture is still painted.
TEST_F(AppTest, WithoutAMenuBarPathOneStillAppears) {
  Fake().failMenuBar = true;
  EXPECT_EQ(RunWith({}), 0);
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"UiInit", "UiOpenWindow quorvile 640x480",
                                                    "UiCreateCanvas 0,0 640x480", "UiCreateMenuBar",
                                                    "UiPaintCanvas", "UiShutDown"}));
  EXPECT_EQ(Fake().canvasPaints, 1);
}

TEST_F(AppTest, WithoutACanvasTheProgramRunsOn) {
  Fake().failCanvas = true;
  EXPECT_EQ(RunWith({Menu(12)}), 0);
  // The current path changes although nothing can be painted, so it doesn't depend on a successful
  // paint.
  EXPECT_EQ(app.currentPath, 9);
  EXPECT_EQ(Fake().canvasPaints, 0);
}

struct PathCommand {
  MenuItemId id;
  PathId path;
};

// Taking AppTest as a base gives the parameterised cases the same fake reset and RunWith as the
// plain tests.
class PathCommandTest : public AppTest, public testing::WithParamInterface<PathCommand> {};

TEST_P(PathCommandTest, SetsTheCurrentPathAndDrawsIt) {
  EXPECT_EQ(RunWith({Menu(GetParam().id)}), 0);
  EXPECT_EQ(app.currentPath, GetParam().path);
  // One paint is path 1 at start-up, the other the command. Item 4 picks path 1 again and must
  // still repaint.
  EXPECT_EQ(Fake().canvasPaints, 2);
  EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(GetParam().path, 0x000000, 0xFFFFFF)));
}

// The ids run three ahead of the paths: item 4 shows path 1 and item 12 shows path 9.
INSTANTIATE_TEST_SUITE_P(
    Items, PathCommandTest,
    testing::Values(PathCommand{.id = 4, .path = 1}, PathCommand{.id = 5, .path = 2},
                    PathCommand{.id = 6, .path = 3}, PathCommand{.id = 7, .path = 4},
                    PathCommand{.id = 8, .path = 5}, PathCommand{.id = 9, .path = 6},
                    PathCommand{.id = 10, .path = 7}, PathCommand{.id = 11, .path = 8},
                    PathCommand{.id = 12, .path = 9}),
    [](const auto& info) { return "Item" + std::to_string(info.param.id); });

TEST_F(AppTest, UnknownItemsDoNothing) {
  RunWith({});
  const size_t calls = Fake().calls.size();
  // Dispatch is called directly, after a complete run has put app in its start state. Since a path
  // is its id less 3, subtracting from INT_MIN would overflow an int, so the extreme ids have to
  // be turned away before such a sum.
  for (MenuItemId id : {-1, 13, 14, 100, -100, INT_MIN, INT_MIN + 3, INT_MAX}) Dispatch(id);
  EXPECT_EQ(Fake().calls.size(), calls);
  EXPECT_EQ(app.currentPath, 1);
}

// The benchmark drives the path commands by these ids.
TEST_F(AppTest, PathMenuItemIsTheItemThatShowsThePath) {
  RunWith({});
  // Counting down makes the first step change path 1 to path 9 and every later step change the
  // path again. Counting up would begin with the path already current, where a command that did
  // nothing would pass. The picture is already released here, so the commands must also cope
  // without one.
  for (PathId path = kLastPath; path >= kFirstPath; --path) {
    Dispatch(PathMenuItem(path));
    EXPECT_EQ(app.currentPath, path);
  }
  // Paths out of range give -1, an id that Dispatch ignores.
  for (PathId path : {0, 10, -1}) EXPECT_EQ(PathMenuItem(path), -1) << path;
}

TEST_F(AppTest, CancelledColourDialogsChangeNothing) {
  // No colour answers are queued, so both dialogs count as cancelled. The single paint is the one
  // at start-up.
  EXPECT_EQ(RunWith({Menu(2), Menu(3)}), 0);
  EXPECT_EQ(Fake().colourDialogs, 2);
  EXPECT_EQ(app.backgroundColour, 0u);
  EXPECT_EQ(app.drawingColour, 0xFFFFFFu);
  EXPECT_EQ(Fake().canvasPaints, 1);
}

TEST_F(AppTest, ChosenColoursRedrawTheCurrentPath) {
  // The answers are taken in order: the first goes to the background (item 2), the other two to
  // the drawing colour (item 3, twice). The last one, 0, is black and must not be mistaken for a
  // cancel, which is -1.
  Fake().colourAnswers = {0x00204080, 0x000000FF, 0};
  EXPECT_EQ(RunWith({Menu(12), Menu(2), Menu(3), Menu(3)}), 0);
  EXPECT_EQ(app.backgroundColour, 0x00204080u);
  EXPECT_EQ(app.drawingColour, 0u);  // black is a colour like any other
  // Start-up, path 9 and three accepted colours make five paints.
  EXPECT_EQ(Fake().canvasPaints, 5);
  EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(9, 0x00204080, 0)));
}

TEST_F(AppTest, BlackOnBlackShowsNothing) {
  Fake().colourAnswers = {0};
  RunWith({Menu(3)});
  // A value-initialised Picture is all zero bytes, which is what black drawn on black must give.
  EXPECT_TRUE(SamePixels(Fake().canvas, Picture{}));
}

TEST_F(AppTest, WrongIdShowsTheMessageAndOnlyTheBackground) {
  // This run is there to leave 0x00112233 in app, which outlives it. Shutdown has released the
  // picture and the reset removes the canvas, so both are put back by hand before DrawPath is
  // called directly.
  Fake().colourAnswers = {0x00112233};
  RunWith({Menu(2)});
  FakeReset();
  Fake().canvasExists = true;
  app.picture = std::make_unique<Picture>();
  for (PathId id : {10, 0, -3}) DrawPath(id);
  ASSERT_EQ(Fake().messages.size(), 3u);
  EXPECT_EQ(Fake().messages[0].title, "Paths");
  EXPECT_EQ(Fake().messages[0].text, "Wrong ID:10");
  EXPECT_EQ(Fake().messages[1].text, "Wrong ID:0");
  EXPECT_EQ(Fake().messages[2].text, "Wrong ID:-3");
  // Path 10 draws no line, so the drawing colour passed here (0, while app has white) makes no
  // difference.
  EXPECT_TRUE(SamePixels(Fake().canvas, Rendered(10, 0x00112233, 0)));
  EXPECT_EQ(Fake().canvasPaints, 3);
  // app is shared by all tests in the process, so a picture made by hand is released by hand.
  app.picture.reset();
}

// The canvas's description for assistive technology follows every command
// that redraws it: path, drawing colour, background, as #RRGGBB.
TEST_F(AppTest, CanvasDescriptionFollowsThePicture) {
  struct Row {
    const char* name;
    std::vector<UiEvent> events;
    std::vector<int> colours;
    const char* description;
  };
  // Colours are stored as 0x00BBGGRR and described as #RRGGBB: 0x00402010 has red 10, green 20 and
  // blue 40, giving #102040, and 0x0000CCFF gives #FFCC00.
  const Row rows[] = {
      {"at start", {}, {}, "path 1, drawing colour #FFFFFF on #000000"},
      {"path 7", {Menu(10)}, {}, "path 7, drawing colour #FFFFFF on #000000"},
      {"both colours, then path 7",
       {Menu(2), Menu(3), Menu(10)},
       {0x00402010, 0x0000CCFF},
       "path 7, drawing colour #FFCC00 on #102040"},
      {"cancelled colour", {Menu(12), Menu(3)}, {}, "path 9, drawing colour #FFFFFF on #000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeReset();
    Fake().colourAnswers.assign(row.colours.begin(), row.colours.end());
    RunWith(row.events);
    EXPECT_EQ(Fake().canvasDescription, row.description);
  }
  FakeReset();
  Fake().canvasExists = true;
  app.picture = std::make_unique<Picture>();
  // With a wrong id the description leaves the drawing colour out and names only the background:
  // 0x00563412 reads #123456.
  app.backgroundColour = 0x00563412;
  DrawPath(10);
  EXPECT_EQ(Fake().canvasDescription, "no path on #123456");
  app.picture.reset();
}

TEST_F(AppTest, QuitEndsTheLoopAtOnce) {
  EXPECT_EQ(RunWith({Menu(1), Menu(12)}), 0);
  EXPECT_EQ(app.currentPath, 1);
  EXPECT_EQ(Fake().events.size(), 1u);  // nothing after "quit" was read
  EXPECT_TRUE(Fake().shutDown);
}

TEST_F(AppTest, CloseEventEndsTheLoop) {
  // The loop passes over kOther and stops at kClose, so of the three events only the path command
  // stays in the queue.
  EXPECT_EQ(RunWith({{UiEventKind::kOther, 0}, {UiEventKind::kClose, 0}, Menu(12)}), 0);
  EXPECT_EQ(app.currentPath, 1);
  EXPECT_EQ(Fake().events.size(), 1u);
  EXPECT_TRUE(Fake().shutDown);
}

struct Ending {
  const char* name;
  const char* typed;
  const char* saved;
};

class BmpEndingTest : public testing::TestWithParam<Ending> {};

// The ending is compared without regard to case, but the typed name comes back with its own case:
// "picture.BMP" is unchanged. It needs the dot and must end the whole name, so "bmp" becomes
// "bmp.bmp" and a directory called "ir.bmp" doesn't count.
TEST_P(BmpEndingTest, ForcesTheEndingOnALowerCasedCopy) {
  EXPECT_EQ(WithBmpEnding(GetParam().typed), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BmpEndingTest,
    testing::Values(
        Ending{.name = "NoEnding", .typed = "picture", .saved = "picture.bmp"},
        Ending{.name = "UpperCaseEnding", .typed = "picture.BMP", .saved = "picture.BMP"},
        Ending{.name = "MixedCaseEnding", .typed = "x.Bmp", .saved = "x.Bmp"},
        Ending{.name = "ShortEnding", .typed = "a.bm", .saved = "a.bm.bmp"},
        Ending{.name = "OtherEnding", .typed = "x.png", .saved = "x.png.bmp"},
        Ending{.name = "EndingWithoutDot", .typed = "bmp", .saved = "bmp.bmp"},
        Ending{.name = "OnlyTheEnding", .typed = ".bmp", .saved = ".bmp"},
        Ending{.name = "EndingInADirectory", .typed = "/d/ir.bmp/x", .saved = "/d/ir.bmp/x.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryPart, UpToTheLastSeparator) {
  EXPECT_EQ(FsDirectoryPart("/out/x.bmp"), "/out/");
  EXPECT_EQ(FsDirectoryPart("/a/b/"), "/a/b/");
  // A name without a separator gives an empty string, not "./".
  EXPECT_EQ(FsDirectoryPart("x.bmp"), "");
  EXPECT_EQ(FsDirectoryPart("/x.bmp"), "/");
}

class SaveTest : public AppTest {
 protected:
  void SetUp() override {
    // The base class resets the fake; an override that left this out would inherit the previous
    // test's answers.
    AppTest::SetUp();
    dir_ = MakeTestDirectory("save-test");
    ASSERT_FALSE(dir_.empty());
    // The final "/" lets names be appended directly and matches the form of app.lastDirectory,
    // with which dir_ is compared.
    dir_ += "/";
    // The program starts saving in its working directory: this one.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // Goes back before the directory is removed; otherwise the next test would start in a working
    // directory that no longer exists.
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    RemoveTestDirectory(dir_);
  }

  std::string dir_, savedCwd_;
};

TEST_F(SaveTest, WritesTheChosenNameAndRemembersItsDirectory) {
  const std::string out = dir_ + "out/";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  // The first save gets a name without an ending, so the file becomes picture.bmp. The empty
  // second answer is a cancel and is there to record what the dialog then suggests.
  Fake().saveAnswers = {out + "picture", ""};
  EXPECT_EQ(RunWith({Menu(7), Menu(0), Menu(0)}), 0);
  ASSERT_EQ(Fake().saveDialogs.size(), 2u);
  const FakeSaveDialog& first = Fake().saveDialogs[0];
  EXPECT_EQ(first.title, "Please choose file to save");
  // The suggestion is the last directory, the current path's number and ".bmp"; item 7 made path 4
  // current.
  EXPECT_EQ(first.suggestion, dir_ + "4.bmp");
  EXPECT_EQ(first.pattern, "Bitmap (*.bmp)|*.bmp");
  EXPECT_EQ(first.filterIndex, 0);
  EXPECT_EQ(Fake().saveDialogs[1].suggestion, out + "4.bmp");
  EXPECT_TRUE(Fake().messages.empty());
  // Path 4, white on black, as the expected pictures' table has it.
  EXPECT_EQ(Sha256OfBytes(ReadFile(out + "picture.bmp")),
            "21a25ee6a8c944221635a2f2bd595fafa4f868b07c13e5927e537b7412933d34");
}

TEST_F(SaveTest, OverwritesAnExistingFileWithoutAQuestion) {
  std::ofstream(dir_ + "9.bmp") << "old";
  Fake().saveAnswers = {dir_ + "9.bmp"};
  RunWith({Menu(12), Menu(0)});
  // 54 header bytes plus 640 x 480 x 3 pixel bytes; the three bytes of "old" are gone.
  EXPECT_EQ(ReadFile(dir_ + "9.bmp").size(), 921654u);
  EXPECT_EQ(Fake().saveDialogs[0].suggestion, dir_ + "9.bmp");
  EXPECT_TRUE(Fake().messages.empty());
}

TEST_F(SaveTest, WritePictureRefusesAnEmptyNameWithoutTouchingTheDisk) {
  const auto picture = std::make_unique<Picture>();
  std::string reason;
  EXPECT_EQ(WritePicture(*picture, "", &reason), 0);
  EXPECT_FALSE(reason.empty());
  // The empty listing also shows that no temporary file was left.
  EXPECT_EQ(DirectoryEntries(dir_), std::set<std::string>{});
}

TEST_F(SaveTest, CancelChangesNothing) {
  RunWith({Menu(0)});
  EXPECT_EQ(app.lastDirectory, dir_);
  EXPECT_TRUE(Fake().messages.empty());
}

TEST_F(SaveTest, FailedWriteReportsAndStillMovesTheDirectory) {
  const std::string missing = dir_ + "missing/";
  // The directory doesn't exist, so the write fails, yet lastDirectory follows the chosen name
  // whatever the outcome. The second save finds no answer queued and is cancelled, so there is one
  // message.
  Fake().saveAnswers = {missing + "x.png"};
  RunWith({Menu(0), Menu(0)});
  ASSERT_EQ(Fake().messages.size(), 1u);
  EXPECT_EQ(Fake().messages[0].title, "quorvile");
  EXPECT_EQ(Fake().messages[0].text, "Error writing file!");
  EXPECT_EQ(app.lastDirectory, missing);
  EXPECT_EQ(Fake().saveDialogs[1].suggestion, missing + "1.bmp");
}

}  // namespace
