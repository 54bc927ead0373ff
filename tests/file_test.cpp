// Safe file replacement on POSIX: what it writes, what a replaced file keeps
// (mode, owner, group, hard links, attributes), which saves are refused as a
// plain overwrite would refuse them, and that every failure leaves no
// temporary file and the old file as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/child.h"
#include "tests/support.h"

namespace {

void CountSignal(int);

int savedStdout = -1;    // the test's own standard output, while a child's is a pipe
int deferredSignal = 0;  // what the stop point sends

constexpr const char* kUnreadable =
    "the file cannot be read, so it cannot be kept safe while it is rewritten";

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestDirectory("file-test");
    ASSERT_FALSE(dir_.empty());
    data_.resize(921654);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<char>(i * 7);
  }
  void TearDown() override { RemoveTestDirectory(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static struct stat Status(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
  }

  static mode_t Mode(const std::string& path) { return Status(path).st_mode & 07777; }

  bool Replace(const std::string& name, std::string* reason = nullptr) const {
    const FsBytes part = FsTextBytes(data_);
    return FsReplaceFile(name, {&part, 1}, reason);
  }

  // Runs body in a child process and returns its exit status.
  static int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  // Saves name in a child process with a file-size limit and SIGXFSZ at its
  // default action; 0 when the save failed with "File too large".
  int ReplaceOverLimit(const std::string& name) const {
    return InChild([&] {
      const rlimit limit{100000, 100000};
      if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      std::string reason;
      if (Replace(name, &reason)) return 1;
      return reason == "File too large" ? 0 : 2;
    });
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
    EXPECT_EQ(ReadFile(name), data_);
    EXPECT_EQ(Mode(name), 0666 & ~mask);
  }
  EXPECT_EQ(DirectoryEntries(dir_), (std::set<std::string>{"new18.bmp", "new63.bmp"}));
}

TEST_F(ReplaceFileTest, ReplacedFileKeepsItsMode) {
  const std::string name = Path("old.bmp");
  WriteFile(name, "old contents");
  chmod(name.c_str(), 0640);
  EXPECT_TRUE(Replace(name));
  EXPECT_EQ(ReadFile(name), data_);
  EXPECT_EQ(Mode(name), 0640u);
  EXPECT_EQ(DirectoryEntries(dir_), std::set<std::string>{"old.bmp"});
}

TEST_F(ReplaceFileTest, ReplacedFileKeepsItsExtendedAttributes) {
  const std::string name = Path("old.bmp");
  WriteFile(name, "old");
  const std::string comment = "painted by hand";
  if (setxattr(name.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  }
  ASSERT_TRUE(Replace(name));
  EXPECT_EQ(ReadFile(name), data_);
  char value[64] = {};
  ASSERT_EQ(getxattr(name.c_str(), "user.comment", value, sizeof value),
            static_cast<ssize_t>(comment.size()));
  EXPECT_EQ(std::string(value), comment);
}

TEST_F(ReplaceFileTest, SymbolicLinkReplacesTheFileItPointsTo) {
  mkdir(Path("real").c_str(), 0755);
  WriteFile(Path("real/target.bmp"), "old");
  ASSERT_EQ(symlink("real/target.bmp", Path("link.bmp").c_str()), 0);  // relative link
  EXPECT_TRUE(Replace(Path("link.bmp")));
  struct stat st {};
  lstat(Path("link.bmp").c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(Path("real/target.bmp")), data_);
  EXPECT_EQ(DirectoryEntries(Path("real")), std::set<std::string>{"target.bmp"});
}

TEST_F(ReplaceFileTest, DanglingLinkCreatesItsTarget) {
  ASSERT_EQ(symlink(Path("made.bmp").c_str(), Path("dangling.bmp").c_str()), 0);
  EXPECT_TRUE(Replace(Path("dangling.bmp")));
  EXPECT_EQ(ReadFile(Path("made.bmp")), data_);
}

TEST_F(ReplaceFileTest, DanglingLinkLeavesNoTargetWhenTheWriteFails) {
  ASSERT_EQ(symlink(Path("made.bmp").c_str(), Path("dangling.bmp").c_str()), 0);
  EXPECT_EQ(ReplaceOverLimit(Path("dangling.bmp")), 0);
  EXPECT_EQ(DirectoryEntries(dir_), std::set<std::string>{"dangling.bmp"});
}

// The longest name the system takes (PATH_MAX counts the closing NUL), made of
// a deep directory and a short file name, so that a temporary name beside it
// cannot be shorter.
TEST_F(ReplaceFileTest, NameJustUnderPathMaxIsWritten) {
  const std::string base = "x.bmp";
  const size_t length = PATH_MAX - 1;
  std::string dir = dir_;
  while (dir.size() + 1 + 255 + 1 + base.size() < length) {
    dir += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << std::strerror(errno);
  }
  dir += '/';
  dir.append(length - dir.size() - 1 - base.size(), 'e');
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << std::strerror(errno);
  const std::string name = dir + "/" + base;
  ASSERT_EQ(name.size(), length);
  std::string reason;
  EXPECT_TRUE(Replace(name, &reason)) << "new file: " << reason;
  EXPECT_TRUE(Replace(name, &reason)) << "replacing it: " << reason;
  EXPECT_TRUE(ReadFile(name) == data_);
  EXPECT_EQ(DirectoryEntries(dir), std::set<std::string>{base});
}

// Writing in place (here because of a second hard link) that fails half-way
// puts back the old bytes and the old size, shorter or longer than the limit.
struct InPlaceCase {
  const char* name;
  size_t oldSize;
};

class InPlaceFailureTest : public ReplaceFileTest,
                           public testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceFailureTest, PutsTheOldBytesBack) {
  std::string old(GetParam().oldSize, '\0');
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + 5);
  WriteFile(Path("old.bmp"), old);
  ASSERT_EQ(link(Path("old.bmp").c_str(), Path("other.bmp").c_str()), 0);
  EXPECT_EQ(ReplaceOverLimit(Path("old.bmp")), 0);
  EXPECT_TRUE(ReadFile(Path("old.bmp")) == old);
  EXPECT_EQ(Status(Path("old.bmp")).st_ino, Status(Path("other.bmp")).st_ino);
  EXPECT_EQ(DirectoryEntries(dir_), (std::set<std::string>{"old.bmp", "other.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, InPlaceFailureTest,
                         testing::Values(InPlaceCase{.name = "ShorterThanTheLimit", .oldSize = 3},
                                         InPlaceCase{.name = "LongerThanTheLimit",
                                                     .oldSize = 200000}),
                         [](const auto& info) { return std::string(info.param.name); });

// No bytes at all make an empty file, whether renamed into place or written
// in place (a second hard link).
TEST_F(ReplaceFileTest, NoBytesMakeAnEmptyFile) {
  WriteFile(Path("one.bmp"), "old");
  WriteFile(Path("two.bmp"), "old");
  ASSERT_EQ(link(Path("two.bmp").c_str(), Path("link.bmp").c_str()), 0);
  for (const char* name : {"new.bmp", "one.bmp", "two.bmp"}) {
    std::string reason;
    EXPECT_TRUE(FsReplaceFile(Path(name), {}, &reason)) << name << ": " << reason;
    EXPECT_EQ(ReadFile(Path(name)), "") << name;
  }
  EXPECT_EQ(ReadFile(Path("link.bmp")), "");
  EXPECT_EQ(DirectoryEntries(dir_),
            (std::set<std::string>{"link.bmp", "new.bmp", "one.bmp", "two.bmp"}));
}

TEST_F(ReplaceFileTest, InPlaceRefusesAFileTooLargeToKeep) {
  const std::string name = Path("huge.bmp");
  WriteFile(name, "");
  ASSERT_EQ(truncate(name.c_str(), (off_t{64} << 20) + 1), 0);  // sparse
  ASSERT_EQ(link(name.c_str(), Path("other.bmp").c_str()), 0);
  std::string reason;
  EXPECT_FALSE(Replace(name, &reason));
  EXPECT_EQ(reason, "the file is over 64 MiB, too large to keep safe while it is rewritten");
  EXPECT_EQ(Status(name).st_size, (off_t{64} << 20) + 1);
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
  WriteFile(Path("folder/keep.bmp"), "keep");
  // A socket, and a block device (the loop device of number 200: never
  // opened) where root may make one.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(sock);
  if (geteuid() == 0) {
    ASSERT_EQ(mknod(Path("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
  }
  if (std::string(GetParam().target) == "disk" && geteuid() != 0) {
    GTEST_SKIP() << "needs root to make a block device";
  }
  const std::set<std::string> before = DirectoryEntries(dir_);
  std::string reason;
  EXPECT_FALSE(Replace(Path(GetParam().target), &reason));
  EXPECT_EQ(reason, GetParam().reason);
  EXPECT_EQ(DirectoryEntries(dir_), before);
  EXPECT_EQ(DirectoryEntries(Path("folder")), std::set<std::string>{"keep.bmp"});
  EXPECT_EQ(ReadFile(Path("folder/keep.bmp")), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReplaceFileFailureTest,
    testing::Values(
        FailureCase{.name = "MissingDirectory",
                    .target = "missing/x.bmp",
                    .reason = "No such file or directory"},
        FailureCase{.name = "NameIsADirectory", .target = "folder", .reason = "Is a directory"},
        FailureCase{.name = "ParentIsAFile",
                    .target = "folder/keep.bmp/x.bmp",
                    .reason = "Not a directory"},
        FailureCase{.name = "NameIsASocket", .target = "socket", .reason = "not a regular file"},
        FailureCase{.name = "NameIsABlockDevice",
                    .target = "disk",
                    .reason = "a block device, which is not written over"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceFileTest, EmptyNameFails) {
  std::string reason;
  EXPECT_FALSE(Replace("", &reason));
  EXPECT_FALSE(reason.empty());
}

// The caller's own file in a directory it may not write: no replacement can
// be made beside it, so the file is written in place, keeping its inode.
// Root ignores directory permissions, so the child gives them up first.
TEST_F(ReplaceFileTest, ReadOnlyDirectoryWritesTheFileInPlace) {
  const std::string ro = Path("readonly");
  mkdir(ro.c_str(), 0755);
  const std::string name = ro + "/old.bmp";
  WriteFile(name, "old");
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0) {
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  chmod(ro.c_str(), 0555);
  const ino_t inode = Status(name).st_ino;
  const int status = InChild([&] {
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) return 3;
    std::string reason;
    return Replace(name, &reason) ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(DirectoryEntries(ro), std::set<std::string>{"old.bmp"});
  EXPECT_TRUE(ReadFile(name) == data_);
  EXPECT_EQ(Status(name).st_ino, inode);
}

// A full disk, simulated by a file size limit below the picture's size, with
// SIGXFSZ at its default: the save must not depend on its caller ignoring it.
TEST_F(ReplaceFileTest, FullDiskKeepsTheOldFile) {
  const std::string name = Path("old.bmp");
  WriteFile(name, "old");
  EXPECT_EQ(ReplaceOverLimit(name), 0);
  EXPECT_EQ(DirectoryEntries(dir_), std::set<std::string>{"old.bmp"});
  EXPECT_EQ(ReadFile(name), "old");
}

void CountSignal(int) {}

// The signals a save holds back get their old actions again afterwards.
TEST_F(ReplaceFileTest, SignalActionsAreRestored) {
  struct sigaction count {
  }, ignore{}, before[3];
  count.sa_handler = CountSignal;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGTERM, &count, &before[0]), 0);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &before[1]), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &before[2]), 0);
  EXPECT_TRUE(Replace(Path("a.bmp")));
  struct sigaction after[3];
  sigaction(SIGTERM, &before[0], &after[0]);
  sigaction(SIGHUP, &before[1], &after[1]);
  sigaction(SIGXFSZ, nullptr, &after[2]);
  EXPECT_EQ(after[0].sa_handler, &CountSignal);
  EXPECT_EQ(after[1].sa_handler, SIG_IGN);
  EXPECT_EQ(after[2].sa_handler, before[2].sa_handler);
}

// Without /proc there are no unnamed files to name later: named temporary
// files, renamed into place or removed; a link is then written in place.
TEST_F(ReplaceFileTest, WithoutProcNamedTemporaryFilesLeaveNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc in a mount namespace";
  WriteFile(Path("old.bmp"), "old");
  WriteFile(Path("kept.bmp"), "kept");
  mkdir(Path("real").c_str(), 0755);
  WriteFile(Path("real/target.bmp"), "old");
  ASSERT_EQ(symlink("real/target.bmp", Path("link.bmp").c_str()), 0);
  const int status = InChild([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return 10;
    }
    if (!Replace(Path("new.bmp")) || !Replace(Path("old.bmp")) || !Replace(Path("link.bmp"))) {
      return 1;
    }
    const rlimit limit{100000, 100000};
    signal(SIGXFSZ, SIG_DFL);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    return !Replace(Path("kept.bmp"), &reason) && reason == "File too large" ? 0 : 2;
  });
  if (status == 10) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(DirectoryEntries(dir_),
            (std::set<std::string>{"kept.bmp", "link.bmp", "new.bmp", "old.bmp", "real"}));
  EXPECT_TRUE(ReadFile(Path("new.bmp")) == data_);
  EXPECT_TRUE(ReadFile(Path("old.bmp")) == data_);
  EXPECT_TRUE(ReadFile(Path("real/target.bmp")) == data_);
  EXPECT_EQ(ReadFile(Path("kept.bmp")), "kept");
  EXPECT_EQ(DirectoryEntries(Path("real")), std::set<std::string>{"target.bmp"});
}

// ---- Pipes and character devices: written straight through --------------

// What reads back a stream: a child process that copies what it reads into
// a file.
struct Reader {
  pid_t pid = -1;
  std::string copy;  // the file it copies into
};

// Copies from the descriptor that open gives (in the child) into to, until
// the end or limit bytes.
Reader CopyInChild(const std::function<int()>& open, const std::string& to, size_t limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int from = open();
    std::string got;
    char chunk[65536];
    for (ssize_t n; from >= 0 && got.size() < limit && (n = read(from, chunk, sizeof chunk)) > 0;) {
      got.append(chunk, static_cast<size_t>(n));
    }
    WriteFile(to, got);
    _exit(0);
  }
  return {pid, to};
}

std::string Collect(const Reader& r) {
  if (r.pid > 0) waitpid(r.pid, nullptr, 0);
  return ReadFile(r.copy);
}

struct StreamCase {
  const char* name;
  // Makes what the save writes to and returns its name; sets reader to what
  // reads it back, if anything does.
  std::function<std::string(const std::string& dir, Reader& reader)> make;
};

class StreamTest : public ReplaceFileTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(StreamTest, WritesEveryByteInOnePass) {
  Reader reader;
  const std::string name = GetParam().make(dir_, reader);
  ASSERT_FALSE(name.empty());
  const int status = InChild([&] { return Replace(name) ? 0 : 1; });
  if (savedStdout >= 0) {  // the test's own standard output back
    dup2(savedStdout, 1);
    close(savedStdout);
    savedStdout = -1;
  }
  EXPECT_EQ(status, 0);
  if (status != 0 && reader.pid > 0) kill(reader.pid, SIGKILL);  // may wait for ever
  if (reader.pid > 0) {
    const std::string got = Collect(reader);
    EXPECT_EQ(got.size(), data_.size());
    EXPECT_TRUE(got == data_);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamTest,
    testing::Values(
        StreamCase{.name = "Fifo",
                   .make =
                       [](const std::string& dir, Reader& reader) {
                         const std::string fifo = dir + "/pipe";
                         if (mkfifo(fifo.c_str(), 0644) != 0) return std::string();
                         reader = CopyInChild([fifo] { return open(fifo.c_str(), O_RDONLY); },
                                              dir + "/got", SIZE_MAX);
                         return fifo;
                       }},
        StreamCase{.name = "DevNull",
                   .make = [](const std::string&, Reader&) { return std::string("/dev/null"); }},
        StreamCase{.name = "LinkToDevNull",
                   .make =
                       [](const std::string& dir, Reader&) {
                         const std::string link = dir + "/device";
                         return symlink("/dev/null", link.c_str()) == 0 ? link : std::string();
                       }},
        StreamCase{.name = "Terminal",
                   .make =
                       [](const std::string& dir, Reader& reader) {
                         const int master = posix_openpt(O_RDWR | O_NOCTTY);
                         if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
                           return std::string();
                         }
                         const std::string slave = ptsname(master);
                         // Raw, so that the terminal passes the bytes as they are.
                         const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
                         termios raw{};
                         tcgetattr(fd, &raw);
                         cfmakeraw(&raw);
                         tcsetattr(fd, TCSANOW, &raw);
                         reader = CopyInChild([master] { return master; }, dir + "/got", 921654);
                         close(master);
                         close(fd);
                         return slave;
                       }},
        // quorvile-render 9 /dev/stdout | ...
        StreamCase{.name = "StandardOutputAPipe",
                   .make =
                       [](const std::string& dir, Reader& reader) {
                         int out[2];
                         if (pipe(out) != 0) return std::string();
                         reader = CopyInChild(
                             [out] {
                               close(out[1]);
                               return out[0];
                             },
                             dir + "/got", SIZE_MAX);
                         close(out[0]);
                         fflush(stdout);
                         savedStdout = dup(1);
                         dup2(out[1], 1);
                         close(out[1]);
                         return std::string("/dev/stdout");
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// What /proc says a process waits in ("" when it runs), and whether a
// signal is pending for it.
std::string WaitChannel(pid_t pid) {
  return ReadFile("/proc/" + std::to_string(pid) + "/wchan");
}

bool SignalPending(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nSigPnd:\t");
  return at == std::string::npos || status.compare(at + 9, 16, "0000000000000000") != 0;
}

// A signal whose handler does not restart calls interrupts the save while it
// waits for a reader of a FIFO: the open is made again, and the save goes on.
TEST_F(ReplaceFileTest, InterruptedCallsAreMadeAgain) {
  const std::string fifo = Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  if (WaitChannel(getpid()).empty() && access("/proc/self/wchan", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/PID/wchan here";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    struct sigaction interrupt {};
    interrupt.sa_handler = CountSignal;  // no SA_RESTART
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGUSR1, &interrupt, nullptr);
    std::string reason;
    const bool saved = Replace(fifo, &reason);
    if (!saved) std::fprintf(stderr, "save failed: %s\n", reason.c_str());
    _exit(saved ? 0 : 1);
  }
  // The kernel's FIFO open waits in wait_for_partner (fifo_open before 5.x).
  auto waitInOpen = [pid] {
    auto waiting = [pid] {
      const std::string channel = WaitChannel(pid);
      return (channel == "wait_for_partner" || channel == "fifo_open") && !SignalPending(pid);
    };
    for (int i = 0; i < 20000 && !waiting(); ++i) usleep(100);
    return waiting();
  };
  const bool waited = waitInOpen();
  kill(pid, SIGUSR1);
  usleep(1000);
  const bool waitsAgain = waited && waitInOpen();  // or has failed with EINTR meanwhile
  Reader reader =
      CopyInChild([fifo] { return open(fifo.c_str(), O_RDONLY); }, Path("got"), SIZE_MAX);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) kill(reader.pid, SIGKILL);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(waitsAgain);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Collect(reader) == data_);
}

// ---- Signals that arrive during a save ------------------------------------

class DeferredSignalTest : public ReplaceFileTest, public testing::WithParamInterface<int> {};

int RaiseAt(const char* point) {
  if (std::string(point) == "rename") kill(getpid(), deferredSignal);
  return 0;
}

// The signal waits until the file is in place, then ends the process as it
// would have without the save.
TEST_P(DeferredSignalTest, TakesEffectOnceTheSaveIsOver) {
  WriteFile(Path("old.bmp"), "old");
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(GetParam(), SIG_DFL);
    deferredSignal = GetParam();
    fsTestStop = RaiseAt;
    const bool saved = Replace(Path("old.bmp"));
    _exit(saved ? 0 : 1);  // only when the signal was lost
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam())
      << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_TRUE(ReadFile(Path("old.bmp")) == data_);
  EXPECT_EQ(DirectoryEntries(dir_), std::set<std::string>{"old.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Signals, DeferredSignalTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ---- What a replacement takes from the old file ---------------------------

// A POSIX ACL as the kernel stores it in system.posix_acl_*: a version, then
// (tag, permissions, id) entries.
std::string Acl(std::initializer_list<std::array<uint32_t, 3>> entries) {
  std::string bytes;
  auto put = [&](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(v >> (8 * i));
  };
  put(2, 4);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return bytes;
}

constexpr uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOthers = 0x20,
                   kNoId = 0xffffffff;

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(n));
}

// File capabilities make a program: VFS_CAP_REVISION_2, effective,
// CAP_NET_RAW permitted.
void SetCapability(const std::string&, const std::string& file) {
  const uint32_t cap[5] = {0x02000001, 1u << 13, 0, 0, 0};
  ASSERT_EQ(setxattr(file.c_str(), "security.capability", cap, sizeof cap, 0), 0)
      << std::strerror(errno);
}

void ExpectNoCapability(const std::string& file) {
  EXPECT_EQ(Attribute(file, "security.capability"), "(none)");
}

struct KeptCase {
  const char* name;
  std::function<void(const std::string& dir, const std::string& file)> before;
  std::function<void(const std::string& file)> check;
  bool noBytes = false;  // saves an empty file: no write that clears anything
};

class ReplacementTakesTest : public ReplaceFileTest,
                             public testing::WithParamInterface<KeptCase> {};

TEST_P(ReplacementTakesTest, WhatTheOldFileHas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for capabilities and flags";
  const std::string file = Path("old.bmp");
  WriteFile(file, "old");
  chmod(file.c_str(), 0640);
  GetParam().before(dir_, file);
  if (HasFatalFailure() || IsSkipped()) return;
  const ino_t inode = Status(file).st_ino;
  std::string reason;
  if (GetParam().noBytes) {
    ASSERT_TRUE(FsReplaceFile(file, {}, &reason)) << reason;
    EXPECT_EQ(ReadFile(file), "");
  } else {
    ASSERT_TRUE(Replace(file, &reason)) << reason;
    EXPECT_TRUE(ReadFile(file) == data_);
  }
  EXPECT_NE(Status(file).st_ino, inode);  // replaced, not written in place
  EXPECT_EQ(Mode(file), 0640u);
  GetParam().check(file);
}

INSTANTIATE_TEST_SUITE_P(
    Identity, ReplacementTakesTest,
    testing::Values(
        KeptCase{.name = "NoDumpFlag",
                 .before =
                     [](const std::string&, const std::string& file) {
                       const int fd = open(file.c_str(), O_RDONLY);
                       int flags = FS_NODUMP_FL;
                       if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
                         close(fd);
                         GTEST_SKIP() << "no inode flags here: " << std::strerror(errno);
                       }
                       close(fd);
                     },
                 .check =
                     [](const std::string& file) {
                       const int fd = open(file.c_str(), O_RDONLY);
                       int flags = 0;
                       ioctl(fd, FS_IOC_GETFLAGS, &flags);
                       close(fd);
                       EXPECT_TRUE(flags & FS_NODUMP_FL);
                     }},
        KeptCase{.name = "OwnAcl",
                 .before =
                     [](const std::string&, const std::string& file) {
                       const std::string acl = Acl({{kUserObj, 6, kNoId},
                                                    {kUser, 6, 4321},
                                                    {kGroupObj, 4, kNoId},
                                                    {kMask, 4, kNoId},
                                                    {kOthers, 0, kNoId}});
                       ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", acl.data(),
                                          acl.size(), 0),
                                 0)
                           << std::strerror(errno);
                     },
                 .check =
                     [](const std::string& file) {
                       EXPECT_EQ(Attribute(file, "system.posix_acl_access"),
                                 Acl({{kUserObj, 6, kNoId},
                                      {kUser, 6, 4321},
                                      {kGroupObj, 4, kNoId},
                                      {kMask, 4, kNoId},
                                      {kOthers, 0, kNoId}}));
                     }},
        // The directory's default ACL, which a new file there inherits, is
        // not the old file's.
        KeptCase{.name = "NoInheritedAcl",
                 .before =
                     [](const std::string& dir, const std::string&) {
                       const std::string acl = Acl({{kUserObj, 7, kNoId},
                                                    {kUser, 7, 4321},
                                                    {kGroupObj, 5, kNoId},
                                                    {kMask, 7, kNoId},
                                                    {kOthers, 5, kNoId}});
                       ASSERT_EQ(setxattr(dir.c_str(), "system.posix_acl_default", acl.data(),
                                          acl.size(), 0),
                                 0)
                           << std::strerror(errno);
                     },
                 .check =
                     [](const std::string& file) {
                       EXPECT_EQ(Attribute(file, "system.posix_acl_access"), "(none)");
                     }},
        // File capabilities make a program; a picture is never one.
        KeptCase{.name = "NoCapabilities", .before = SetCapability, .check = ExpectNoCapability},
        // The kernel drops capabilities at the first write; an empty file
        // has none.
        KeptCase{.name = "NoCapabilitiesOnAnEmptyFile",
                 .before = SetCapability,
                 .check = ExpectNoCapability,
                 .noBytes = true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Permissions and ownership: as a plain overwrite, old file never lost --

// The people of the table. kOther is a user and group that no one is in.
enum class Who { kNone, kRoot, kNobody, kOther };
constexpr Who kRoot = Who::kRoot, kNobody = Who::kNobody, kOther = Who::kOther, kNone = Who::kNone;

// One file, its directory and the caller who saves over it; by default nobody
// saves over a file of its own in a directory of its own.
struct Scene {
  Who caller = kNobody;
  Who owner = kNobody, group = kNobody;  // of the old file
  mode_t mode = 0644;                    // of the old file
  Who dirOwner = kNobody, dirGroup = kNobody;
  mode_t dirMode = 0755;    // of the directory that holds the name
  bool secondLink = false;  // the file also has the name other.bmp beside it
  Who linkOwner = kNone;  // kNone: the name is the file; else a symbolic link to the file in real/
};

class PermissionTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files other owners";
    nobody_ = getpwnam("nobody");
    ASSERT_NE(nobody_, nullptr);
  }

  uid_t Uid(Who who) const {
    return who == Who::kRoot ? 0 : who == Who::kNobody ? nobody_->pw_uid : 4321;
  }
  gid_t Gid(Who who) const {
    return who == Who::kRoot ? 0 : who == Who::kNobody ? nobody_->pw_gid : 4321;
  }

  // Makes the scene: case/x.bmp is the name saved, file_ the file it names.
  void Build(const Scene& s) {
    const std::string dir = Path("case");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string home = dir;
    if (s.linkOwner != Who::kNone) {
      home = Path("real");
      ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
      ASSERT_EQ(chmod(home.c_str(), 0755), 0);  // whatever the caller's umask: nobody enters it
    }
    file_ = home + "/x.bmp";
    WriteFile(file_, "old");
    ASSERT_EQ(chown(file_.c_str(), Uid(s.owner), Gid(s.group)), 0);
    ASSERT_EQ(chmod(file_.c_str(), s.mode), 0);  // after chown, which clears set-ID bits
    if (s.secondLink) {
      ASSERT_EQ(link(file_.c_str(), (home + "/other.bmp").c_str()), 0);
    }
    if (s.linkOwner != Who::kNone) {
      ASSERT_EQ(symlink(file_.c_str(), (dir + "/x.bmp").c_str()), 0);
      ASSERT_EQ(lchown((dir + "/x.bmp").c_str(), Uid(s.linkOwner), Gid(s.linkOwner)), 0);
    }
    ASSERT_EQ(chown(dir.c_str(), Uid(s.dirOwner), Gid(s.dirGroup)), 0);
    ASSERT_EQ(chmod(dir.c_str(), s.dirMode), 0);
    entries_ = DirectoryEntries(dir);
    homeEntries_ = DirectoryEntries(home);
  }

  // Saves case/x.bmp as the caller, in a child that drops root where needed.
  // Returns "" when written, else the reason.
  std::string SaveAs(Who caller) const {
    return SaidByChild([&] {
      if (caller != Who::kRoot &&
          (setgroups(0, nullptr) != 0 || setgid(Gid(caller)) != 0 || setuid(Uid(caller)) != 0)) {
        _exit(3);
      }
      std::string reason;
      return Replace(Path("case/x.bmp"), &reason) ? std::string() : "refused: " + reason;
    });
  }

  void ExpectOwners(const Scene& s, mode_t mode) const {
    const struct stat st = Status(file_);
    EXPECT_EQ(st.st_uid, Uid(s.owner));
    EXPECT_EQ(st.st_gid, Gid(s.group));
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(DirectoryEntries(Path("case")), entries_);
    if (s.linkOwner != Who::kNone) {
      EXPECT_EQ(DirectoryEntries(Path("real")), homeEntries_);
    }
  }

  const passwd* nobody_ = nullptr;
  std::string file_;
  std::set<std::string> entries_, homeEntries_;
};

struct WrittenCase {
  const char* name;
  Scene scene;
  mode_t modeAfter;
};

class PermissionWrittenTest : public PermissionTest,
                              public testing::WithParamInterface<WrittenCase> {};

TEST_P(PermissionWrittenTest, KeepsOwnerGroupAndLinks) {
  const Scene& s = GetParam().scene;
  Build(s);
  EXPECT_EQ(SaveAs(s.caller), "");
  EXPECT_TRUE(ReadFile(file_) == data_);
  ExpectOwners(s, GetParam().modeAfter);
  if (s.secondLink) {
    const std::string other = file_.substr(0, file_.rfind('/')) + "/other.bmp";
    EXPECT_TRUE(ReadFile(other) == data_);
    EXPECT_EQ(Status(other).st_ino, Status(file_).st_ino);
  }
  if (s.linkOwner != Who::kNone) {
    struct stat st {};
    lstat(Path("case/x.bmp").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, PermissionWrittenTest,
    testing::Values(
        WrittenCase{.name = "OwnFile", .scene = {.mode = 0640}, .modeAfter = 0640},
        WrittenCase{.name = "OwnWriteOnlyFile", .scene = {.mode = 0200}, .modeAfter = 0200},
        WrittenCase{.name = "OtherUsersWorldWritableFile",
                    .scene = {.owner = kOther, .group = kOther, .mode = 0666},
                    .modeAfter = 0666},
        WrittenCase{.name = "OtherUsersGroupWritableFile",
                    .scene = {.owner = kOther, .mode = 0664},
                    .modeAfter = 0664},
        WrittenCase{
            .name = "OwnFileOfAForeignGroup", .scene = {.group = kOther}, .modeAfter = 0644},
        WrittenCase{.name = "SetGroupIdDirectory",
                    .scene = {.dirGroup = kOther, .dirMode = 02775},
                    .modeAfter = 0644},
        WrittenCase{.name = "RootOverOtherUsersFile",
                    .scene = {.caller = kRoot, .owner = kOther, .group = kOther, .dirOwner = kRoot},
                    .modeAfter = 0644},
        WrittenCase{.name = "RootOverReadOnlyFile",
                    .scene = {.caller = kRoot, .mode = 0444, .dirOwner = kRoot},
                    .modeAfter = 0444},
        WrittenCase{.name = "RootOverSetIdFile",
                    .scene = {.caller = kRoot,
                              .owner = kOther,
                              .group = kOther,
                              .mode = 06755,
                              .dirOwner = kRoot},
                    .modeAfter = 0755},
        WrittenCase{.name = "RootOverSetIdFileWithSecondLink",
                    .scene = {.caller = kRoot,
                              .owner = kOther,
                              .group = kOther,
                              .mode = 04755,
                              .dirOwner = kRoot,
                              .secondLink = true},
                    .modeAfter = 0755},
        WrittenCase{.name = "SecondHardLink", .scene = {.secondLink = true}, .modeAfter = 0644},
        WrittenCase{.name = "ReadOnlyDirectory",
                    .scene = {.dirOwner = kRoot, .dirGroup = kRoot},
                    .modeAfter = 0644},
        WrittenCase{.name = "StickyDirectoryOwnFile",
                    .scene = {.dirOwner = kRoot, .dirGroup = kRoot, .dirMode = 01777},
                    .modeAfter = 0644},
        // The directory's owner owns the file, so fs.protected_regular allows it.
        WrittenCase{.name = "StickyDirectoryOtherUsersWritableFile",
                    .scene = {.owner = kOther,
                              .group = kOther,
                              .mode = 0666,
                              .dirOwner = kOther,
                              .dirGroup = kOther,
                              .dirMode = 01777},
                    .modeAfter = 0666},
        WrittenCase{
            .name = "OwnLinkInStickyDirectory",
            .scene = {.dirOwner = kRoot, .dirGroup = kRoot, .dirMode = 01777, .linkOwner = kNobody},
            .modeAfter = 0644}),
    [](const auto& info) { return std::string(info.param.name); });

int KernelSetting(const std::string& path) {
  std::ifstream in(path);
  int level = 0;
  in >> level;
  return level;
}

bool SetKernelSetting(const std::string& path, int level) {
  std::ofstream out(path);
  out << level << '\n';
  out.close();
  return out.good() && KernelSetting(path) == level;
}

struct RefusedCase {
  const char* name;
  Scene scene;
  const char* reason;
  const char* setting = nullptr;  // the kernel setting under /proc/sys/fs that refuses it
};

class PermissionRefusedTest : public PermissionTest,
                              public testing::WithParamInterface<RefusedCase> {};

TEST_P(PermissionRefusedTest, KeepsTheOldFile) {
  const RefusedCase& c = GetParam();
  // A rule the kernel has switched off here is switched on for the case (it
  // only refuses more) and back off after it; Debian switches both on.
  const std::string setting = c.setting ? std::string("/proc/sys/fs/") + c.setting : "";
  bool switchedOn = false;
  if (c.setting && KernelSetting(setting) < 1) {
    if (!SetKernelSetting(setting, 1)) {
      GTEST_SKIP() << "fs." << c.setting << " is 0 here and cannot be changed";
    }
    switchedOn = true;
  }
  Build(c.scene);
  EXPECT_EQ(SaveAs(c.scene.caller), std::string("refused: ") + c.reason);
  if (switchedOn) SetKernelSetting(setting, 0);
  EXPECT_EQ(ReadFile(file_), "old");
  ExpectOwners(c.scene, c.scene.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, PermissionRefusedTest,
    testing::Values(RefusedCase{.name = "OwnReadOnlyFile",
                                .scene = {.mode = 0444},
                                .reason = "Permission denied"},
                    RefusedCase{.name = "OtherUsersReadOnlyFile",
                                .scene = {.owner = kOther, .group = kOther},
                                .reason = "Permission denied"},
                    RefusedCase{.name = "OtherUsersFileInReadOnlyDirectory",
                                .scene = {.owner = kRoot,
                                          .group = kRoot,
                                          .dirOwner = kRoot,
                                          .dirGroup = kRoot,
                                          .dirMode = 0555},
                                .reason = "Permission denied"},
                    RefusedCase{.name = "WriteOnlyFileInReadOnlyDirectory",
                                .scene = {.mode = 0200, .dirOwner = kRoot, .dirGroup = kRoot},
                                .reason = kUnreadable},
                    RefusedCase{.name = "WriteOnlyFileWithSecondLink",
                                .scene = {.mode = 0200, .secondLink = true},
                                .reason = kUnreadable},
                    RefusedCase{.name = "LinkPlantedInStickyDirectory",
                                .scene = {.caller = kRoot,
                                          .owner = kRoot,
                                          .group = kRoot,
                                          .mode = 0600,
                                          .dirOwner = kRoot,
                                          .dirGroup = kRoot,
                                          .dirMode = 01777,
                                          .linkOwner = kOther},
                                .reason = "Permission denied",
                                .setting = "protected_symlinks"},
                    RefusedCase{.name = "OtherUsersFileInStickyDirectory",
                                .scene = {.caller = kRoot,
                                          .owner = kOther,
                                          .group = kOther,
                                          .dirOwner = kRoot,
                                          .dirGroup = kRoot,
                                          .dirMode = 01777},
                                .reason = "Permission denied",
                                .setting = "protected_regular"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
