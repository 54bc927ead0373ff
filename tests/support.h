// What the tests share: files read and written whole, a directory's
// entries, temporary directories, and the BMP file the program writes, in
// memory. Portable.
#pragma once

#include <set>
#include <string>

#include "paths/path_table.h"
#include "paths/picture.h"

// The whole content of the file at path, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Replaces the file at path with bytes.
void WriteFile(const std::string& path, const std::string& bytes);

// Every entry of a directory, dot files (temporary files) included.
std::set<std::string> DirectoryEntries(const std::string& dir);

// A new directory under /tmp, named after what, mode 0755; "" on failure.
std::string MakeTestDirectory(const std::string& what);

// Removes dir and everything in it, making read-only directories writable
// first.
void RemoveTestDirectory(const std::string& dir);

// The bytes of the program's own BMP writer for picture, as one string.
std::string BmpBytes(const Picture& picture);

// The BMP file of path id in the two colours, as the program writes it.
std::string RenderedBmp(PathId id, Colour background, Colour drawing);

// The SHA-256 of bytes, in lower-case hex.
std::string Sha256OfBytes(const std::string& bytes);
