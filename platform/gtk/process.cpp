// The desktop program's process on Linux: what it sets right before GTK
// starts and undoes when it ends, apart from the window code.
//
// PLATFORM: Linux and other Unix desktops, with GLib and Xlib.
// LIMITATIONS: the stand-in directory is removed at shutdown, on the loss of
//   the X server and on SIGTERM, SIGINT and SIGHUP; a SIGKILL leaves it in
//   the temporary directory.
// CONFIGURATION: reads XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME, and
//   sets them for this process where their directories are missing.
// DEPENDENCIES: GLib (glib-unix), Xlib, POSIX (fcntl, nftw).
#include "platform/gtk/process.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <ftw.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Standard input, output or error closed at start: each is opened on
// /dev/null, or the X connection and GLib's descriptors would take their
// numbers and a stray write to stderr would land in the X stream.
void OpenMissingStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR | O_CLOEXEC);  // the lowest free number: fd
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    } else if (opened == fd) {
      fcntl(fd, F_SETFD, 0);  // inherited like the descriptor it stands for
    }
  }
}

// A private temporary directory standing in for the user's directories
// that do not exist, or "" when none is needed. Removed at shutdown.
std::string standInDirectory;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveStandInDirectory() {
  if (standInDirectory.empty()) return;
  nftw(standInDirectory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  standInDirectory.clear();
}

// GTK's save dialog creates the user's data and config directories when they
// are missing (with HOME itself), and complains on stderr when it cannot.
// Before GLib first reads them: each of the user's data, config and cache
// directories that does not exist is, for this process, a subdirectory of a
// private temporary directory. Nothing of the user's is hidden by that, as
// the directory is not there.
void StandInForMissingUserDirectories() {
  struct Directory {
    const char* variable;  // as GLib reads it
    const char* underHome;
  };
  constexpr Directory kDirectories[] = {{"XDG_DATA_HOME", ".local/share"},
                                        {"XDG_CONFIG_HOME", ".config"},
                                        {"XDG_CACHE_HOME", ".cache"}};
  for (const Directory& directory : kDirectories) {
    const char* set = g_getenv(directory.variable);
    const std::string path = set && g_path_is_absolute(set)
                                 ? std::string(set)
                                 : std::string(g_get_home_dir()) + "/" + directory.underHome;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) continue;
    if (standInDirectory.empty()) {
      char* made = g_dir_make_tmp("quorvile-XXXXXX", nullptr);
      if (!made) return;  // then GTK does as it does
      standInDirectory = made;
      g_free(made);
    }
    g_setenv(directory.variable, (standInDirectory + "/" + directory.underHome).c_str(), TRUE);
  }
}

// The X server went away: nothing can be shown or saved any more, and the
// program ends as on every other path, with exit code 0 (GDK's own handler
// exits with 1). Xlib must not return from here.
int OnDisplayLost(Display*) {
  RemoveStandInDirectory();
  _exit(0);
}

// SIGTERM, SIGINT or SIGHUP while a stand-in directory exists: it is removed
// before the program ends, as a signal's default action would end it, at once
// (with exit code 0, as every exit). Run from the main loop, never inside a
// write.
gboolean OnEndingSignal(gpointer) {
  RemoveStandInDirectory();
  _exit(0);
}

}  // namespace

void PrepareProcess() {
  OpenMissingStandardFiles();
  StandInForMissingUserDirectories();
}

void GuardProcess(bool x11) {
  if (x11) XSetIOErrorHandler(OnDisplayLost);
  if (!standInDirectory.empty()) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnEndingSignal, nullptr);
  }
}

void CleanUpProcess() {
  RemoveStandInDirectory();
}
