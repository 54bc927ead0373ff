// The safe file replacement on Windows: what it writes, that a replaced file
// keeps its attributes and hard links, that it is refused where a plain
// overwrite is (read-only, held open by another program), that full names
// near MAX_PATH work, and that every failure leaves no temporary file and the
// old file as it was; and the working directory, lower-casing and path
// separators. Runs under wine (or on Windows).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <functional>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace {

// The system's text for an error (Windows and wine word some differently).
std::string SystemText(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  return std::string(text, length);
}

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    static int serial = 0;
    dir_ = std::string(temp) + "quorvile-file-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial) + "\\";
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    data_.resize(921654);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<char>(i * 7);
  }

  void TearDown() override { Remove(dir_); }

  static void Remove(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = dir + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(path + "\\");
        } else {
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  static std::string Read(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text;
    char chunk[65536];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) text.append(chunk, n);
    CloseHandle(file);
    return text;
  }

  static void Write(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
    CloseHandle(file);
  }

  // Every entry of the directory, temporary and backup files included.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir_ + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

  bool Replace(const std::string& name, std::string* reason = nullptr) const {
    const FsBytes part = FsTextBytes(data_);
    return FsReplaceFile(name, {&part, 1}, reason);
  }

  std::string dir_;
  std::string data_;
};

using Names = std::set<std::string>;

TEST_F(ReplaceFileTest, WritesANewFile) {
  ASSERT_TRUE(Replace(Path("a.bmp")));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

TEST_F(ReplaceFileTest, ReplacesAnExistingFileAndLeavesNothingElse) {
  Write(Path("a.bmp"), "old contents");
  ASSERT_TRUE(Replace(Path("a.bmp")));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

TEST_F(ReplaceFileTest, AcceptsSlashesAsSeparators) {
  std::string name = Path("a.bmp");
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  ASSERT_TRUE(Replace(name));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

struct AttributeCase {
  const char* name;
  DWORD attributes;
};

class AttributeTest : public ReplaceFileTest, public testing::WithParamInterface<AttributeCase> {};

// A plain CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL would refuse a hidden or
// system file; a save writes it and keeps the attributes.
TEST_P(AttributeTest, AReplacedFileKeepsItsAttributes) {
  constexpr DWORD kShown =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD wanted = GetParam().attributes;
  Write(Path("a.bmp"), "old");
  ASSERT_TRUE(SetFileAttributesA(Path("a.bmp").c_str(), wanted));
  ASSERT_EQ(GetFileAttributesA(Path("a.bmp").c_str()) & kShown, wanted & kShown);
  ASSERT_TRUE(Replace(Path("a.bmp")));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(GetFileAttributesA(Path("a.bmp").c_str()) & kShown, wanted & kShown);
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeTest,
    testing::Values(AttributeCase{.name = "Hidden", .attributes = FILE_ATTRIBUTE_HIDDEN},
                    AttributeCase{.name = "System", .attributes = FILE_ATTRIBUTE_SYSTEM},
                    AttributeCase{.name = "HiddenAndSystem",
                                  .attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}),
    [](const auto& info) { return std::string(info.param.name); });

// A second hard link sees the new picture too: the file is written in place.
TEST_F(ReplaceFileTest, ASecondHardLinkSeesTheNewFile) {
  Write(Path("a.bmp"), "old contents, longer than nothing");
  ASSERT_TRUE(CreateHardLinkA(Path("b.bmp").c_str(), Path("a.bmp").c_str(), nullptr));
  ASSERT_TRUE(Replace(Path("a.bmp")));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_TRUE(Read(Path("b.bmp")) == data_);
  EXPECT_EQ(Entries(), (Names{"a.bmp", "b.bmp"}));
}

// Full names close to MAX_PATH that CreateFile takes: the temporary and
// backup names beside the file must be no longer than its own.
struct LongNameCase {
  const char* name;
  size_t length;  // of the full name
};

class LongNameTest : public ReplaceFileTest, public testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNameTest, IsWrittenAndReplaced) {
  const std::string base = "picture.bmp";
  const size_t length = GetParam().length;
  ASSERT_LT(dir_.size() + base.size(), length);
  const std::string folder = dir_ + std::string(length - dir_.size() - base.size() - 1, 'f');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size() << " " << GetLastError();
  const std::string name = folder + "\\" + base;
  ASSERT_EQ(name.size(), length);
  HANDLE plain = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(plain, INVALID_HANDLE_VALUE) << "CreateFile itself refuses " << length;
  CloseHandle(plain);
  ASSERT_TRUE(DeleteFileA(name.c_str()));
  std::string reason;
  EXPECT_TRUE(Replace(name, &reason)) << "new file: " << reason;
  EXPECT_TRUE(Replace(name, &reason)) << "replacing it: " << reason;
  EXPECT_TRUE(Read(name) == data_);
  EXPECT_EQ(Entries(), Names{folder.substr(dir_.size())});
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNameTest,
                         testing::Values(LongNameCase{.name = "TwoHundredFifty", .length = 250},
                                         LongNameCase{.name = "MaxPathLessOne",
                                                      .length = MAX_PATH - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program holds the file open. A plain overwrite (reading and
// writing, sharing reads) succeeds exactly when that program shares writes
// and only reads; the save agrees, and never damages the file.
struct HolderCase {
  const char* name;
  DWORD access, share;  // the other program's
};

class HeldTest : public ReplaceFileTest, public testing::WithParamInterface<HolderCase> {
 protected:
  // Saves over a.bmp (holding "old") while the other program holds it open.
  bool ReplaceWhileHeld(std::string& reason) const {
    Write(Path("a.bmp"), "old");
    HANDLE held = CreateFileA(Path("a.bmp").c_str(), GetParam().access, GetParam().share, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    const bool written = Replace(Path("a.bmp"), &reason);
    CloseHandle(held);
    return written;
  }
};

using HeldWrittenTest = HeldTest;

TEST_P(HeldWrittenTest, IsWritten) {
  std::string reason;
  EXPECT_TRUE(ReplaceWhileHeld(reason)) << reason;
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldWrittenTest,
                         testing::Values(
                             // It cannot be renamed while held so: written in place.
                             HolderCase{.name = "ReaderSharingReadAndWrite",
                                        .access = GENERIC_READ,
                                        .share = FILE_SHARE_READ | FILE_SHARE_WRITE},
                             HolderCase{
                                 .name = "ReaderSharingEverything",
                                 .access = GENERIC_READ,
                                 .share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}),
                         [](const auto& info) { return std::string(info.param.name); });

using HeldRefusedTest = HeldTest;

TEST_P(HeldRefusedTest, IsKept) {
  std::string reason;
  EXPECT_FALSE(ReplaceWhileHeld(reason));
  EXPECT_EQ(reason, SystemText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Read(Path("a.bmp")), "old");
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldRefusedTest,
    testing::Values(
        HolderCase{.name = "ReaderSharingNothing", .access = GENERIC_READ, .share = 0},
        HolderCase{.name = "ReaderSharingReads", .access = GENERIC_READ, .share = FILE_SHARE_READ},
        HolderCase{.name = "ReaderSharingReadAndDelete",
                   .access = GENERIC_READ,
                   .share = FILE_SHARE_READ | FILE_SHARE_DELETE},
        HolderCase{.name = "Writer",
                   .access = GENERIC_WRITE,
                   .share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceFileTest, ANewFileIsAnOrdinaryFile) {
  ASSERT_TRUE(Replace(Path("a.bmp")));
  const DWORD attributes = GetFileAttributesA(Path("a.bmp").c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_TEMPORARY),
            0u);
}

// ---- Failures: false, a reason, no temporary file, the old file intact ----

TEST_F(ReplaceFileTest, AnEmptyNameFailsWithoutTouchingTheDisk) {
  char saved[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  std::string reason;
  const bool written = Replace("", &reason);
  SetCurrentDirectoryA(saved);
  EXPECT_FALSE(written);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Entries(), Names{});
}

TEST_F(ReplaceFileTest, AMissingDirectoryFails) {
  std::string reason;
  EXPECT_FALSE(Replace(Path("missing\\a.bmp"), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Entries(), Names{});
}

TEST_F(ReplaceFileTest, ANameThatIsADirectoryFails) {
  ASSERT_TRUE(CreateDirectoryA(Path("d.bmp").c_str(), nullptr));
  std::string reason;
  EXPECT_FALSE(Replace(Path("d.bmp"), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(GetFileAttributesA(Path("d.bmp").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(Entries(), Names{"d.bmp"});
}

TEST_F(ReplaceFileTest, AReadOnlyFileIsKept) {
  Write(Path("a.bmp"), "old");
  ASSERT_TRUE(SetFileAttributesA(Path("a.bmp").c_str(), FILE_ATTRIBUTE_READONLY));
  std::string reason;
  EXPECT_FALSE(Replace(Path("a.bmp"), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Read(Path("a.bmp")), "old");
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

TEST_F(ReplaceFileTest, AFileInUseIsKept) {
  Write(Path("a.bmp"), "old");
  // Open without sharing: nobody may write, delete or rename it meanwhile.
  HANDLE held =
      CreateFileA(Path("a.bmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string reason;
  const bool written = Replace(Path("a.bmp"), &reason);
  CloseHandle(held);
  EXPECT_FALSE(written);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Read(Path("a.bmp")), "old");
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

// Writes that stop half-way, as on a full disk: data whose second page
// cannot be read. With a second hard link the file is written in place and
// its old bytes, shorter or longer than what was written, go back.
struct HalfwayCase {
  const char* name;
  size_t oldSize;
  bool secondLink;
};

class HalfwayTest : public ReplaceFileTest, public testing::WithParamInterface<HalfwayCase> {};

TEST_P(HalfwayTest, AWriteThatFailsHalfwayKeepsTheOldFile) {
  std::string old(GetParam().oldSize, '\0');
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + 5);
  Write(Path("a.bmp"), old);
  Names names{"a.bmp"};
  if (GetParam().secondLink) {
    ASSERT_TRUE(CreateHardLinkA(Path("b.bmp").c_str(), Path("a.bmp").c_str(), nullptr));
    names.insert("b.bmp");
  }
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  auto* pages =
      static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD previous;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &previous));
  std::string reason;
  const FsBytes part{reinterpret_cast<const uint8_t*>(pages), 2 * page};
  const bool written = FsReplaceFile(Path("a.bmp"), {&part, 1}, &reason);
  VirtualFree(pages, 0, MEM_RELEASE);
  EXPECT_FALSE(written);
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(Read(Path("a.bmp")) == old);
  if (GetParam().secondLink) {
    EXPECT_TRUE(Read(Path("b.bmp")) == old);
  }
  EXPECT_EQ(Entries(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, HalfwayTest,
    testing::Values(HalfwayCase{.name = "Renamed", .oldSize = 3, .secondLink = false},
                    HalfwayCase{.name = "InPlaceShorterOldFile", .oldSize = 3, .secondLink = true},
                    HalfwayCase{
                        .name = "InPlaceLongerOldFile", .oldSize = 20000, .secondLink = true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceFileTest, InPlaceRefusesAFileTooLargeToKeep) {
  Write(Path("a.bmp"), "");
  HANDLE file =
      CreateFileA(Path("a.bmp").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = (LONGLONG{64} << 20) + 1;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
  CloseHandle(file);
  ASSERT_TRUE(CreateHardLinkA(Path("b.bmp").c_str(), Path("a.bmp").c_str(), nullptr));
  std::string reason;
  EXPECT_FALSE(Replace(Path("a.bmp"), &reason));
  EXPECT_EQ(reason, "the file is over 64 MiB, too large to keep safe while it is rewritten");
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(Path("a.bmp").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, DWORD{(64u << 20) + 1});
}

// ---- Faults and races at one step of the save ----------------------------

// What a test does at one named step of the save (the stop point); a result
// other than 0 is the error that step then fails with.
std::function<int(const std::string&)> atStop;

int CallStop(const char* point) {
  return atStop ? atStop(point) : 0;
}

struct StopCase {
  const char* name;
  bool secondLink;       // the old file also has the name b.bmp (written in place)
  const char* newBytes;  // nullptr: the picture; "" is a file of no bytes
  std::function<int(const std::string& dir, const std::string& point)> stop;
  const char* reason;  // nullptr: written
};

class StopTest : public ReplaceFileTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, KeepsTheOldFileOrWritesTheNewOne) {
  const StopCase& c = GetParam();
  std::string old(20000, '\0');
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + 5);
  const bool fresh = std::string(c.name).find("NewName") != std::string::npos;
  Names names{"a.bmp"};
  if (!fresh) Write(Path("a.bmp"), old);
  if (c.secondLink) {
    ASSERT_TRUE(CreateHardLinkA(Path("b.bmp").c_str(), Path("a.bmp").c_str(), nullptr));
    names.insert("b.bmp");
  }
  atStop = [this, &c](const std::string& point) { return c.stop(dir_, point); };
  fsTestStop = CallStop;
  std::string reason;
  const std::string bytes = c.newBytes ? c.newBytes : data_;
  const FsBytes part = FsTextBytes(bytes);
  const bool written = FsReplaceFile(Path("a.bmp"), {&part, 1}, &reason);
  fsTestStop = nullptr;
  atStop = nullptr;
  if (c.reason) {
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(Read(Path("a.bmp")) == old);
  } else {
    EXPECT_TRUE(written) << reason;
    EXPECT_TRUE(Read(Path("a.bmp")) == bytes);
  }
  if (c.secondLink) {
    EXPECT_TRUE(Read(Path("b.bmp")) == Read(Path("a.bmp")));
  }
  EXPECT_EQ(Entries(), names);
}

const std::string kWriteFault = SystemText(ERROR_WRITE_FAULT);

INSTANTIATE_TEST_SUITE_P(Faults, StopTest,
                         testing::Values(
                             // Another save makes the new name first: this one replaces it.
                             StopCase{.name = "NewNameTakenMeanwhile",
                                      .secondLink = false,
                                      .newBytes = nullptr,
                                      .stop =
                                          [](const std::string& dir, const std::string& point) {
                                            if (point != "link") return 0;
                                            // CREATE_NEW: only the first time round.
                                            HANDLE first = CreateFileA(
                                                (dir + "a.bmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                                            if (first != INVALID_HANDLE_VALUE) CloseHandle(first);
                                            return 0;
                                          },
                                      .reason = nullptr},
                             // Written in place, cut short, then the flush fails: all the old
                             // bytes go back, size included.
                             StopCase{.name = "CutFileGetsItsOldBytesBack",
                                      .secondLink = true,
                                      .newBytes = "short",
                                      .stop =
                                          [](const std::string&, const std::string& point) {
                                            return point == "synced"
                                                       ? static_cast<int>(ERROR_WRITE_FAULT)
                                                       : 0;
                                          },
                                      .reason = kWriteFault.c_str()}),
                         [](const auto& info) { return std::string(info.param.name); });

// A put-back that fails cannot keep the old file; the reason says so.
TEST_F(ReplaceFileTest, AFailedPutBackIsTold) {
  Write(Path("a.bmp"), "old bytes");
  ASSERT_TRUE(CreateHardLinkA(Path("b.bmp").c_str(), Path("a.bmp").c_str(), nullptr));
  atStop = [](const std::string& point) {
    return point == "synced" || point == "put back" ? static_cast<int>(ERROR_WRITE_FAULT) : 0;
  };
  fsTestStop = CallStop;
  std::string reason;
  const FsBytes part = FsTextBytes("new");
  EXPECT_FALSE(FsReplaceFile(Path("a.bmp"), {&part, 1}, &reason));
  fsTestStop = nullptr;
  atStop = nullptr;
  EXPECT_EQ(reason, kWriteFault + "; the old bytes could not be put back: " + kWriteFault);
}

// A character device is written straight through, as by a plain write.
TEST_F(ReplaceFileTest, TheNullDeviceIsWrittenThrough) {
  std::string reason;
  EXPECT_TRUE(Replace("NUL", &reason)) << reason;
  EXPECT_EQ(Entries(), Names{});
}

// ---- Working directory, lower-casing and separators ---------------------

class WorkingDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    char saved[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
    saved_ = saved;
  }
  void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }
  std::string saved_;
};

TEST_F(WorkingDirectoryTest, GainsOneTrailingBackslash) {
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);  // ends in a backslash
  const std::string dir = std::string(temp) + "QuorvileWd" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  EXPECT_EQ(FsWorkingDirectory(), dir + "\\");
  SetCurrentDirectoryA(temp);
  RemoveDirectoryA(dir.c_str());
}

TEST_F(WorkingDirectoryTest, ADriveRootKeepsItsSingleBackslash) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(FsWorkingDirectory(), "C:\\");
}

TEST(FsLowerCase, LowersTheLettersAndKeepsTheRest) {
  EXPECT_EQ(FsLowerCase("PICTURE.BMP"), "picture.bmp");
  EXPECT_EQ(FsLowerCase("Z:\\Out\\X.Bmp"), "z:\\out\\x.bmp");
  EXPECT_EQ(FsLowerCase("a.bm"), "a.bm");
  EXPECT_EQ(FsLowerCase(""), "");
}

TEST(FsIsPathSeparator, BackslashAndSlash) {
  EXPECT_TRUE(FsIsPathSeparator('\\'));
  EXPECT_TRUE(FsIsPathSeparator('/'));
  for (char c : {':', '.', 'a', ' ', '\0'}) EXPECT_FALSE(FsIsPathSeparator(c)) << int(c);
}

}  // namespace
