// DrawPath over the program state and the platform layer. Portable.
#include "app/draw_path.h"

#include <string>

#include "app/app.h"
#include "paths/render.h"
#include "platform/window.h"

void DrawPath(PathId id) {
  if (!app.picture) return;  // its allocation at start-up failed: nothing to draw into
  std::string ground = "#";
  ground += RgbHex(app.backgroundColour);
  if (!RenderPath(*app.picture, id, app.backgroundColour, app.drawingColour)) {
    UiMessageBox("Paths", ("Wrong ID:" + std::to_string(id)).c_str());
    UiDescribeCanvas(("no path on " + ground).c_str());
  } else {
    UiDescribeCanvas(("path " + std::to_string(id) + ", drawing colour #" +
                      RgbHex(app.drawingColour) + " on " + ground)
                         .c_str());
  }
  UiPaintCanvas(*app.picture);
}
