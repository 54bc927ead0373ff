// SavePicture: the "Save image.." command.
#pragma once

#include <string>

// Asks for a file name (suggesting lastDirectory + path number + ".bmp"),
// forces the ".bmp" ending, remembers the chosen directory, and writes the
// picture; a failed write is reported in a message box.
void SavePicture();

// The characters up to and including the last path separator, or "".
std::string DirectoryPart(const std::string& path);

// name with ".bmp" appended unless its last four characters, lower-cased,
// already are ".bmp". The name itself keeps its case.
std::string WithBmpEnding(const std::string& name);
