// quorvile's file system layer for Windows: safe file replacement, the
// working directory and the path rules, through kernel32's ANSI functions.
//
// PLATFORM: Windows, 64-bit; built with mingw-w64 and tested under Wine.
//   A plain CREATE_ALWAYS write would destroy an existing file whenever the
//   new one cannot be written in full (a full disk, say). So an existing file
//   is first opened as that plain write opens it (for reading and writing,
//   shared for reading), which fails as the plain write would: a read-only
//   file, no write access, another program holding it open without sharing
//   writes. Then the data goes to a temporary file in the same directory,
//   which is flushed to the disk and only then takes the name: ReplaceFileA
//   over an existing file (it keeps that file's attributes), MoveFileExA for
//   a new name. A file with a second hard link, or one that cannot be renamed
//   (a directory the user may not write, a program holding it open with write
//   sharing but not delete sharing), is written in place instead, its old
//   bytes kept in memory and put back if a write fails (the space for what
//   grows is allocated first, so that a full disk fails before any byte
//   changes); a put-back that fails too says so in the reason. Any failure
//   deletes the temporary file and leaves the old one as it was; a
//   temporary file the system will not delete is named in the reason.
//   Another save that makes the same new name first makes this one a
//   replacement of that file. A character device or a pipe (NUL, CON, a
//   named pipe) is written straight through, as a plain write would. The temporary name
//   is no longer than the file's own, so any full name that CreateFile takes
//   fits it too. Ctrl+C, Ctrl+Break and closing the console wait until the
//   save is over. Paths separate with "\" or "/"; lower-casing is
//   CharLowerA's, by the ANSI code page. Text from the wide functions (the
//   working directory) is taken only when the ANSI code page can hold it
//   exactly (UTF-8 always can): a lossy copy would name another folder.
// LIMITATIONS: a name that is a symbolic link or junction is replaced by a
//   plain file; the link's target is not written. A file written in place is
//   at most 64 MiB. On ReFS (copy-on-write, block cloning) the in-place
//   rewrite of a hard-linked file needs new clusters for what it overwrites,
//   which the allocation above does not reserve. A process ended by TerminateProcess during a save
//   can leave its temporary file ("~" and hex digits) behind.
// CONFIGURATION: none read.
// DEPENDENCIES: kernel32; user32 for CharLowerA alone.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/win32/text.h"

int (*fsTestStop)(const char* point) = nullptr;

namespace {

// Causes of failure of our own, as application error codes (bit 29 set).
constexpr DWORD kTooLarge = 0x20000001;  // must be written in place, but is too large to keep

// Files written in place are kept in memory meanwhile, up to this size.
constexpr LONGLONG kKeepLimit = LONGLONG{64} << 20;

// The attributes a replaced file keeps. Read-only files are refused, and the
// rest (compression, encryption, sparseness) belong to the data itself.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What else went wrong during the save (a put-back, a clean-up), said after
// its reason.
thread_local std::string also;

std::string SystemMessage(DWORD code);

void Also(const std::string& what, DWORD code) {
  also += "; " + what + ": " + SystemMessage(code);
}

// The tests' stop point: ERROR_SUCCESS to go on, else the error the step
// fails with.
DWORD Stop(const char* point) {
  return fsTestStop ? static_cast<DWORD>(fsTestStop(point)) : ERROR_SUCCESS;
}

std::string SystemMessage(DWORD code) {
  if (code == kTooLarge) {
    return "the file is over 64 MiB, too large to keep safe while it is rewritten";
  }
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

// ---- Console events that wait for the end of the save ---------------------

HANDLE saveOver = nullptr;  // a manual-reset event, made once, set between saves

// The system runs console handlers in a thread of their own: this one waits
// until the save is over, then passes the event on to the next handler (by
// default the one that ends the process).
BOOL WINAPI WaitForTheSave(DWORD) {
  WaitForSingleObject(saveOver, INFINITE);
  return FALSE;
}

bool DeferConsoleEvents() {
  if (!saveOver) saveOver = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  return saveOver && ResetEvent(saveOver) && SetConsoleCtrlHandler(WaitForTheSave, TRUE);
}

void RestoreConsoleEvents(bool deferred) {
  if (!deferred) return;
  SetEvent(saveOver);  // first, so that a waiting handler can finish
  SetConsoleCtrlHandler(WaitForTheSave, FALSE);
}

// ---- Names and writing ----------------------------------------------------

size_t FilePartLength(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path.size() : path.size() - cut - 1;
}

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A name in directory that no file had a moment ago: "~" and hex digits, as
// long as the name it stands in for (at least 5 and at most 16 characters),
// so that a full name close to MAX_PATH still has room for it.
std::string UniqueName(const std::string& directory, size_t length) {
  static uint64_t counter = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // splitmix64 over the process, the moment and the count, so that processes
  // started together still try different names.
  uint64_t bits = (uint64_t{GetCurrentProcessId()} << 32 ^ ++counter) +
                  static_cast<uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u;
  bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ bits >> 27) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  std::string name = "~";
  while (name.size() < std::clamp<size_t>(length, 5, 16)) {
    name += "0123456789abcdef"[bits & 15];
    bits >>= 4;
  }
  return directory + name;
}

// Creates a new file in directory under a unique name, exclusively:
// CREATE_NEW never opens a file (or follows a link) that is already there.
DWORD CreateUnique(const std::string& directory, size_t length, std::string& path, HANDLE& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = UniqueName(directory, length);
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE) return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

// Writes all of data at the file pointer; written grows by what was written.
DWORD WriteAll(HANDLE file, const void* data, size_t size, uint64_t& written) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, p, chunk, &done, nullptr)) return GetLastError();
    if (done == 0) return ERROR_WRITE_FAULT;
    p += done;
    size -= done;
    written += done;
  }
  return ERROR_SUCCESS;
}

DWORD WriteParts(HANDLE file, std::span<const FsBytes> parts, uint64_t& written) {
  for (const FsBytes& part : parts) {
    if (const DWORD error = WriteAll(file, part.data(), part.size(), written)) return error;
  }
  return ERROR_SUCCESS;
}

DWORD Seek(HANDLE file, uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? ERROR_SUCCESS : GetLastError();
}

// Writes every part and makes the file durable; returns ERROR_SUCCESS or the error.
DWORD Fill(HANDLE file, std::span<const FsBytes> parts) {
  uint64_t written = 0;
  if (const DWORD error = WriteParts(file, parts, written)) return error;
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

// ---- Writing in place -----------------------------------------------------

// Opens an existing file as the plain overwrite does (for reading and
// writing, shared for reading), without truncating it.
HANDLE OpenExisting(const std::string& name) {
  return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD ReadAll(HANDLE file, std::string& data) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return GetLastError();
  if (size.QuadPart > kKeepLimit) return kTooLarge;
  if (const DWORD error = Seek(file, 0)) return error;
  data.assign(static_cast<size_t>(size.QuadPart), '\0');
  size_t at = 0;
  while (at < data.size()) {
    DWORD done = 0;
    if (!ReadFile(file, data.data() + at, static_cast<DWORD>(data.size() - at), &done, nullptr)) {
      return GetLastError();
    }
    if (done == 0) break;  // shorter than it was a moment ago
    at += done;
  }
  data.resize(at);
  return ERROR_SUCCESS;
}

DWORD SetSize(HANDLE file, uint64_t size) {
  if (const DWORD error = Seek(file, size)) return error;
  return SetEndOfFile(file) ? ERROR_SUCCESS : GetLastError();
}

// Writes the parts over the open file itself, so that every link to it and
// its attributes stay. On failure the old bytes go back: all of them if the
// file was cut short, else as far as the new bytes reached.
DWORD WriteInPlace(HANDLE file, std::span<const FsBytes> parts) {
  std::string old;
  if (const DWORD error = ReadAll(file, old)) return error;
  uint64_t size = 0;
  for (const FsBytes& part : parts) size += part.size();
  // Space for what grows is allocated before any byte changes, so that a
  // full disk fails here (where the file system can: FAT and NTFS can; the
  // clusters already there are overwritten where they lie).
  if (size > old.size()) {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation)) {
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return error;
    }
  }
  uint64_t written = 0;
  bool cut = false;
  DWORD error = Seek(file, 0);
  if (error == ERROR_SUCCESS) error = WriteParts(file, parts, written);
  if (error == ERROR_SUCCESS && size < old.size()) {
    cut = true;
    error = SetSize(file, size);
  }
  if (error == ERROR_SUCCESS) error = Stop("synced");
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (error != ERROR_SUCCESS) {
    uint64_t ignored = 0;
    DWORD failed = Stop("put back");
    if (failed == ERROR_SUCCESS) failed = Seek(file, 0);
    if (failed == ERROR_SUCCESS) {
      failed = WriteAll(file, old.data(),
                        cut ? old.size() : std::min<uint64_t>(written, old.size()), ignored);
    }
    if (failed == ERROR_SUCCESS) failed = SetSize(file, old.size());
    if (failed == ERROR_SUCCESS && !FlushFileBuffers(file)) failed = GetLastError();
    if (failed != ERROR_SUCCESS) Also("the old bytes could not be put back", failed);
  }
  return error;
}

DWORD WriteInPlace(const std::string& name, std::span<const FsBytes> parts) {
  HANDLE file = OpenExisting(name);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = WriteInPlace(file, parts);
  CloseHandle(file);
  return error;
}

// ---- Writing beside it and renaming ---------------------------------------

// Puts the finished temporary file in place of name.
DWORD Install(const std::string& temporary, const std::string& name, bool exists) {
  if (!exists) {
    // No MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile stays.
    return MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                : GetLastError();
  }
  // Without a backup name, ReplaceFileA may fail after the old file is gone;
  // with one, the old file can always be put back. The backup name is made
  // first, so that it is certainly no one else's file.
  std::string backup;
  HANDLE made = INVALID_HANDLE_VALUE;
  if (const DWORD error = CreateUnique(DirectoryOf(name), FilePartLength(name), backup, made)) {
    return error;
  }
  CloseHandle(made);
  if (ReplaceFileA(name.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    // The new file is in place; the old one lingers under the backup name
    // only if the system will not let it go.
    DeleteFileA(backup.c_str());
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  // Where the old file has lost its name, it is under the backup name: it
  // goes back, and the backup name goes only while it is the empty one.
  if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !MoveFileExA(backup.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return error;
  }
  if (!DeleteFileA(backup.c_str()))
    Also("the file " + backup + " could not be removed", GetLastError());
  return error;
}

// Errors after which the old file is as it was and can still be written in place.
bool RenameRefused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Writes a pipe or a character device (NUL, CON, a named pipe) straight
// through, as a plain write would.
DWORD WriteStraightThrough(HANDLE file, std::span<const FsBytes> parts) {
  uint64_t written = 0;
  return WriteParts(file, parts, written);
}

DWORD SaveOnce(const std::string& name, std::span<const FsBytes> parts);

DWORD Save(const std::string& name, std::span<const FsBytes> parts) {
  if (name.empty()) return ERROR_INVALID_NAME;
  // Another save that makes the same new name first makes this one a
  // replacement of that file.
  DWORD error = ERROR_SUCCESS;
  for (int round = 0; round < 8; ++round) {
    error = SaveOnce(name, parts);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  return error;
}

DWORD SaveOnce(const std::string& name, std::span<const FsBytes> parts) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return error;
  } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    // What writing over a directory or a read-only file reports: a rename
    // could replace the read-only file, but the user protected it.
    return ERROR_ACCESS_DENIED;
  } else {
    // Refused here exactly when the plain overwrite would be refused.
    HANDLE old = OpenExisting(name);
    if (old == INVALID_HANDLE_VALUE) return GetLastError();
    if (GetFileType(old) != FILE_TYPE_DISK) {
      const DWORD error = WriteStraightThrough(old, parts);
      CloseHandle(old);
      return error;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool linked = GetFileInformationByHandle(old, &info) && info.nNumberOfLinks > 1;
    // A rename would split the links: the other names would keep the old picture.
    const DWORD error = linked ? WriteInPlace(old, parts) : ERROR_SUCCESS;
    CloseHandle(old);
    if (linked) return error;
  }

  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  if (const DWORD error = CreateUnique(DirectoryOf(name), FilePartLength(name), temporary, file)) {
    return exists && error == ERROR_ACCESS_DENIED ? WriteInPlace(name, parts) : error;
  }
  DWORD error = Fill(file, parts);
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  // ReplaceFileA merges the old file's attributes into the new one on
  // Windows; Wine's only renames. Giving them to the temporary file first
  // keeps them on both.
  if (error == ERROR_SUCCESS && exists && (attributes & kCarriedAttributes) &&
      !SetFileAttributesA(temporary.c_str(), attributes & kCarriedAttributes)) {
    error = GetLastError();
  }
  if (error == ERROR_SUCCESS && !exists) error = Stop("link");
  if (error == ERROR_SUCCESS) error = Install(temporary, name, exists);
  if (error != ERROR_SUCCESS) {
    SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(temporary.c_str())) {
      Also("the temporary file " + temporary + " could not be removed", GetLastError());
      return error;
    }
    if (exists && RenameRefused(error) &&
        GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return WriteInPlace(name, parts);
    }
  }
  return error;
}

}  // namespace

bool FsReplaceFile(const std::string& name, std::span<const FsBytes> parts, std::string* reason) {
  const bool deferred = DeferConsoleEvents();
  also.clear();
  const DWORD error = Save(name, parts);
  RestoreConsoleEvents(deferred);
  if (error != ERROR_SUCCESS && reason) *reason = SystemMessage(error) + also;
  also.clear();
  return error == ERROR_SUCCESS;
}

// ---- Text and paths -------------------------------------------------------

std::string FsWorkingDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring wide(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, wide.data());
  if (length == 0 || length >= size) return "";
  wide.resize(length);
  // GetCurrentDirectoryA would put "?" or a look-alike for what the code
  // page lacks, and the suggestion would point at another folder.
  std::string directory;
  if (!NarrowText(wide, kActiveCodePage, directory)) return "";
  // A drive root such as C:\ already ends in its one backslash.
  if (directory.back() != '\\') directory += '\\';
  return directory;
}

std::string FsLowerCase(std::string text) {
  // CharLowerA takes an argument whose high word is zero as one character
  // instead of a string. Windows maps nothing in the lowest 64 KiB of the
  // address space, so the text's buffer, on the heap or (a short text) inside
  // the string on the stack, is always taken as the string it is.
  CharLowerA(text.data());
  return text;
}

bool FsIsPathSeparator(char c) {
  return c == '\\' || c == '/';
}
