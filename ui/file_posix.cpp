// Atomic file replacement on POSIX systems (Linux).
// Limits: the owner and group of a replaced file are not carried over, only
// its mode. Dependencies: POSIX (open, mkstemp, fsync, rename).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ui/ui.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links from path to the file that writing through the name
// would reach (which need not exist yet). Returns 0 or an errno value.
int ResolveLinks(std::string path, std::string& target) {
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = path;
      return 0;
    }
    if (hops == 40) return ELOOP;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : DirectoryOf(path) + link;
  }
}

// The mode the finished file gets: an existing file keeps its own; a new one
// gets what creating it directly would have given, 0666 less the umask.
int ModeFor(const std::string& target, mode_t& mode) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;  // never rename over a device or a pipe
    mode = st.st_mode & 07777;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const mode_t mask = umask(0);
  umask(mask);
  mode = 0666 & ~mask;
  return 0;
}

int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes the temporary file completely and durably; returns 0 or an errno value.
int FillTemporary(int fd, std::span<const UiBytes> parts, mode_t mode) {
  for (const UiBytes& part : parts) {
    if (int err = WriteAll(fd, part.data, part.size)) return err;
  }
  if (fchmod(fd, mode) != 0) return errno;
  if (fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

bool UiReplaceFile(const std::string& name, std::span<const UiBytes> parts, std::string* reason) {
  auto fail = [reason](int err) {
    if (reason) *reason = std::strerror(err);
    return false;
  };
  if (name.empty()) return fail(ENOENT);
  std::string target;
  if (int err = ResolveLinks(name, target)) return fail(err);
  mode_t mode = 0;
  if (int err = ModeFor(target, mode)) return fail(err);

  // mkstemp creates exclusively (O_EXCL), so it never follows a planted link.
  const std::string dir = DirectoryOf(target);
  std::string temporary = dir + ".quorvile-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(errno);
  int err = FillTemporary(fd, parts, mode);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temporary.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temporary.c_str());
    return fail(err);
  }
  // Make the rename itself durable; the file is already in place either way.
  const int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}
