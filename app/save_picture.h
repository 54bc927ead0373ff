// SavePicture: the "Save image.." command.
#pragma once

#include <string>

#include "paths/picture.h"

// Asks for a file name (suggesting lastDirectory + path number + ".bmp"),
// forces the ".bmp" ending, remembers the chosen directory, and writes the
// picture; a failed write is reported in a message box.
void SavePicture();

// Writes the picture as a BMP file under name, as a plain overwrite would but
// never losing the file of that name (FsReplaceFile). Returns 1 when written,
// 0 when not; an empty name fails without touching the disk. On failure,
// reason (if given) receives the system's explanation.
int WritePicture(const Picture& picture, const std::string& name, std::string* reason = nullptr);

// name with ".bmp" appended unless its last four characters, lower-cased,
// already are ".bmp". The name itself keeps its case.
std::string WithBmpEnding(const std::string& name);
