// Prints the console's output code page ("output code page N"), for
// tests/wine/console.sh: chcp shows only the input one.
//
// PLATFORM: Windows, a console program. LIMITATIONS: none. CONFIGURATION:
// none read. DEPENDENCIES: kernel32.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("output code page %u\n", GetConsoleOutputCP());
  return 0;
}
