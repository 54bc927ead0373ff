// quorvile-render's entry point on Windows: the arguments from the wide
// command line, in the ANSI code page the rest of the program uses.
//
// PLATFORM: Windows; linked with -municode, so that the C runtime calls
//   wmain. The narrow argv of main is the system's copy, where a character
//   the code page lacks becomes "?" or a look-alike ("x" for a full-width
//   "ｘ"), and FILE would then name another file. Here each character is
//   kept exactly (always, under the UTF-8 code page of the manifest) or
//   becomes "?", which no file name holds: such a FILE fails to be written.
// LIMITATIONS: none beyond the code page's.
// CONFIGURATION: none read.
// DEPENDENCIES: the C runtime's wmain; kernel32 through the file layer.
#include <string>
#include <vector>

#include "cli/render_main.h"
#include "export/text_win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<char*> pointers;
  for (int i = 0; i < argc; ++i) {
    FsNarrowText(argv[i], kFsActiveCodePage, arguments[i]);
    pointers.push_back(arguments[i].data());
  }
  pointers.push_back(nullptr);
  return RenderMain(argc, pointers.data());
}
