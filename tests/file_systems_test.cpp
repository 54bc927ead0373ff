// Safe file replacement on the file systems people have, each case run on a
// btrfs and an ext4 that the test makes in a file and mounts through a loop
// device: a nearly full copy-on-write disk, a file mounted over the name,
// append-only directories, project IDs, an exhausted inode table, and the
// races and faults a stop point makes happen at one exact step of the save.
// Every case leaves the old file as it was or writes the new one whole, and
// never a temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/child.h"
#include "tests/support.h"

namespace {

// ---- The stop point: what a test does at one step of the save -------------

std::function<int(const std::string&)> atStop;

int CallStop(const char* point) {
  return atStop ? atStop(point) : 0;
}

// Does action once, at the named point; the save goes on as action says.
void AtStop(const std::string& point, std::function<int()> action) {
  auto done = std::make_shared<bool>(false);
  atStop = [point, action, done](const std::string& at) {
    if (at != point || *done) return 0;
    *done = true;
    return action();
  };
  fsTestStop = CallStop;
}

void NoStops() {
  atStop = nullptr;
  fsTestStop = nullptr;
}

// ---- File systems in a file -----------------------------------------------

// Every case runs on btrfs and ext4; xfs is there for its project IDs
// (which ext4 keeps only with quota support in the kernel).
enum class Kind { kBtrfs, kExt4, kXfs };

const char* KindName(Kind kind) {
  return kind == Kind::kBtrfs ? "btrfs" : kind == Kind::kExt4 ? "ext4" : "xfs";
}

bool KernelHas(const std::string& type) {
  std::ifstream in("/proc/filesystems");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() >= type.size() &&
        line.compare(line.size() - type.size(), type.size(), type) == 0) {
      return true;
    }
  }
  return false;
}

int Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int SetFlags(const std::string& path, int set, int clear) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int flags = 0;
  int err = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
  flags = (flags | set) & ~clear;
  if (err == 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) err = errno;
  close(fd);
  return err;
}

struct fsxattr ProjectOf(const std::string& path) {
  struct fsxattr x {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ioctl(fd, FS_IOC_FSGETXATTR, &x);
    close(fd);
  }
  return x;
}

// ---- The cases --------------------------------------------------------------

class FileSystemTest;

struct FsCase {
  const char* name;
  std::function<void(FileSystemTest&)> body;
  std::vector<Kind> kinds = {Kind::kBtrfs, Kind::kExt4};  // where it runs
  const char* mkfsExt4 = "";                              // extra mkfs.ext4 options
};

struct Param {
  Kind kind;
  const FsCase* fsCase;
};

void PrintTo(const Param& p, std::ostream* os) {
  *os << p.fsCase->name << " on " << KindName(p.kind);
}

class FileSystemTest : public testing::TestWithParam<Param> {
 public:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount file systems";
    const Kind kind = GetParam().kind;
    if (!KernelHas(KindName(kind))) GTEST_SKIP() << "the kernel has no " << KindName(kind);
    if (access("/dev/loop-control", F_OK) != 0) GTEST_SKIP() << "no loop devices here";
    nobody_ = getpwnam("nobody");
    ASSERT_NE(nobody_, nullptr);
    base_ = MakeTestDirectory(std::string("fs-") + KindName(kind));
    ASSERT_FALSE(base_.empty());
    image_ = base_ + "/disk.img";
    mnt_ = base_ + "/mnt";
    ASSERT_EQ(mkdir(mnt_.c_str(), 0755), 0);
    // btrfs's smallest volume with separate data and metadata is about 110
    // MiB, xfs's 300 MiB; the file is sparse either way.
    const off_t size = off_t{kind == Kind::kBtrfs ? 120 : kind == Kind::kXfs ? 320 : 64} << 20;
    const int fd = open(image_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    const std::string mkfs = kind == Kind::kBtrfs ? "mkfs.btrfs -q -f " + image_
                             : kind == Kind::kXfs ? "mkfs.xfs -q -f " + image_
                                                  : std::string("mkfs.ext4 -q -F ") +
                                                        GetParam().fsCase->mkfsExt4 + " " + image_;
    ASSERT_EQ(Shell(mkfs), 0) << mkfs;
    const int mounted = Shell("mount -o loop " + image_ + " " + mnt_);
    if (mounted != 0 && Shell("losetup -f") != 0) GTEST_SKIP() << "no free loop device here";
    ASSERT_EQ(mounted, 0) << "mount -o loop " << image_;
    mounted_ = true;
    dir_ = mnt_ + "/d";
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chown(dir_.c_str(), nobody_->pw_uid, nobody_->pw_gid), 0);
    data_.resize(921654);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<char>(i * 7);
    old_.resize(200000);
    for (size_t i = 0; i < old_.size(); ++i) old_[i] = static_cast<char>(i * 13 + 5);
  }

  void TearDown() override {
    NoStops();
    if (mounted_) {
      // Flags that would keep the directory from going.
      SetFlags(dir_, 0, FS_APPEND_FL | FS_IMMUTABLE_FL);
      if (umount(mnt_.c_str()) != 0) umount2(mnt_.c_str(), MNT_DETACH);
      // mount -o loop set the loop device to go with the last unmount.
    }
    if (!base_.empty()) RemoveTestDirectory(base_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static struct stat Status(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
  }

  // Writes the old picture as name, owned by nobody, with a second link
  // other.bmp when linked.
  void MakeOld(const std::string& name, bool linked) {
    WriteFile(Path(name), old_);
    ASSERT_EQ(chown(Path(name).c_str(), nobody_->pw_uid, nobody_->pw_gid), 0);
    if (linked) {
      ASSERT_EQ(link(Path(name).c_str(), Path("other.bmp").c_str()), 0);
    }
  }

  // Saves the parts as name, as nobody unless asRoot, with a file-size limit
  // if limit > 0, in a child process: "" when written, else "refused: " and
  // the reason, or what went wrong with the child.
  std::string SaveAs(const std::string& name, const std::string& bytes, bool asRoot = false,
                     rlim_t limit = 0) const {
    return SaidByChild([&] {
      if (!asRoot && (setgid(nobody_->pw_gid) != 0 || setuid(nobody_->pw_uid) != 0)) _exit(3);
      if (limit > 0) {
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(5);
      }
      const FsBytes part = FsTextBytes(bytes);
      std::string reason;
      return FsReplaceFile(name, {&part, 1}, &reason) ? std::string() : "refused: " + reason;
    });
  }

  // Leaves between low and high KB free.
  void FillDisk(long long low = 300, long long high = 650) {
    for (int i = 0; i < 40; ++i) {
      sync();
      struct statvfs vfs {};
      ASSERT_EQ(statvfs(mnt_.c_str(), &vfs), 0);
      const long long free = static_cast<long long>(vfs.f_bavail) * vfs.f_frsize;
      if (free >= low << 10 && free <= high << 10) return;
      long long size = (free - ((low + high) << 9)) / 4096 * 4096;
      for (; size >= 4096; size /= 2) {
        const std::string filler = mnt_ + "/fill" + std::to_string(i);
        const int fd = open(filler.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const int err = posix_fallocate(fd, 0, size);
        close(fd);
        if (err == 0) break;
        unlink(filler.c_str());
      }
      if (size < 4096) break;
    }
    GTEST_FAIL() << "could not leave " << low << " to " << high << " KB free";
  }

  const passwd* nobody_ = nullptr;
  std::string base_, image_, mnt_, dir_;
  bool mounted_ = false;
  std::string data_, old_;
};

// The old file and its second link, as they were.
// How a file differs from what it was: its size and the bytes changed.
std::string Changed(const std::string& now, const std::string& was) {
  size_t changed = 0;
  for (size_t i = 0; i < now.size() && i < was.size(); ++i) changed += now[i] != was[i];
  return std::to_string(now.size()) + " bytes (was " + std::to_string(was.size()) + "), " +
         std::to_string(changed) + " of them changed";
}

void ExpectOldIntact(const FileSystemTest& t) {
  const std::string now = ReadFile(t.Path("old.bmp"));
  EXPECT_TRUE(now == t.old_) << "old.bmp changed: " << Changed(now, t.old_);
  EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"old.bmp", "other.bmp"}));
}

const FsCase kCases[] = {
    {.name = "NearlyFullDiskAndAHardLinkedFile",
     .body =
         [](FileSystemTest& t) {
           // As large as the new picture: reserving space over its blocks
           // succeeds, as they are there already.
           t.old_.resize(t.data_.size(), 'o');
           t.MakeOld("old.bmp", true);
           t.FillDisk();
           if (testing::Test::HasFatalFailure()) return;
           const std::string said = t.SaveAs(t.Path("old.bmp"), t.data_);
           if (said.empty()) {
             EXPECT_TRUE(ReadFile(t.Path("other.bmp")) == t.data_);
             EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"old.bmp", "other.bmp"}));
           } else {
             EXPECT_EQ(said, "refused: No space left on device");
             ExpectOldIntact(t);
           }
           EXPECT_EQ(t.Status(t.Path("old.bmp")).st_ino, t.Status(t.Path("other.bmp")).st_ino);
         }},
    // The same in a directory the caller may not write, where no unnamed
    // file can hold the new bytes first: refused unless the disk has room
    // for both copies.
    {.name = "NearlyFullDiskAndAFileInAReadOnlyDirectory",
     .body =
         [](FileSystemTest& t) {
           t.old_.resize(t.data_.size(), 'o');
           t.MakeOld("old.bmp", false);
           ASSERT_EQ(chown(t.dir_.c_str(), 0, 0), 0);
           ASSERT_EQ(chmod(t.dir_.c_str(), 0755), 0);
           t.FillDisk();
           if (testing::Test::HasFatalFailure()) return;
           const std::string said = t.SaveAs(t.Path("old.bmp"), t.data_);
           if (said.empty()) {
             EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.data_);
           } else {
             EXPECT_EQ(said, "refused: No space left on device");
             EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.old_)
                 << "old.bmp changed: " << Changed(ReadFile(t.Path("old.bmp")), t.old_);
           }
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"old.bmp"});
         }},
    // Room for the new bytes once, not twice: the extents swap in.
    {.name = "FullerDiskThanTwoCopiesAndAHardLinkedFile",
     .body =
         [](FileSystemTest& t) {
           t.old_.resize(t.data_.size(), 'o');
           t.MakeOld("old.bmp", true);
           t.FillDisk(2500, 3500);
           if (testing::Test::HasFatalFailure()) return;
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_), "");
           EXPECT_TRUE(ReadFile(t.Path("other.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"old.bmp", "other.bmp"}));
         }},
    {.name = "AppendOnlyDirectory",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           ASSERT_EQ(SetFlags(t.dir_, FS_APPEND_FL, 0), 0);
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_, true), "");
           EXPECT_EQ(t.SaveAs(t.Path("new.bmp"), t.data_, true), "");
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.data_);
           EXPECT_TRUE(ReadFile(t.Path("new.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"new.bmp", "old.bmp"}));
         }},
    // Without unnamed files a new name there is made under its own name: a
    // write that fails leaves it, and says so.
    {.name = "AppendOnlyDirectoryWithoutUnnamedFiles",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           ASSERT_EQ(SetFlags(t.dir_, FS_APPEND_FL, 0), 0);
           atStop = [](const std::string& at) { return at == "unnamed" ? EOPNOTSUPP : 0; };
           fsTestStop = CallStop;
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_, true), "");
           EXPECT_EQ(t.SaveAs(t.Path("new.bmp"), t.data_, true), "");
           EXPECT_EQ(t.SaveAs(t.Path("cut.bmp"), t.data_, true, 100000),
                     "refused: File too large; the unfinished file cut.bmp could not be removed: "
                     "Operation not permitted");
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.data_);
           EXPECT_TRUE(ReadFile(t.Path("new.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_),
                     (std::set<std::string>{"cut.bmp", "new.bmp", "old.bmp"}));
         }},
    // The rename is refused (here: the directory became append-only just
    // before it) and the temporary name cannot be removed: the save fails
    // and says so, instead of writing in place and leaving it silently.
    {.name = "TemporaryThatCannotBeRemovedIsTold",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           AtStop("rename", [&t] { return SetFlags(t.dir_, FS_APPEND_FL, 0); });
           const std::string said = t.SaveAs(t.Path("old.bmp"), t.data_, true);
           EXPECT_EQ(
               said.rfind("refused: Operation not permitted; the temporary file .quorvile-", 0), 0u)
               << said;
           EXPECT_NE(said.find(" could not be removed: Operation not permitted"), std::string::npos)
               << said;
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.old_);
           EXPECT_EQ(DirectoryEntries(t.dir_).size(), 2u);
         }},
    // A rename that is refused for any other reason writes in place.
    {.name = "RefusedRenameWritesInPlace",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           const ino_t inode = t.Status(t.Path("old.bmp")).st_ino;
           AtStop("rename", [] { return EPERM; });
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_), "");
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.data_);
           EXPECT_EQ(t.Status(t.Path("old.bmp")).st_ino, inode);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"old.bmp"});
         }},
    // A single file mounted over the name (as containers do): the rename
    // gets EBUSY, and the mounted file is written in place.
    {.name = "FileMountedOverTheName",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           WriteFile(t.Path("source.bmp"), "source");
           const int status = [&t] {
             const pid_t pid = fork();
             if (pid == 0) {
               if (unshare(CLONE_NEWNS) != 0 ||
                   mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   mount(t.Path("source.bmp").c_str(), t.Path("old.bmp").c_str(), nullptr, MS_BIND,
                         nullptr) != 0) {
                 _exit(10);
               }
               _exit(t.SaveAs(t.Path("old.bmp"), t.data_, true) == "" ? 0 : 1);
             }
             int s = 0;
             waitpid(pid, &s, 0);
             return WIFEXITED(s) ? WEXITSTATUS(s) : 100;
           }();
           if (status == 10) GTEST_SKIP() << "no mount namespace here";
           EXPECT_EQ(status, 0);
           EXPECT_TRUE(ReadFile(t.Path("source.bmp")) == t.data_);
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.old_);
           EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"old.bmp", "source.bmp"}));
         }},
    // Another save takes the new name between this one's write and its link.
    {.name = "NewNameTakenMeanwhile",
     .body =
         [](FileSystemTest& t) {
           AtStop("link", [&t] {
             WriteFile(t.Path("new.bmp"), "first");
             return 0;
           });
           EXPECT_EQ(t.SaveAs(t.Path("new.bmp"), t.data_), "");
           EXPECT_TRUE(ReadFile(t.Path("new.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"new.bmp"});
         }},
    // Many saves of one new name at once: each either makes it or replaces
    // what another made, and none fails.
    {.name = "ManySavesOfOneNewName",
     .body =
         [](FileSystemTest& t) {
           constexpr int kSaves = 24;
           int ready[2], go[2];
           ASSERT_EQ(pipe(ready), 0);
           ASSERT_EQ(pipe(go), 0);
           std::vector<pid_t> children;
           for (int i = 0; i < kSaves; ++i) {
             const pid_t pid = fork();
             if (pid == 0) {
               char c = 0;
               if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
               const FsBytes part = FsTextBytes(t.data_);
               std::string reason;
               if (FsReplaceFile(t.Path("new.bmp"), {&part, 1}, &reason)) _exit(0);
               std::fprintf(stderr, "a save failed: %s\n", reason.c_str());
               _exit(1);
             }
             children.push_back(pid);
           }
           char c = 0;
           for (int i = 0; i < kSaves; ++i) ASSERT_EQ(read(ready[0], &c, 1), 1);
           const std::string all(kSaves, 'g');
           ASSERT_EQ(write(go[1], all.data(), all.size()), kSaves);
           int failed = 0;
           for (const pid_t pid : children) {
             int status = 0;
             waitpid(pid, &status, 0);
             failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
           }
           for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
           EXPECT_EQ(failed, 0);
           EXPECT_TRUE(ReadFile(t.Path("new.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"new.bmp"});
         }},
    // Someone else makes the missing target of a symbolic link just before
    // the save does: a failing save leaves that file alone.
    {.name = "LinkTargetMadeMeanwhileStays",
     .body =
         [](FileSystemTest& t) {
           ASSERT_EQ(symlink("made.bmp", t.Path("link.bmp").c_str()), 0);
           AtStop("dangling", [&t] {
             WriteFile(t.Path("made.bmp"), "");
             return 0;
           });
           EXPECT_EQ(t.SaveAs(t.Path("link.bmp"), t.data_, true, 100000),
                     "refused: File too large");
           EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"link.bmp", "made.bmp"}));
           EXPECT_EQ(ReadFile(t.Path("made.bmp")), "");
         }},
    // fs.protected_regular: root saves into a sticky directory that all may
    // write, over another user's file whose name goes just after the open
    // (the file lives on under a second link elsewhere).
    {.name = "EntryGoneAfterTheOpen",
     .body =
         [](FileSystemTest& t) {
           const std::string keep = t.mnt_ + "/keep.bmp";
           WriteFile(keep, t.old_);
           ASSERT_EQ(chown(keep.c_str(), 4321, 4321), 0);
           ASSERT_EQ(chmod(keep.c_str(), 0666), 0);
           ASSERT_EQ(link(keep.c_str(), t.Path("x.bmp").c_str()), 0);
           ASSERT_EQ(chown(t.dir_.c_str(), 0, 0), 0);
           ASSERT_EQ(chmod(t.dir_.c_str(), 01777), 0);
           AtStop("opened", [&t] { return unlink(t.Path("x.bmp").c_str()) == 0 ? 0 : errno; });
           EXPECT_EQ(t.SaveAs(t.Path("x.bmp"), t.data_, true), "refused: Permission denied");
           EXPECT_TRUE(ReadFile(keep) == t.old_);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{});
         }},
    // A cut file whose last step fails gets its old bytes and size back.
    {.name = "CutFileGetsItsOldBytesBack",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", true);
           AtStop("synced", [] { return EIO; });
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), std::string(1000, 'n')),
                     "refused: Input/output error");
           ExpectOldIntact(t);
         }},
    {.name = "FailedPutBackIsTold",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", true);
           atStop = [](const std::string& at) {
             return at == "synced" || at == "put back" ? EIO : 0;
           };
           fsTestStop = CallStop;
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), std::string(1000, 'n')),
                     "refused: Input/output error; the old bytes could not be put back: "
                     "Input/output error");
         }},
    // Under a file-size limit below the old file's size the old bytes could
    // not go back: refused before anything is written.
    {.name = "FileSizeLimitBelowTheOldSize",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", true);
           AtStop("synced", [] { return EIO; });
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), std::string(1000, 'n'), false, 100000),
                     "refused: File too large");
           ExpectOldIntact(t);
         }},
    // Where the file system has no unnamed files a named temporary file is
    // used, and a failed write removes it.
    {.name = "WithoutUnnamedFilesAFailedWriteLeavesNothing",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           atStop = [](const std::string& at) { return at == "unnamed" ? EOPNOTSUPP : 0; };
           fsTestStop = CallStop;
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_, false, 100000),
                     "refused: File too large");
           EXPECT_EQ(t.SaveAs(t.Path("new.bmp"), t.data_, false, 100000),
                     "refused: File too large");
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.old_);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"old.bmp"});
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_), "");
           EXPECT_EQ(t.SaveAs(t.Path("new.bmp"), t.data_), "");
           EXPECT_TRUE(ReadFile(t.Path("new.bmp")) == t.data_);
           EXPECT_EQ(DirectoryEntries(t.dir_), (std::set<std::string>{"new.bmp", "old.bmp"}));
         }},
    {.name = "ProjectIdIsKept",
     .body =
         [](FileSystemTest& t) {
           t.MakeOld("old.bmp", false);
           struct fsxattr x = ProjectOf(t.Path("old.bmp"));
           x.fsx_projid = 77;
           const int fd = open(t.Path("old.bmp").c_str(), O_RDONLY | O_CLOEXEC);
           ASSERT_GE(fd, 0);
           ASSERT_EQ(ioctl(fd, FS_IOC_FSSETXATTR, &x), 0) << std::strerror(errno);
           close(fd);
           EXPECT_EQ(t.SaveAs(t.Path("old.bmp"), t.data_, true), "");
           EXPECT_TRUE(ReadFile(t.Path("old.bmp")) == t.data_);
           EXPECT_EQ(ProjectOf(t.Path("old.bmp")).fsx_projid, 77u);
         },
     .kinds = {Kind::kXfs}},
    // No inode left for the replacement of a file too large to write in
    // place: the reason is the full disk.
    {.name = "NoInodeLeftTellsTheFullDisk",
     .body =
         [](FileSystemTest& t) {
           WriteFile(t.Path("huge.bmp"), "");
           ASSERT_EQ(truncate(t.Path("huge.bmp").c_str(), (off_t{64} << 20) + 1), 0);
           for (int i = 0;; ++i) {
             const int fd = open((t.mnt_ + "/i" + std::to_string(i)).c_str(),
                                 O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
             if (fd < 0) {
               ASSERT_EQ(errno, ENOSPC);
               break;
             }
             close(fd);
           }
           EXPECT_EQ(t.SaveAs(t.Path("huge.bmp"), t.data_, true),
                     "refused: No space left on device");
           EXPECT_EQ(t.Status(t.Path("huge.bmp")).st_size, (off_t{64} << 20) + 1);
           EXPECT_EQ(DirectoryEntries(t.dir_), std::set<std::string>{"huge.bmp"});
         },
     .kinds = {Kind::kExt4},
     .mkfsExt4 = "-N 64"},
};

TEST_P(FileSystemTest, KeepsTheOldFileOrWritesTheNewOne) {
  GetParam().fsCase->body(*this);
}

std::vector<Param> AllParams() {
  std::vector<Param> all;
  for (const FsCase& c : kCases) {
    for (const Kind kind : c.kinds) all.push_back({kind, &c});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSystemTest, testing::ValuesIn(AllParams()),
                         [](const auto& info) {
                           return std::string(info.param.fsCase->name) + "_" +
                                  KindName(info.param.kind);
                         });

}  // namespace
