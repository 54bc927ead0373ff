// The atomic file replacement on POSIX: what it writes, which mode the file
// gets, and that every failure leaves no temporary file and the old file as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace {

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvile-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    data_.resize(921654);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<char>(i * 7);
  }
  void TearDown() override { std::system(("chmod -R u+w " + dir_ + " && rm -rf " + dir_).c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Every entry of a directory, dot files (temporary files) included.
  static std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(d);
    }
    return names;
  }

  static mode_t Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  bool Replace(const std::string& name, std::string* reason = nullptr) const {
    const UiBytes part{data_.data(), data_.size()};
    return UiReplaceFile(name, {&part, 1}, reason);
  }

  // Runs body in a child process and returns its exit status.
  static int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  std::string dir_;
  std::string data_;
};

TEST_F(ReplaceFileTest, NewFileHasTheBytesAndTheUmaskMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const mode_t old = umask(mask);
    const std::string name = Path("new" + std::to_string(mask) + ".bmp");
    EXPECT_TRUE(Replace(name));
    umask(old);
    EXPECT_EQ(Read(name), data_);
    EXPECT_EQ(Mode(name), 0666 & ~mask);
  }
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"new18.bmp", "new63.bmp"}));
}

TEST_F(ReplaceFileTest, ReplacedFileKeepsItsMode) {
  const std::string name = Path("old.bmp");
  Write(name, "old contents");
  chmod(name.c_str(), 0640);
  EXPECT_TRUE(Replace(name));
  EXPECT_EQ(Read(name), data_);
  EXPECT_EQ(Mode(name), 0640u);
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"old.bmp"});
}

TEST_F(ReplaceFileTest, SymbolicLinkReplacesTheFileItPointsTo) {
  mkdir(Path("real").c_str(), 0755);
  Write(Path("real/target.bmp"), "old");
  ASSERT_EQ(symlink("real/target.bmp", Path("link.bmp").c_str()), 0);  // relative link
  EXPECT_TRUE(Replace(Path("link.bmp")));
  struct stat st {};
  lstat(Path("link.bmp").c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(Path("real/target.bmp")), data_);
  EXPECT_EQ(Entries(Path("real")), std::set<std::string>{"target.bmp"});
}

TEST_F(ReplaceFileTest, DanglingLinkCreatesItsTarget) {
  ASSERT_EQ(symlink(Path("made.bmp").c_str(), Path("dangling.bmp").c_str()), 0);
  EXPECT_TRUE(Replace(Path("dangling.bmp")));
  EXPECT_EQ(Read(Path("made.bmp")), data_);
}

struct FailureCase {
  const char* name;
  const char* target;  // relative to the test directory
  const char* reason;  // the system's explanation
};

class ReplaceFileFailureTest : public ReplaceFileTest,
                               public testing::WithParamInterface<FailureCase> {};

TEST_P(ReplaceFileFailureTest, FailsLeavingNothingBehind) {
  mkdir(Path("folder").c_str(), 0755);
  Write(Path("folder/keep.bmp"), "keep");
  const std::set<std::string> before = Entries(dir_);
  std::string reason;
  EXPECT_FALSE(Replace(Path(GetParam().target), &reason));
  EXPECT_EQ(reason, GetParam().reason);
  EXPECT_EQ(Entries(dir_), before);
  EXPECT_EQ(Entries(Path("folder")), std::set<std::string>{"keep.bmp"});
  EXPECT_EQ(Read(Path("folder/keep.bmp")), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReplaceFileFailureTest,
    testing::Values(FailureCase{"MissingDirectory", "missing/x.bmp", "No such file or directory"},
                    FailureCase{"NameIsADirectory", "folder", "Is a directory"},
                    FailureCase{"ParentIsAFile", "folder/keep.bmp/x.bmp", "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceFileTest, EmptyNameFails) {
  std::string reason;
  EXPECT_FALSE(Replace("", &reason));
  EXPECT_FALSE(reason.empty());
}

// Root ignores directory permissions, so the child gives them up first.
TEST_F(ReplaceFileTest, ReadOnlyDirectoryKeepsTheOldFile) {
  const std::string ro = Path("readonly");
  mkdir(ro.c_str(), 0755);
  Write(ro + "/old.bmp", "old");
  chmod(ro.c_str(), 0555);
  const int status = InChild([&] {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 3;
    }
    std::string reason;
    const bool ok = Replace(ro + "/old.bmp", &reason);
    return ok ? 1 : reason == "Permission denied" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Entries(ro), std::set<std::string>{"old.bmp"});
  EXPECT_EQ(Read(ro + "/old.bmp"), "old");
}

// A full disk, simulated by a file size limit below the picture's size.
TEST_F(ReplaceFileTest, FullDiskKeepsTheOldFile) {
  const std::string name = Path("old.bmp");
  Write(name, "old");
  const int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    std::string reason;
    const bool ok = Replace(name, &reason);
    return ok ? 1 : reason == "File too large" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"old.bmp"});
  EXPECT_EQ(Read(name), "old");
}

}  // namespace
