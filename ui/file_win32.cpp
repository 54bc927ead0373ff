// Atomic file replacement on Windows, through kernel32's ANSI functions.
//
// A plain CREATE_ALWAYS write would destroy an existing file whenever the new
// one cannot be written in full (a full disk, say). Instead the data goes to
// a temporary file in the same directory, which is flushed to the disk and
// only then takes the name: ReplaceFileA when a file is there (it keeps that
// file's attributes), MoveFileExA for a new name. Any failure deletes the
// temporary file and leaves the old one as it was.
//
// Limits: a name that is a symbolic link or junction is replaced by a plain
// file; the link's target is not written. Dependencies: kernel32.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ui/ui.h"

namespace {

// The attributes a replaced file keeps. Read-only files are refused, and the
// rest (compression, encryption, sparseness) belong to the data itself.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string SystemMessage(DWORD code) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(code);
  return std::string(text, length);
}

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A name in directory that no file had a moment ago, ending in suffix.
std::string UniqueName(const std::string& directory, const char* suffix) {
  static unsigned counter = 0;
  char part[64];
  std::snprintf(part, sizeof part, ".quorvile-%lx-%x-%llx%s", GetCurrentProcessId(), ++counter,
                static_cast<unsigned long long>(GetTickCount64()), suffix);
  return directory + part;
}

// Creates a new temporary file in directory, exclusively: CREATE_NEW never
// opens a file (or follows a link) that is already there.
DWORD CreateTemporary(const std::string& directory, std::string& path, HANDLE& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = UniqueName(directory, ".tmp");
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

// Writes all of data; returns ERROR_SUCCESS or the error.
DWORD WriteAll(HANDLE file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    p += written;
    size -= written;
  }
  return ERROR_SUCCESS;
}

// Writes every part and makes the file durable; returns ERROR_SUCCESS or the error.
DWORD Fill(HANDLE file, std::span<const UiBytes> parts) {
  for (const UiBytes& part : parts) {
    if (const DWORD error = WriteAll(file, part.data, part.size)) return error;
  }
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// Puts the finished temporary file in place of name.
DWORD Install(const std::string& temporary, const std::string& name, bool exists) {
  if (!exists) {
    return MoveFileExA(temporary.c_str(), name.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? ERROR_SUCCESS
               : GetLastError();
  }
  // Without a backup name, ReplaceFileA may fail after the old file is gone;
  // with one, the old file can always be put back.
  const std::string backup = UniqueName(DirectoryOf(name), ".old");
  if (ReplaceFileA(name.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    DeleteFileA(backup.c_str());
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // The old file was moved to the backup name, the new one not into place.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    MoveFileExA(backup.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  return error;
}

}  // namespace

bool UiReplaceFile(const std::string& name, std::span<const UiBytes> parts, std::string* reason) {
  auto fail = [reason](DWORD error) {
    if (reason) *reason = SystemMessage(error);
    return false;
  };
  if (name.empty()) return fail(ERROR_INVALID_NAME);
  const DWORD attributes = GetFileAttributesA(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return fail(error);
  } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    // What writing over a directory or a read-only file reports: a rename
    // could replace the read-only file, but the user protected it.
    return fail(ERROR_ACCESS_DENIED);
  }

  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (const DWORD error = CreateTemporary(DirectoryOf(name), temporary, file)) return fail(error);
  DWORD error = Fill(file, parts);
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  // ReplaceFileA merges the old file's attributes into the new one on
  // Windows; Wine's only renames. Giving them to the temporary file first
  // keeps them on both.
  if (error == ERROR_SUCCESS && exists && (attributes & kCarriedAttributes) &&
      !SetFileAttributesA(temporary.c_str(), attributes & kCarriedAttributes)) {
    error = GetLastError();
  }
  if (error == ERROR_SUCCESS) error = Install(temporary, name, exists);
  if (error != ERROR_SUCCESS) {
    DeleteFileA(temporary.c_str());
    return fail(error);
  }
  return true;
}
