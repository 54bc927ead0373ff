// The atomic file replacement on Windows: what it writes, that a replaced file
// keeps its attributes, and that every failure leaves no temporary file and
// the old file as it was. Runs under wine (or on Windows).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <set>
#include <string>

#include "ui/ui.h"

namespace {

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
    const UiBytes part{data_.data(), data_.size()};
    return UiReplaceFile(name, {&part, 1}, reason);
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

TEST_F(ReplaceFileTest, AReplacedFileKeepsItsAttributes) {
  Write(Path("a.bmp"), "old");
  ASSERT_TRUE(SetFileAttributesA(Path("a.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(GetFileAttributesA(Path("a.bmp").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            DWORD{FILE_ATTRIBUTE_HIDDEN});
  ASSERT_TRUE(Replace(Path("a.bmp")));
  EXPECT_TRUE(Read(Path("a.bmp")) == data_);
  EXPECT_EQ(GetFileAttributesA(Path("a.bmp").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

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

TEST_F(ReplaceFileTest, AWriteThatFailsHalfwayKeepsTheOldFile) {
  Write(Path("a.bmp"), "old");
  // Data whose second page cannot be read: the write stops there, as on a full disk.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  auto* pages =
      static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD previous;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &previous));
  std::string reason;
  const UiBytes part{pages, 2 * page};
  const bool written = UiReplaceFile(Path("a.bmp"), {&part, 1}, &reason);
  VirtualFree(pages, 0, MEM_RELEASE);
  EXPECT_FALSE(written);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(Read(Path("a.bmp")), "old");
  EXPECT_EQ(Entries(), Names{"a.bmp"});
}

}  // namespace
