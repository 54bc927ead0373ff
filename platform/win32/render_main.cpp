// quorvile-render's entry point on Windows: the arguments from the wide
// command line, in the ANSI code page the rest of the program uses, and a
// binary standard output.
//
// PLATFORM: Windows; linked with -municode, so that the C runtime calls
//   wmain. The narrow argv of main is the system's copy, where a character
//   the code page lacks becomes "?" or a look-alike ("x" for a full-width
//   "ｘ"), and FILE would then name another file. Here each character is
//   kept exactly (always, under the UTF-8 code page of the manifest) or
//   becomes "?", which no file name holds: such a FILE fails to be written.
//   FILE - writes the picture's bytes to the standard output, which the C
//   runtime opens in text mode, turning every 0x0A into 0x0D 0x0A: it is
//   switched to binary mode first (mingw's binmode.o changes only the mode of
//   files opened later).
// LIMITATIONS: none beyond the code page's.
// CONFIGURATION: none read.
// DEPENDENCIES: the C runtime's wmain, io.h and fcntl.h; kernel32 through
//   the text conversion.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/render_main.h"
#include "platform/win32/text.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<char*> pointers;
  for (int i = 0; i < argc; ++i) {
    NarrowText(argv[i], kActiveCodePage, arguments[i]);
    pointers.push_back(arguments[i].data());
  }
  pointers.push_back(nullptr);
  return RenderMain(argc, pointers.data());
}
