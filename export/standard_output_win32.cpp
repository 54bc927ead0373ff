// Binary standard output for quorvile-render on Windows, linked into that
// program only.
//
// PLATFORM: Windows. quorvile-render's FILE - writes the BMP bytes to the
//   standard output, which the C runtime opens in text mode, turning every
//   0x0A into 0x0D 0x0A; this switches it to binary mode before main runs.
//   (mingw's binmode.o changes only the mode of files opened later.)
// LIMITATIONS: the standard output only; other streams keep their mode.
// CONFIGURATION: none read.
// DEPENDENCIES: the C runtime (io.h, fcntl.h).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const int previousMode = _setmode(_fileno(stdout), _O_BINARY);

}  // namespace
