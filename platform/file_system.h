// The thin layer between quorvile and the file system: safe replacement of a
// file, the working directory, and the platform's rules for text and paths.
// This header includes no platform header; each platform provides every
// function below in one file of its own:
//   posix/file_system.cpp  Linux and other POSIX systems
//   win32/file_system.cpp  Windows, kernel32 (and user32's CharLowerA)
// It holds no window-system code, so the command-line renderer links it
// without the window layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Text and paths -------------------------------------------------------

// The process's working directory with a trailing separator added unless it
// has one, or "" when it cannot be read, or not written exactly in the
// platform's single-byte text (a folder name outside a legacy Windows code
// page).
std::string FsWorkingDirectory();

// A lower-cased copy of single-byte text, by the platform's rules.
std::string FsLowerCase(std::string text);

// True for the characters that separate directories in a path.
bool FsIsPathSeparator(char c);

// The characters of path up to and including its last separator (its
// directory, as the next save starts there), or "" when it has none.
inline std::string FsDirectoryPart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (FsIsPathSeparator(path[i - 1])) return path.substr(0, i);
  }
  return "";
}

// ---- Files ----------------------------------------------------------------

// A run of bytes for FsReplaceFile.
using FsBytes = std::span<const uint8_t>;

// The bytes of text, as a run for FsReplaceFile.
inline FsBytes FsTextBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Replaces the file name with the parts written one after another, keeping
// what a plain overwrite keeps: the system checks the caller's permissions and
// applies its own rules for links, and an existing file keeps its owner,
// group, attributes and hard links. The old file is never lost: the new one is
// made complete on disk beside it and then takes its place, or, where that
// could not keep those (another user's file, a second hard link, a directory
// the caller may not write), it is written in place with the old bytes put
// back if a write fails. A termination signal waits for the end of the save.
// On failure nothing is left behind, any old file is unchanged, reason (if
// given) receives the system's explanation, and the result is false.
bool FsReplaceFile(const std::string& name, std::span<const FsBytes> parts, std::string* reason);

// For the tests only: when set, a save calls it at each of its named stop
// points ("opened", "link", "dangling", "rename", "unnamed", "synced",
// "put back" on POSIX; "link", "synced", "put back" on Windows); a result
// other than 0 is the error code (errno, or a Win32 error on Windows) that
// the step there then fails with, as if the system had returned it.
extern int (*fsTestStop)(const char* point);
