// quorvile-render's entry point on Windows: the arguments from the wide
// command line, in the ANSI code page the rest of the program uses, a binary
// standard output, and the console set to show the program's text in that
// code page.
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
//   The messages are bytes in the ANSI code page (UTF-8 under the manifest),
//   but a console shows bytes in its own output code page (the OEM one, 437
//   or 850, by default), and the C runtime's text mode passes them on a
//   character at a time, or (Wine's) as the locale's code page: either way
//   every character beyond ASCII comes out garbled. So for the run, a console
//   the program writes to takes the ANSI code page, and gets its own back at
//   the end, Ctrl+C and closing the window included; and the streams that
//   are a console write in binary mode, their bytes gathered until the end
//   of each message, so that no character is split between two writes (a
//   console ends a line at "\n" without the "\r"). Redirected output is
//   untouched: a file or pipe gets the bytes as they are.
// LIMITATIONS: none beyond the code page's. A run killed outright
//   (TerminateProcess) leaves the console in the ANSI code page.
// CONFIGURATION: none read.
// DEPENDENCIES: the C runtime's wmain, io.h and fcntl.h; kernel32 (console
//   functions, and the text conversion).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/render_main.h"
#include "platform/win32/text.h"

namespace {

UINT consoleCodePage = 0;  // the console's own output code page; 0 while untouched

void RestoreConsoleCodePage() {
  if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
}

// Ctrl+C, Ctrl+Break and closing the console end the run through the next
// handler (the save's, which waits for the save, then the default one).
BOOL WINAPI RestoreOnConsoleEvent(DWORD) {
  RestoreConsoleCodePage();
  return FALSE;
}

// True when the handle is a console rather than a file or pipe.
bool IsConsole(DWORD standardHandle) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode);
}

// A stream that is a console: whole messages in binary mode (see above).
void WriteWholeMessages(FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
  std::setvbuf(stream, nullptr, _IOFBF, 4096);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<char*> pointers;
  for (int i = 0; i < argc; ++i) {
    NarrowText(argv[i], kActiveCodePage, arguments[i]);
    pointers.push_back(arguments[i].data());
  }
  pointers.push_back(nullptr);
  const bool consoleOutput = IsConsole(STD_OUTPUT_HANDLE),
             consoleErrors = IsConsole(STD_ERROR_HANDLE);
  if (consoleOutput) WriteWholeMessages(stdout);
  if (consoleErrors) WriteWholeMessages(stderr);
  const UINT ownCodePage = GetConsoleOutputCP();
  if ((consoleOutput || consoleErrors) && ownCodePage != GetACP() &&
      SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE) && SetConsoleOutputCP(GetACP())) {
    consoleCodePage = ownCodePage;
  }
  const int code = RenderMain(argc, pointers.data());
  // Every message out while the console still shows the ANSI code page.
  std::fflush(stdout);
  std::fflush(stderr);
  RestoreConsoleCodePage();
  return code;
}
