// quorvile-render's entry point where the command line is already in the
// program's text (Linux and other POSIX systems). Windows has its own:
// platform/win32/render_main.cpp.
#include "cli/render_main.h"

int main(int argc, char** argv) {
  return RenderMain(argc, argv);
}
