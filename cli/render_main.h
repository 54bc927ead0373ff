// quorvile-render's whole run, from its arguments (argv[0] the program's
// name) to its exit code; main, or wmain on Windows, calls it.
#pragma once

int RenderMain(int argc, char** argv);
