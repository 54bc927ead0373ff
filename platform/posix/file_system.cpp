// quorvile's file system layer for POSIX systems: safe file replacement, the
// working directory and the path rules.
//
// PLATFORM: Linux (other POSIX systems lack O_TMPFILE and renameat2).
//   A save keeps every promise of a plain open(O_WRONLY|O_CREAT|O_TRUNC) and
//   write: the kernel checks the caller's permissions and applies its own
//   rules for symbolic links, and the file keeps its owner, group, mode,
//   extended attributes, project ID and hard links. On top of that the old
//   file is never lost and no temporary file is left behind. The name is
//   opened through the kernel first, as that plain write would open it; then
//   - a new name (or the missing target of a symbolic link) gets an unnamed
//     file (O_TMPFILE) in its directory, which takes the name only once it
//     is complete and on the disk; another save that takes the name first
//     makes this one a replacement of that file;
//   - an existing file with one link, where a replacement can be given the
//     same owner, group, mode, attributes and flags, is replaced by such an
//     unnamed file, named for an instant and renamed over it;
//   - any other existing file (a second hard link, another user's file, a
//     directory the caller may not write, an append-only directory, a file
//     mounted over the name) is written in place. Where the file system
//     shares extents (btrfs, xfs) the new bytes go to an unnamed file first
//     and then become the file's own (FICLONE), so that no write into the
//     old file can fail for space; elsewhere the space is reserved first.
//     A copy-on-write file system that cannot do that needs new space for
//     every rewritten block: there the save refuses ("No space left on
//     device") unless the free space covers both the new and the old bytes
//     with a margin. The old bytes are kept in memory and put back, size
//     included, if a write fails; a put-back that fails too says so;
//   - a pipe or a character device (a terminal, /dev/null, /dev/stdout) is
//     written straight through, in one pass, as a plain write would.
//   Termination signals that arrive meanwhile (SIGINT, SIGTERM, SIGHUP,
//   SIGQUIT) take effect once the save is over, a file-size limit makes the
//   write fail instead of killing the process, and a closed pipe is reported
//   ("Broken pipe"). Every call the kernel may interrupt is made again. The
//   process's umask is never changed (the kernel applies it when a file is
//   created), and every descriptor opened here is close-on-exec. Paths
//   separate with "/"; lower-casing covers A to Z only, the C locale's rule.
// LIMITATIONS: a file written in place must be readable and at most 64 MiB,
//   and, under a file-size limit, no larger than the limit; a SIGKILL while
//   writing in place leaves it partly written, as it would a plain
//   overwrite. A SIGKILL in the instant between naming the unnamed file and
//   the rename leaves the complete new file under its temporary name
//   (".quorvile-" and eight letters or digits) beside the old one. On a
//   copy-on-write file system without extent sharing the free space is
//   measured, not reserved: another program filling the disk at that moment
//   can still make the rewrite fail, and the put-back then needs space too.
//   Set-user-ID and set-group-ID bits are cleared: a picture is never a
//   program. File systems without O_TMPFILE get a named temporary file,
//   except in an append-only directory, where no name can go again: there a
//   new file is made under its own name, and one whose write fails stays,
//   named in the reason.
//   When the file's directory entry cannot be found again after it was
//   opened (it was removed meanwhile, or the path grew past PATH_MAX), or
//   fs.protected_regular cannot be read where it would decide, the save is
//   refused ("Permission denied") rather than written in place. Block
//   devices and sockets are refused.
// CONFIGURATION: reads fs.protected_regular and fs.protected_symlinks
//   (/proc/sys/fs) to refuse what a plain overwrite would refuse in a sticky
//   directory.
// DEPENDENCIES: POSIX and Linux (O_TMPFILE, /proc/self/fd, fallocate,
//   renameat2, FICLONE, extended attributes, inode flags, project IDs).
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_system.h"

int (*fsTestStop)(const char* point) = nullptr;

namespace {

// Causes of failure of our own, beside the errno values (all positive).
constexpr int kNotRegular = -1;   // a socket or something else that holds no bytes
constexpr int kUnreadable = -2;   // must be written in place, but cannot be read back
constexpr int kTooLarge = -3;     // must be written in place, but is too large to keep
constexpr int kBlockDevice = -4;  // a disk or a partition
constexpr int kLookAgain = -5;    // the name changed meanwhile (not a failure)

// Files written in place are kept in memory meanwhile, up to this size.
constexpr off_t kKeepLimit = off_t{64} << 20;

// Beside the two copies, the free space a copy-on-write rewrite asks for.
constexpr unsigned long long kCopyOnWriteMargin = 4ull << 20;

// What else went wrong during the save (a put-back, a clean-up), said after
// its reason. Saves run on one thread at a time each.
thread_local std::string also;

void Also(const std::string& what, int err) {
  also += "; " + what + ": " + std::strerror(err);
}

std::string Reason(int err) {
  switch (err) {
    case kNotRegular:
      return "not a regular file";
    case kUnreadable:
      return "the file cannot be read, so it cannot be kept safe while it is rewritten";
    case kTooLarge:
      return "the file is over 64 MiB, too large to keep safe while it is rewritten";
    case kBlockDevice:
      return "a block device, which is not written over";
    default:
      return std::strerror(err);
  }
}

// The tests' stop point: 0 to go on, else the errno the step fails with.
int Stop(const char* point) {
  return fsTestStop ? fsTestStop(point) : 0;
}

// Makes a call again for as long as a signal interrupts it.
template <typename Call>
auto Again(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// ---- Signals that wait for the end of the save ----------------------------

constexpr int kDeferred[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kDeferredCount = static_cast<int>(std::size(kDeferred));
volatile sig_atomic_t arrived[kDeferredCount];

void RecordSignal(int signal) {
  for (int i = 0; i < kDeferredCount; ++i) {
    if (kDeferred[i] == signal) arrived[i] = 1;
  }
}

struct SavedSignals {
  struct sigaction old[kDeferredCount];
  bool deferred[kDeferredCount];
  struct sigaction oldFileSize, oldPipe;
};

// Blocking the signals would not do: the desktop program has other threads,
// and a signal goes to any thread that does not block it. So every thread
// gets a handler that only records it. Ignored signals stay ignored.
void DeferSignals(SavedSignals& saved) {
  struct sigaction record {};
  record.sa_handler = RecordSignal;
  sigemptyset(&record.sa_mask);
  record.sa_flags = SA_RESTART;
  for (int i = 0; i < kDeferredCount; ++i) {
    arrived[i] = 0;
    saved.deferred[i] =
        sigaction(kDeferred[i], nullptr, &saved.old[i]) == 0 &&
        ((saved.old[i].sa_flags & SA_SIGINFO) || saved.old[i].sa_handler != SIG_IGN) &&
        sigaction(kDeferred[i], &record, nullptr) == 0;
  }
  // A write past the file-size limit then fails with EFBIG, and one into a
  // pipe nobody reads with EPIPE, and the save reports it, instead of the
  // signal ending the process with a half-made file.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved.oldFileSize);
  sigaction(SIGPIPE, &ignore, &saved.oldPipe);
}

// Puts the old actions back, then sends the process what arrived meanwhile.
void RestoreSignals(const SavedSignals& saved) {
  sigaction(SIGPIPE, &saved.oldPipe, nullptr);
  sigaction(SIGXFSZ, &saved.oldFileSize, nullptr);
  for (int i = 0; i < kDeferredCount; ++i) {
    if (saved.deferred[i]) sigaction(kDeferred[i], &saved.old[i], nullptr);
  }
  for (int i = 0; i < kDeferredCount; ++i) {
    if (saved.deferred[i] && arrived[i]) kill(getpid(), kDeferred[i]);
  }
}

// ---- Small helpers --------------------------------------------------------

struct Fd {  // closes on every way out
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

size_t TotalSize(std::span<const FsBytes> parts) {
  size_t total = 0;
  for (const FsBytes& part : parts) total += part.size();
  return total;
}

// Writes data at offset, all of it; written grows by what reached the file.
int WriteAt(int fd, const void* data, size_t size, off_t offset, off_t& written) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
    if (offset > written) written = offset;
  }
  return 0;
}

// Writes the parts one after another from the start of the file.
int WriteParts(int fd, std::span<const FsBytes> parts, off_t& written) {
  off_t offset = 0;
  for (const FsBytes& part : parts) {
    if (int err = WriteAt(fd, part.data(), part.size(), offset, written)) return err;
    offset += static_cast<off_t>(part.size());
  }
  return 0;
}

// Reads the whole file, refusing one larger than limit.
int ReadAll(int fd, off_t limit, std::string& data) {
  data.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = pread(fd, chunk, sizeof chunk, static_cast<off_t>(data.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (static_cast<off_t>(data.size()) + n > limit) return kTooLarge;
    data.append(chunk, static_cast<size_t>(n));
  }
}

int Sync(int fd) {
  return Again([&] { return fsync(fd); }) == 0 ? 0 : errno;
}

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

bool HaveProc() {
  return access("/proc/self/fd", X_OK) == 0;
}

// A short name no file in the directory is likely to have: ".quorvile-"
// and eight random base-32 digits. Short, so that a target name close to
// the limits still leaves room for it.
std::string TemporaryName() {
  static unsigned counter = 0;
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
           static_cast<uint64_t>(getpid()) << 40 ^ ++counter;
  }
  std::string name = ".quorvile-";
  for (int i = 0; i < 8; ++i) name += "0123456789abcdefghijklmnopqrstuv"[(bits >> (5 * i)) & 31];
  return name;
}

// ---- Where the file lies --------------------------------------------------

// A directory entry: the directory (an O_PATH descriptor) and the name in it.
// Every later step is relative to the directory, so a name close to PATH_MAX
// never grows past it.
struct Place {
  Fd dir;
  std::string base;
};

// Opens the directory part of path, relative to from (AT_FDCWD: the working
// directory).
int OpenPlace(int from, const std::string& path, Place& place) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  place.base = slash == std::string::npos ? path : path.substr(slash + 1);
  place.dir.fd = Again([&] { return openat(from, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  return place.dir.fd < 0 ? errno : 0;
}

// Finds the directory entry of the open file fd, the kernel's choice: the
// name itself unless it is a symbolic link, else where /proc says the file
// lies, or, without /proc, where the links lead. False when the entry cannot
// be found or is no longer that file.
bool FindPlace(const std::string& name, int fd, const struct stat& st, Place& place) {
  std::string path = name;
  struct stat entry;
  if (lstat(name.c_str(), &entry) != 0 || !SameFile(entry, st)) {
    std::string resolved(PATH_MAX, '\0');
    const ssize_t n = readlink(ProcPath(fd).c_str(), resolved.data(), resolved.size());
    if (n > 0 && n < PATH_MAX && resolved[0] == '/') {
      resolved.resize(static_cast<size_t>(n));
    } else if (n < 0 && !HaveProc()) {
      char* real = realpath(name.c_str(), nullptr);
      if (!real) return false;
      resolved = real;
      std::free(real);
    } else {
      return false;
    }
    path = resolved;
  }
  if (OpenPlace(AT_FDCWD, path, place) != 0 || place.base.empty()) return false;
  return fstatat(place.dir.fd, place.base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(entry, st);
}

// A number from a /proc/sys file, -1 when it cannot be read. Every
// descriptor this file opens is close-on-exec: the desktop program's other
// threads may start a program at any moment.
int ReadSetting(const char* path) {
  Fd f{Again([&] { return open(path, O_RDONLY | O_CLOEXEC); })};
  char text[32] = {};
  if (f.fd < 0 || read(f.fd, text, sizeof text - 1) <= 0) return -1;
  return std::atoi(text);
}

// A sticky directory that others may write (group members too at level 2
// of the rule setting); a setting that cannot be read counts as the
// strictest.
bool SharedStickyDirectory(const struct stat& d, const char* setting) {
  if (!(d.st_mode & S_ISVTX)) return false;
  const int level = ReadSetting(setting);
  return level != 0 &&
         ((d.st_mode & S_IWOTH) || ((level < 0 || level >= 2) && (d.st_mode & S_IWGRP)));
}

// The kernel's fs.protected_regular rule, which a plain overwrite meets
// because it opens with O_CREAT: in a sticky directory that others may write,
// nobody opens an existing file that neither they nor the directory's owner
// own. Opening without O_CREAT skips the rule, so it is applied here.
bool StickyDirectoryRefuses(int dir, const struct stat& st) {
  struct stat d;
  if (fstat(dir, &d) != 0) return true;
  if (d.st_uid == st.st_uid || st.st_uid == geteuid()) return false;
  return SharedStickyDirectory(d, "/proc/sys/fs/protected_regular");
}

// The kernel's fs.protected_symlinks rule for a link the save follows by
// itself: in a sticky directory that others may write, only links of the
// caller or of the directory's owner are followed.
bool StickyLinkRefused(int dir, const struct stat& link) {
  struct stat d;
  if (fstat(dir, &d) != 0) return true;
  if (link.st_uid == geteuid() || link.st_uid == d.st_uid || !(d.st_mode & S_IWOTH)) {
    return false;
  }
  return SharedStickyDirectory(d, "/proc/sys/fs/protected_symlinks");
}

// The inode flags of the directory dir, 0 when it has none or they cannot
// be read.
int DirectoryFlags(int dir) {
  Fd d{Again([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })};
  int flags = 0;
  if (d.fd < 0 || Again([&] { return ioctl(d.fd, FS_IOC_GETFLAGS, &flags); }) != 0) return 0;
  return flags;
}

// An append-only or immutable directory takes no name that could be taken
// away again: no temporary file is named there.
bool NamesStayIn(int dir) {
  return DirectoryFlags(dir) & (FS_APPEND_FL | FS_IMMUTABLE_FL);
}

// ---- The replacement file -------------------------------------------------

// A file being written in a directory: unnamed (O_TMPFILE) while name is
// empty, else a temporary file of that name.
struct Temporary {
  Fd file;
  std::string name;
};

// An unnamed file in dir, or -1 with errno EOPNOTSUPP where the file
// system (or the kernel) has none.
int OpenUnnamed(int dir, mode_t mode) {
  if (int err = Stop("unnamed")) {
    errno = err;
    return -1;
  }
  const int fd = Again([&] { return openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

// named: a named temporary file will do where there are no unnamed ones.
int OpenTemporary(int dir, mode_t mode, bool named, Temporary& t) {
  if (HaveProc()) {  // the unnamed file gets its name through /proc/self/fd
    t.file.fd = OpenUnnamed(dir, mode);
    if (t.file.fd >= 0) return 0;
    if (errno != EOPNOTSUPP || !named) return errno;
  } else if (!named) {
    return EOPNOTSUPP;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    t.name = TemporaryName();
    t.file.fd = Again([&] {
      return openat(dir, t.name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
    });
    if (t.file.fd >= 0) return 0;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  t.name.clear();
  return err;
}

// Removes a named temporary file; an unnamed one vanishes when closed. A
// name that cannot be removed is told in the reason, and is the result.
int Discard(int dir, Temporary& t) {
  int err = 0;
  if (!t.name.empty() && Again([&] { return unlinkat(dir, t.name.c_str(), 0); }) != 0) {
    err = errno;
    Also("the temporary file " + t.name + " could not be removed", err);
  }
  t.name.clear();
  return err;
}

// Gives an unnamed temporary file a name in dir; fails if the name is taken.
int LinkTemporary(const Temporary& t, int dir, const char* name) {
  const std::string from = ProcPath(t.file.fd);
  return Again([&] { return linkat(AT_FDCWD, from.c_str(), dir, name, AT_SYMLINK_FOLLOW); }) == 0
             ? 0
             : errno;
}

int FillTemporary(const Temporary& t, std::span<const FsBytes> parts) {
  off_t written = 0;
  if (int err = WriteParts(t.file.fd, parts, written)) return err;
  return Sync(t.file.fd);
}

// Makes the directory's new entries durable; the files are in place either way.
void SyncDirectory(int dir) {
  Fd d{Again([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })};
  if (d.fd >= 0) Sync(d.fd);
}

int AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    std::string list(static_cast<size_t>(size), '\0');
    const ssize_t n = flistxattr(fd, list.data(), list.size());
    if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (n < 0) return errno;
    for (size_t at = 0; at < static_cast<size_t>(n); at += names.back().size() + 1) {
      names.emplace_back(list.c_str() + at);
    }
    return 0;
  }
}

int AttributeValue(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.assign(static_cast<size_t>(size), '\0');
    const ssize_t n = fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return errno;
    value.resize(static_cast<size_t>(n));
    return 0;
  }
}

// Gives the replacement exactly the old file's extended attributes (its ACL
// among them), but no file capabilities: a picture is never a program.
int CopyAttributes(int to, int from) {
  std::vector<std::string> names, present;
  if (int err = AttributeNames(from, names)) return err;
  if (int err = AttributeNames(to, present)) return err;
  std::string value, current;
  for (const std::string& name : names) {
    if (name == "security.capability") continue;
    if (int err = AttributeValue(from, name, value)) return err;
    if (AttributeValue(to, name, current) == 0 && current == value) continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  for (const std::string& name : present) {  // inherited, say a directory's default ACL
    bool kept = false;
    for (const std::string& n : names) kept = kept || (n == name && n != "security.capability");
    if (!kept && fremovexattr(to, name.c_str()) != 0) return errno;
  }
  return 0;
}

// The inode flags (chattr) that belong to a file rather than to its storage.
constexpr int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                           FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                           FS_NOCOW_FL;

int CopyFlags(int to, int from) {
  int old = 0, now = 0;
  if (Again([&] { return ioctl(from, FS_IOC_GETFLAGS, &old); }) != 0) {
    return 0;  // no flags on this file system
  }
  if (Again([&] { return ioctl(to, FS_IOC_GETFLAGS, &now); }) != 0) now = 0;
  if (((old ^ now) & kKeptFlags) == 0) return 0;
  int wanted = (now & ~kKeptFlags) | (old & kKeptFlags);
  return Again([&] { return ioctl(to, FS_IOC_SETFLAGS, &wanted); }) == 0 ? 0 : errno;
}

// The project ID (the quota project of xfs and ext4), which a new file takes
// from its directory rather than from the file it replaces.
int CopyProject(int to, int from) {
  fsxattr old{}, now{};
  if (Again([&] { return ioctl(from, FS_IOC_FSGETXATTR, &old); }) != 0) return 0;
  if (Again([&] { return ioctl(to, FS_IOC_FSGETXATTR, &now); }) != 0) {
    return old.fsx_projid == 0 ? 0 : errno;
  }
  if (now.fsx_projid == old.fsx_projid) return 0;
  now.fsx_projid = old.fsx_projid;
  return Again([&] { return ioctl(to, FS_IOC_FSSETXATTR, &now); }) == 0 ? 0 : errno;
}

// Gives the replacement the old file's owner, group, attributes, flags,
// project and mode; returns the errno of the first of these the caller may
// not set.
int CopyIdentity(int to, int from, const struct stat& st) {
  struct stat now;
  if (fstat(to, &now) != 0) return errno;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
      Again([&] {
        return fchown(to, now.st_uid != st.st_uid ? st.st_uid : static_cast<uid_t>(-1),
                      now.st_gid != st.st_gid ? st.st_gid : static_cast<gid_t>(-1));
      }) != 0) {
    return errno;
  }
  if (int err = CopyAttributes(to, from)) return err;
  if (int err = CopyFlags(to, from)) return err;
  if (int err = CopyProject(to, from)) return err;
  // After the ACL, which the mode's group bits then agree with.
  return fchmod(to, st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) == 0 ? 0 : errno;
}

// ---- The ways to write ----------------------------------------------------

enum class Outcome { kDone, kNotHere, kFailed };

// Replaces the open file fd (status st, at place) by a new file renamed over
// it. kNotHere when the replacement could not be given what the old file has
// or could not take its place, and nothing was changed: write in place then.
Outcome ReplaceByRename(const Place& place, int fd, const struct stat& st,
                        std::span<const FsBytes> parts, int& err) {
  const int dir = place.dir.fd;
  Temporary t;
  if ((err = OpenTemporary(dir, 0600, true, t)) != 0) return Outcome::kNotHere;
  if ((err = CopyIdentity(t.file.fd, fd, st)) != 0) {
    return Discard(dir, t) ? Outcome::kFailed : Outcome::kNotHere;
  }
  if ((err = FillTemporary(t, parts)) != 0) {
    if (Discard(dir, t)) return Outcome::kFailed;
    // Where the disk is full, the old file's own blocks may still take it.
    return err == ENOSPC || err == EDQUOT ? Outcome::kNotHere : Outcome::kFailed;
  }
  // An unnamed file is named only for the instant before the rename.
  if (t.name.empty()) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = TemporaryName();
      err = LinkTemporary(t, dir, name.c_str());
      if (err == 0) t.name = name;
      if (err != EEXIST) break;
    }
    if (err != 0) return Outcome::kFailed;
  }
  err = Stop("rename");
  if (err == 0 &&
      Again([&] { return renameat(dir, t.name.c_str(), dir, place.base.c_str()); }) != 0) {
    err = errno;
  }
  if (err != 0) {
    if (Discard(dir, t)) return Outcome::kFailed;
    // A sticky directory lets only the owner of a file rename over it; a
    // file mounted over the name cannot be renamed over.
    return err == EPERM || err == EACCES || err == EBUSY ? Outcome::kNotHere : Outcome::kFailed;
  }
  t.name.clear();
  SyncDirectory(dir);
  return Outcome::kDone;
}

// Puts the old bytes back over what was written: all of them if the file was
// cut short, else as far as the new bytes reached. A put-back that fails is
// told in the reason.
void PutBack(int fd, const std::string& old, off_t written, bool cut) {
  const off_t size = static_cast<off_t>(old.size());
  off_t ignored = 0;
  int err = Stop("put back");
  if (err == 0) {
    err = WriteAt(fd, old.data(), static_cast<size_t>(cut || written > size ? size : written), 0,
                  ignored);
  }
  struct stat now;
  if (err == 0 && fstat(fd, &now) == 0 && now.st_size != size &&
      Again([&] { return ftruncate(fd, size); }) != 0) {
    err = errno;
  }
  if (err == 0) err = Sync(fd);
  if (err != 0) Also("the old bytes could not be put back", err);
}

// Whether every rewritten block of the file takes new space (copy-on-write),
// so that space reserved over its old blocks reserves nothing. On btrfs even
// a file marked No_COW shares its blocks with any snapshot.
bool CopyOnWrite(int fd) {
  constexpr long kBcachefs = 0xca451a4e, kZfs = 0x2fc12fc1;
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return true;  // not known: as if
  const long type = static_cast<long>(fs.f_type);
  return type == BTRFS_SUPER_MAGIC || type == kBcachefs || type == kZfs ||
         type == NILFS_SUPER_MAGIC;
}

// Whether the file system can share extents between files (FICLONE).
bool SharesExtents(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == BTRFS_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == 0xca451a4e;
}

// Writes size new bytes into an unnamed file of dir, as long as the old
// file at least, then makes them fd's own (FICLONE swaps the extents, the
// inode stays) and cuts fd to size. kNotHere when the file system or the
// directory allows no such file and fd is untouched; kFailed with err when
// the new bytes could not be written (fd untouched) or fd could not take
// them (cut: fd may have changed).
Outcome CloneIn(int fd, int dir, std::span<const FsBytes> parts, off_t size, off_t oldSize,
                bool& changed, int& err) {
  changed = false;
  err = 0;
  if (dir < 0 || !SharesExtents(fd)) return Outcome::kNotHere;
  Fd t{OpenUnnamed(dir, 0600)};
  if (t.fd < 0) {
    err = errno;
    return err == ENOSPC || err == EDQUOT ? Outcome::kFailed : Outcome::kNotHere;
  }
  off_t written = 0;
  if ((err = WriteParts(t.fd, parts, written)) != 0) return Outcome::kFailed;
  // An end of file inside fd cannot be cloned: the unnamed file reaches as
  // far as fd, in a hole that takes no space, and fd is cut after.
  if (size < oldSize && Again([&] { return ftruncate(t.fd, oldSize); }) != 0) {
    err = errno;
    return Outcome::kFailed;
  }
  if ((err = Sync(t.fd)) != 0) return Outcome::kFailed;
  if (Again([&] { return ioctl(fd, FICLONE, t.fd); }) != 0) {
    err = errno;
    if (err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL) {
      return Outcome::kNotHere;  // xfs without reflink, say
    }
    changed = true;  // as far as anyone knows
    return Outcome::kFailed;
  }
  changed = true;
  if (size < oldSize && Again([&] { return ftruncate(fd, size); }) != 0) {
    err = errno;
    return Outcome::kFailed;
  }
  return Outcome::kDone;
}

// Writes the parts over the open file fd itself, so that its inode, with its
// owner, links and attributes, stays. dir is its directory, or -1. No byte of
// the old file changes unless the new ones have their space; on failure the
// old bytes go back.
int WriteInPlace(int fd, int dir, bool readable, const struct stat& st,
                 std::span<const FsBytes> parts) {
  if (!readable) return kUnreadable;
  if (st.st_size > kKeepLimit) return kTooLarge;
  const off_t size = static_cast<off_t>(TotalSize(parts));
  // Under a file-size limit the old bytes could not all go back.
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      (static_cast<rlim_t>(st.st_size) > limit.rlim_cur ||
       static_cast<rlim_t>(size) > limit.rlim_cur)) {
    return EFBIG;
  }
  std::string old;
  if (int err = ReadAll(fd, kKeepLimit, old)) return err;
  const off_t oldSize = static_cast<off_t>(old.size());
  off_t written = 0;
  bool cut = false;
  bool changed = false;
  int err = 0;
  const Outcome cloned = CloneIn(fd, dir, parts, size, oldSize, changed, err);
  if (cloned == Outcome::kFailed && !changed) return err;
  if (cloned == Outcome::kNotHere) {
    if (CopyOnWrite(fd)) {
      struct statfs fs;
      if (fstatfs(fd, &fs) != 0) return errno;
      const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize;
      if (free < static_cast<unsigned long long>(size) + static_cast<unsigned long long>(oldSize) +
                     kCopyOnWriteMargin) {
        return ENOSPC;
      }
    } else if (size > 0) {
      // Shared blocks (xfs) get blocks of their own, and holes get theirs,
      // before any byte changes; a full disk fails here.
      const off_t common = size < oldSize ? size : oldSize;
      if (common > 0 &&
          Again([&] { return fallocate(fd, FALLOC_FL_UNSHARE_RANGE, 0, common); }) != 0 &&
          errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        return errno;
      }
      if (Again([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 &&
          errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        return errno;
      }
    }
    changed = true;
    err = WriteParts(fd, parts, written);
    if (err == 0 && size < oldSize) {
      cut = true;
      if (Again([&] { return ftruncate(fd, size); }) != 0) err = errno;
    }
  } else {
    written = size > oldSize ? size : oldSize;  // every byte may have changed
    cut = size < oldSize;
  }
  if (err == 0) err = Stop("synced");
  if (err == 0) err = Sync(fd);
  if (err != 0) {
    if (changed) PutBack(fd, old, written, cut);
    return err;
  }
  if (st.st_mode & (S_ISUID | S_ISGID)) fchmod(fd, st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
  return 0;
}

// Writes the parts over the existing regular file open as fd.
int ReplaceExisting(const std::string& name, int fd, bool readable,
                    std::span<const FsBytes> parts) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  if (int err = Stop("opened")) return err;
  // Without its entry the kernel's rules for sticky directories cannot be
  // applied: refused, as the kernel refuses what it cannot allow. But a file
  // that has lost every name, or whose name now leads to another file (a
  // save elsewhere renamed over it), is looked for again.
  Place place;
  if (!FindPlace(name, fd, st, place)) {
    struct stat now, named;
    if ((fstat(fd, &now) == 0 && now.st_nlink == 0) ||
        (stat(name.c_str(), &named) == 0 && !SameFile(named, st))) {
      return kLookAgain;
    }
    return EACCES;
  }
  if (StickyDirectoryRefuses(place.dir.fd, st)) return EACCES;
  int err = 0, renameErr = 0;
  Outcome outcome = Outcome::kNotHere;
  // The rename keeps what a plain overwrite keeps only for a file of one
  // link, and needs a directory that lets its temporary name go again.
  if (st.st_nlink == 1 && !NamesStayIn(place.dir.fd)) {
    outcome = ReplaceByRename(place, fd, st, parts, err);
    renameErr = err;
  }
  if (outcome != Outcome::kNotHere) return err;
  err = WriteInPlace(fd, place.dir.fd, readable, st, parts);
  // Where no replacement could be made for lack of space, that is the
  // reason, rather than why the file could not be written in place either.
  if ((err == kTooLarge || err == kUnreadable) && (renameErr == ENOSPC || renameErr == EDQUOT)) {
    err = renameErr;
  }
  return err;
}

// Writes a file under the name base in dir, which nothing has: it appears
// complete or not at all. kLookAgain when another file took the name first.
int CreateAt(int dir, const std::string& base, std::span<const FsBytes> parts) {
  if (base.empty()) return EISDIR;  // "dir/": what creating it would say
  Temporary t;
  if (NamesStayIn(dir)) {
    // No temporary name here: the file is written under its own, made
    // exclusively, and removed again if it fails (if the directory allows).
    if (!HaveProc() || (t.file.fd = OpenUnnamed(dir, 0666)) < 0) {
      t.name = base;
      t.file.fd = Again([&] {
        return openat(dir, base.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
      });
      if (t.file.fd < 0) {
        t.name.clear();
        return errno == EEXIST ? kLookAgain : errno;
      }
      if (int err = FillTemporary(t, parts)) {
        if (Again([&] { return unlinkat(dir, base.c_str(), 0); }) != 0) {
          Also("the unfinished file " + base + " could not be removed", errno);
        }
        return err;
      }
      SyncDirectory(dir);
      return 0;
    }
  } else if (int err = OpenTemporary(dir, 0666, true, t)) {  // the umask applies
    return err;
  }
  if (int err = FillTemporary(t, parts)) {
    Discard(dir, t);
    return err;
  }
  int err = Stop("link");
  if (err == 0 && t.name.empty()) {
    err = LinkTemporary(t, dir, base.c_str());
  } else if (err == 0 && Again([&] {
                           return renameat2(dir, t.name.c_str(), dir, base.c_str(),
                                            RENAME_NOREPLACE);
                         }) != 0) {
    err = errno;
    if ((err == EINVAL || err == ENOSYS) &&
        Again([&] { return renameat(dir, t.name.c_str(), dir, base.c_str()); }) == 0) {
      err = 0;
    }
  }
  if (err != 0) {
    if (Discard(dir, t)) return err;
    return err == EEXIST ? kLookAgain : err;
  }
  t.name.clear();
  SyncDirectory(dir);
  return 0;
}

int CreateNew(const std::string& name, std::span<const FsBytes> parts) {
  Place place;
  if (int err = OpenPlace(AT_FDCWD, name, place)) return err;
  return CreateAt(place.dir.fd, place.base, parts);
}

// Creates the missing file a symbolic link (or a chain of them) leads to,
// as the kernel would create it, link rules included, but exclusively: a
// file that appears there meanwhile is someone else's, and is replaced, not
// created (kLookAgain).
int CreateThroughLink(const std::string& name, std::span<const FsBytes> parts) {
  Place place;
  if (int err = OpenPlace(AT_FDCWD, name, place)) return err;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link;
    if (fstatat(place.dir.fd, place.base.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      if (int err = Stop("dangling")) return err;
      return CreateAt(place.dir.fd, place.base, parts);
    }
    if (!S_ISLNK(link.st_mode)) return kLookAgain;
    if (StickyLinkRefused(place.dir.fd, link)) return EACCES;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlinkat(place.dir.fd, place.base.c_str(), target.data(), target.size());
    if (n < 0) return errno == EINVAL ? kLookAgain : errno;
    if (n == 0 || n >= PATH_MAX) return ENAMETOOLONG;
    target.resize(static_cast<size_t>(n));
    Place next;
    if (int err = OpenPlace(place.dir.fd, target, next)) return err;
    if (next.base.empty()) return EISDIR;
    close(place.dir.fd);
    place.dir.fd = next.dir.fd;
    next.dir.fd = -1;
    place.base = next.base;
  }
  return ELOOP;
}

// Writes a pipe or a character device straight through, as a plain write
// would: from the first byte to the last, in one pass.
int WriteStraightThrough(const std::string& name, std::span<const FsBytes> parts) {
  Fd fd{Again([&] { return open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); })};
  if (fd.fd < 0) return errno;
  struct stat st;
  if (fstat(fd.fd, &st) != 0) return errno;
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return kNotRegular;  // changed meanwhile
  for (const FsBytes& part : parts) {
    const uint8_t* p = part.data();
    size_t left = part.size();
    while (left > 0) {
      const ssize_t n = write(fd.fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  return 0;
}

// Opens an existing file as a plain overwrite would (the kernel's permission
// checks and link rules), for reading too where the caller may read it.
int OpenExisting(const std::string& name, bool& readable) {
  constexpr int kFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  readable = true;
  int fd = Again([&] { return open(name.c_str(), O_RDWR | kFlags); });
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = Again([&] { return open(name.c_str(), O_WRONLY | kFlags); });
  }
  return fd;
}

int Save(const std::string& name, std::span<const FsBytes> parts) {
  if (name.empty()) return ENOENT;
  // A few rounds, for a name that appears or vanishes while it is looked at,
  // or that another save creates at the same moment.
  int err = ENOENT;
  for (int round = 0; round < 8; ++round) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
      // Looked at before opening: opening a device can have effects of its own.
      if (S_ISDIR(st.st_mode)) return EISDIR;
      if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return WriteStraightThrough(name, parts);
      if (S_ISBLK(st.st_mode)) return kBlockDevice;
      if (!S_ISREG(st.st_mode)) return kNotRegular;
      bool readable = true;
      Fd fd{OpenExisting(name, readable)};
      if (fd.fd < 0 && errno == ENOENT) continue;
      if (fd.fd < 0) return errno;
      err = ReplaceExisting(name, fd.fd, readable, parts);
      if (err != kLookAgain) return err;
      err = EACCES;
      continue;
    }
    if (errno != ENOENT) return errno;
    if (lstat(name.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      err = CreateNew(name, parts);
    } else if (S_ISLNK(st.st_mode)) {
      err = CreateThroughLink(name, parts);
    } else {
      err = kLookAgain;
    }
    if (err != kLookAgain) return err;
    err = EEXIST;
  }
  return err;
}

}  // namespace

bool FsReplaceFile(const std::string& name, std::span<const FsBytes> parts, std::string* reason) {
  SavedSignals saved;
  DeferSignals(saved);
  also.clear();
  const int err = Save(name, parts);
  RestoreSignals(saved);
  if (err != 0 && reason) *reason = Reason(err) + also;
  also.clear();
  return err == 0;
}

// ---- Text and paths -------------------------------------------------------

std::string FsWorkingDirectory() {
  std::vector<char> buffer(256);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  std::string directory = buffer.data();
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// The C locale's rule: the letters A to Z only, whatever the environment says.
std::string FsLowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool FsIsPathSeparator(char c) {
  return c == '/';
}
