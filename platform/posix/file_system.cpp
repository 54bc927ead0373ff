// quorvile's file system layer for POSIX systems: safe file replacement, the
// working directory and the path rules.
//
// PLATFORM: Linux (other POSIX systems lack O_TMPFILE and renameat2).
//   A save keeps every promise of a plain open(O_WRONLY|O_CREAT|O_TRUNC) and
//   write: the kernel checks the caller's permissions and applies its own
//   rules for symbolic links, and the file keeps its owner, group, mode,
//   extended attributes and hard links. On top of that the old file is never
//   lost and no temporary file is left behind. The name is opened through the
//   kernel first, as that plain write would open it; then
//   - a new name gets an unnamed file (O_TMPFILE) in its directory, which
//     takes the name only once it is complete and on the disk;
//   - an existing file with one link, where a replacement can be given the
//     same owner, group, mode, attributes and flags, is replaced by such an
//     unnamed file, named for an instant and renamed over it;
//   - any other existing file (a second hard link, another user's file, a
//     directory the caller may not write) is written in place, with its old
//     bytes kept in memory and put back, size included, if any write fails.
//   Termination signals that arrive meanwhile (SIGINT, SIGTERM, SIGHUP,
//   SIGQUIT) take effect once the save is over, and a file-size limit makes
//   the write fail instead of killing the process. The process's umask is
//   never changed (the kernel applies it when a file is created), and every
//   descriptor opened here is close-on-exec. Paths separate with "/";
//   lower-casing covers A to Z only, the C locale's rule.
// LIMITATIONS: a file written in place must be readable and at most 64 MiB,
//   and a SIGKILL while writing in place leaves it partly written, as it
//   would a plain overwrite. A SIGKILL in the instant between naming the
//   unnamed file and the rename leaves the complete new file under its
//   temporary name (".quorvile-" and eight letters or digits) beside the old
//   one. Set-user-ID and set-group-ID bits are cleared: a picture is never a
//   program. File systems without O_TMPFILE get a named temporary file, and
//   without /proc the file is written in place when it is reached through a
//   symbolic link.
// CONFIGURATION: reads fs.protected_regular (/proc/sys/fs) to refuse what a
//   plain overwrite would refuse in a sticky directory.
// DEPENDENCIES: POSIX and Linux (O_TMPFILE, /proc/self/fd, fallocate,
//   renameat2, extended attributes, inode flags).
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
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

namespace {

// Causes of failure of our own, beside the errno values (all positive).
constexpr int kNotRegular = -1;  // a pipe, terminal, socket or device
constexpr int kUnreadable = -2;  // must be written in place, but cannot be read back
constexpr int kTooLarge = -3;    // must be written in place, but is too large to keep

// Files written in place are kept in memory meanwhile, up to this size.
constexpr off_t kKeepLimit = off_t{64} << 20;

std::string Reason(int err) {
  switch (err) {
    case kNotRegular:
      return "not a regular file";
    case kUnreadable:
      return "the file cannot be read, so it cannot be kept safe while it is rewritten";
    case kTooLarge:
      return "the file is over 64 MiB, too large to keep safe while it is rewritten";
    default:
      return std::strerror(err);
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
  struct sigaction oldFileSize;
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
  // A write past the file-size limit then fails with EFBIG, and the save
  // reports it, instead of SIGXFSZ ending the process with a half-made file.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved.oldFileSize);
}

// Puts the old actions back, then sends the process what arrived meanwhile.
void RestoreSignals(const SavedSignals& saved) {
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

int OpenPlace(const std::string& path, Place& place) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  place.base = slash == std::string::npos ? path : path.substr(slash + 1);
  place.dir.fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return place.dir.fd < 0 ? errno : 0;
}

// Finds the directory entry of the open file fd, the kernel's choice: the
// name itself unless it is a symbolic link, else where /proc says the file
// lies. False when the entry cannot be found or is no longer that file.
bool FindPlace(const std::string& name, int fd, const struct stat& st, Place& place) {
  std::string path = name;
  struct stat entry;
  if (lstat(name.c_str(), &entry) != 0 || !SameFile(entry, st)) {
    std::string resolved(PATH_MAX, '\0');
    const ssize_t n = readlink(ProcPath(fd).c_str(), resolved.data(), resolved.size());
    if (n <= 0 || n >= PATH_MAX || resolved[0] != '/') return false;
    resolved.resize(static_cast<size_t>(n));
    path = resolved;
  }
  if (OpenPlace(path, place) != 0 || place.base.empty()) return false;
  return fstatat(place.dir.fd, place.base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(entry, st);
}

// A number from a /proc/sys file, 0 when it cannot be read. Every descriptor
// this file opens is close-on-exec: the desktop program's other threads may
// start a program at any moment.
int ReadSetting(const char* path) {
  Fd f{open(path, O_RDONLY | O_CLOEXEC)};
  char text[32] = {};
  if (f.fd < 0 || read(f.fd, text, sizeof text - 1) <= 0) return 0;
  return std::atoi(text);
}

// The kernel's fs.protected_regular rule, which a plain overwrite meets
// because it opens with O_CREAT: in a sticky directory that others may write,
// nobody opens an existing file that neither they nor the directory's owner
// own. Opening without O_CREAT skips the rule, so it is applied here.
bool StickyDirectoryRefuses(int dir, const struct stat& st) {
  struct stat d;
  if (fstat(dir, &d) != 0 || !(d.st_mode & S_ISVTX) || d.st_uid == st.st_uid ||
      st.st_uid == geteuid()) {
    return false;
  }
  const int level = ReadSetting("/proc/sys/fs/protected_regular");
  return level > 0 && ((d.st_mode & S_IWOTH) || (level >= 2 && (d.st_mode & S_IWGRP)));
}

// ---- The replacement file -------------------------------------------------

// A file being written in a directory: unnamed (O_TMPFILE) while name is
// empty, else a temporary file of that name.
struct Temporary {
  Fd file;
  std::string name;
};

int OpenTemporary(int dir, mode_t mode, Temporary& t) {
  if (HaveProc()) {  // the unnamed file gets its name through /proc/self/fd
    t.file.fd = openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (t.file.fd >= 0) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    t.name = TemporaryName();
    t.file.fd =
        openat(dir, t.name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
    if (t.file.fd >= 0) return 0;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  t.name.clear();
  return err;
}

// Removes a named temporary file; an unnamed one vanishes when closed.
void Discard(int dir, Temporary& t) {
  if (!t.name.empty()) unlinkat(dir, t.name.c_str(), 0);
  t.name.clear();
}

// Gives an unnamed temporary file a name in dir; fails if the name is taken.
int LinkTemporary(const Temporary& t, int dir, const char* name) {
  return linkat(AT_FDCWD, ProcPath(t.file.fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

int FillTemporary(const Temporary& t, std::span<const FsBytes> parts) {
  off_t written = 0;
  if (int err = WriteParts(t.file.fd, parts, written)) return err;
  return fsync(t.file.fd) == 0 ? 0 : errno;
}

// Makes the directory's new entries durable; the files are in place either way.
void SyncDirectory(int dir) {
  Fd d{openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) fsync(d.fd);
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
  if (ioctl(from, FS_IOC_GETFLAGS, &old) != 0) return 0;  // no flags on this file system
  if (ioctl(to, FS_IOC_GETFLAGS, &now) != 0) now = 0;
  if (((old ^ now) & kKeptFlags) == 0) return 0;
  int wanted = (now & ~kKeptFlags) | (old & kKeptFlags);
  return ioctl(to, FS_IOC_SETFLAGS, &wanted) == 0 ? 0 : errno;
}

// Gives the replacement the old file's owner, group, attributes, flags and
// mode; returns the errno of the first of these the caller may not set.
int CopyIdentity(int to, int from, const struct stat& st) {
  struct stat now;
  if (fstat(to, &now) != 0) return errno;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
      fchown(to, now.st_uid != st.st_uid ? st.st_uid : static_cast<uid_t>(-1),
             now.st_gid != st.st_gid ? st.st_gid : static_cast<gid_t>(-1)) != 0) {
    return errno;
  }
  if (int err = CopyAttributes(to, from)) return err;
  if (int err = CopyFlags(to, from)) return err;
  // After the ACL, which the mode's group bits then agree with.
  return fchmod(to, st.st_mode & 07777 & ~(S_ISUID | S_ISGID)) == 0 ? 0 : errno;
}

// ---- The three ways to write ----------------------------------------------

enum class Outcome { kDone, kNotHere, kFailed };

// Replaces the open file fd (status st, at place) by a new file renamed over
// it. kNotHere when the replacement could not be given what the old file has
// or could not take its place, and nothing was changed: write in place then.
Outcome ReplaceByRename(const Place& place, int fd, const struct stat& st,
                        std::span<const FsBytes> parts, int& err) {
  const int dir = place.dir.fd;
  Temporary t;
  if ((err = OpenTemporary(dir, 0600, t)) != 0) return Outcome::kNotHere;
  if ((err = CopyIdentity(t.file.fd, fd, st)) != 0) {
    Discard(dir, t);
    return Outcome::kNotHere;
  }
  if ((err = FillTemporary(t, parts)) != 0) {
    Discard(dir, t);
    return Outcome::kFailed;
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
  if (renameat(dir, t.name.c_str(), dir, place.base.c_str()) != 0) {
    err = errno;
    Discard(dir, t);
    // A sticky directory lets only the owner of a file rename over it.
    return err == EPERM || err == EACCES ? Outcome::kNotHere : Outcome::kFailed;
  }
  t.name.clear();
  SyncDirectory(dir);
  return Outcome::kDone;
}

// Puts the old bytes back over what was written: all of them if the file was
// cut short, else as far as the new bytes reached.
void PutBack(int fd, const std::string& old, off_t written, bool cut) {
  const off_t size = static_cast<off_t>(old.size());
  off_t ignored = 0;
  WriteAt(fd, old.data(), static_cast<size_t>(cut || written > size ? size : written), 0, ignored);
  struct stat now;
  if (fstat(fd, &now) == 0 && now.st_size != size) {
    // As far as it goes: the save has failed already and says so.
    [[maybe_unused]] const int truncated = ftruncate(fd, size);
  }
  fsync(fd);
}

// Writes the parts over the open file fd itself, so that its inode, with its
// owner, links and attributes, stays. On failure the old bytes go back.
int WriteInPlace(int fd, bool readable, const struct stat& st, std::span<const FsBytes> parts) {
  if (!readable) return kUnreadable;
  if (st.st_size > kKeepLimit) return kTooLarge;
  std::string old;
  if (int err = ReadAll(fd, kKeepLimit, old)) return err;
  const off_t size = static_cast<off_t>(TotalSize(parts));
  // Reserving the space first makes a full disk fail before any byte changes;
  // where the file system cannot reserve, a failed write is undone instead.
  if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS && errno != EINVAL) {
    return errno;
  }
  off_t written = 0;
  bool cut = false;
  int err = WriteParts(fd, parts, written);
  if (err == 0 && size < static_cast<off_t>(old.size())) {
    cut = true;
    if (ftruncate(fd, size) != 0) err = errno;
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err != 0) {
    PutBack(fd, old, written, cut);
    return err;
  }
  if (st.st_mode & (S_ISUID | S_ISGID)) fchmod(fd, st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
  return 0;
}

// Writes the parts over the existing regular file open as fd. created: the
// file was made empty just now (through a link to nothing) and goes on failure.
int ReplaceExisting(const std::string& name, int fd, bool readable, bool created,
                    std::span<const FsBytes> parts) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  Place place;
  const bool placed = FindPlace(name, fd, st, place);
  if (placed && !created && StickyDirectoryRefuses(place.dir.fd, st)) return EACCES;
  int err = 0;
  Outcome outcome = Outcome::kNotHere;
  // The rename keeps what a plain overwrite keeps only for a file of one link.
  if (placed && st.st_nlink == 1) outcome = ReplaceByRename(place, fd, st, parts, err);
  if (outcome == Outcome::kNotHere) err = WriteInPlace(fd, readable, st, parts);
  if (err != 0 && created && placed) {
    struct stat entry;
    if (fstatat(place.dir.fd, place.base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(entry, st)) {
      unlinkat(place.dir.fd, place.base.c_str(), 0);
    }
  }
  return err;
}

// Writes a file under a name that nothing has: it appears complete or not at all.
int CreateNew(const std::string& name, std::span<const FsBytes> parts) {
  Place place;
  if (int err = OpenPlace(name, place)) return err;
  if (place.base.empty()) return EISDIR;  // "dir/": what creating it would say
  const int dir = place.dir.fd;
  Temporary t;
  if (int err = OpenTemporary(dir, 0666, t)) return err;  // the umask applies
  if (int err = FillTemporary(t, parts)) {
    Discard(dir, t);
    return err;
  }
  int err = 0;
  if (t.name.empty()) {
    err = LinkTemporary(t, dir, place.base.c_str());
  } else if (renameat2(dir, t.name.c_str(), dir, place.base.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    if ((err == EINVAL || err == ENOSYS) &&
        renameat(dir, t.name.c_str(), dir, place.base.c_str()) == 0) {
      err = 0;
    }
    if (err != 0) Discard(dir, t);
  }
  if (err == 0) SyncDirectory(dir);
  return err;
}

// Opens an existing file as a plain overwrite would (the kernel's permission
// checks and link rules), for reading too where the caller may read it.
int OpenExisting(const std::string& name, bool& readable) {
  constexpr int kFlags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  readable = true;
  int fd = open(name.c_str(), O_RDWR | kFlags);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = open(name.c_str(), O_WRONLY | kFlags);
  }
  return fd;
}

int Save(const std::string& name, std::span<const FsBytes> parts) {
  if (name.empty()) return ENOENT;
  // A few rounds, for a name that appears or vanishes while it is looked at.
  for (int round = 0; round < 3; ++round) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
      // Looked at before opening: opening a device can have effects of its own.
      if (S_ISDIR(st.st_mode)) return EISDIR;
      if (!S_ISREG(st.st_mode)) return kNotRegular;
      bool readable = true;
      Fd fd{OpenExisting(name, readable)};
      if (fd.fd < 0 && errno == ENOENT) continue;
      if (fd.fd < 0) return errno;
      return ReplaceExisting(name, fd.fd, readable, false, parts);
    }
    if (errno != ENOENT) return errno;
    if (lstat(name.c_str(), &st) != 0) return errno == ENOENT ? CreateNew(name, parts) : errno;
    if (!S_ISLNK(st.st_mode)) continue;
    // A symbolic link to nothing: the kernel creates its target, by its rules.
    Fd fd{open(name.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666)};
    if (fd.fd < 0) return errno;
    if (fstat(fd.fd, &st) != 0) return errno;
    return ReplaceExisting(name, fd.fd, true, S_ISREG(st.st_mode) && st.st_size == 0, parts);
  }
  return ENOENT;
}

}  // namespace

bool FsReplaceFile(const std::string& name, std::span<const FsBytes> parts, std::string* reason) {
  SavedSignals saved;
  DeferSignals(saved);
  const int err = Save(name, parts);
  RestoreSignals(saved);
  if (err != 0 && reason) *reason = Reason(err);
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
