// DrawPath: redraws the picture with one path and shows it on the canvas.
#pragma once

#include "paths/path_table.h"

// Renders path id in the current colours into the picture and copies it onto
// the canvas. An id outside 1 to 9 shows "Wrong ID:<id>" and leaves only the
// background. Does nothing when the picture does not exist.
void DrawPath(PathId id);
