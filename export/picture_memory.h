// Memory for the one picture of a short-lived process (quorvile-render),
// one file per platform:
//   picture_memory_posix.cpp  Linux: the pages made ready in one request
//   picture_memory.cpp        elsewhere: the ordinary allocation
#pragma once

#include "paths/picture.h"

// A new picture, all background zero, that lives until the process ends: the
// system frees it then with the rest of the process, at no cost of its own.
Picture& NewProcessPicture();
