// The thin layer between quorvile and the file system: safe replacement of a
// file, the working directory, and the platform's rules for text and paths.
// This header includes no platform header; each platform provides every
// function below in one file of its own:
//   file_posix.cpp  Linux and other POSIX systems
//   file_win32.cpp  Windows, kernel32 (and user32's CharLowerA)
// It holds no window-system code, so the command-line renderer links it
// without the window layer.
#pragma once

#include <cstddef>
#include <span>
#include <string>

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

// ---- Files ----------------------------------------------------------------

// A run of bytes for FsReplaceFile.
struct FsBytes {
  const void* data;
  size_t size;
};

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
