// Rendering one path into a picture: a pure function of the path and the two
// colours, needing no window. Portable.
#pragma once

#include "paths/path_table.h"
#include "paths/picture.h"

// The colours every run starts with, in the desktop program and as the
// renderer's defaults: white on black.
constexpr Colour kStartBackground = 0x000000;
constexpr Colour kStartDrawing = 0xFFFFFF;

// Fills the picture with background and, for a path id of 1 to 9, draws its
// sample points joined by lines in drawing (n points give n - 1 lines; no
// line closes the path). Returns false, leaving only the background, for any
// other id.
bool RenderPath(Picture& picture, PathId id, Colour background, Colour drawing);
