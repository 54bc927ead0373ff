// DrawPath over the program state and the platform layer. Portable.
#include "app/draw_path.h"

#include <string>

#include "app/app.h"
#include "paths/render.h"
#include "platform/window.h"

namespace {

// "#RRGGBB" of a colour kept as 0x00BBGGRR.
std::string HexColour(Colour colour) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift : {0, 8, 16}) {
    const unsigned channel = (colour >> shift) & 0xFF;
    text += kDigits[channel >> 4];
    text += kDigits[channel & 0xF];
  }
  return text;
}

}  // namespace

void DrawPath(PathId id) {
  if (!app.picture) return;  // its allocation at start-up failed: nothing to draw into
  if (!RenderPath(*app.picture, id, app.backgroundColour, app.drawingColour)) {
    UiMessageBox("Paths", ("Wrong ID:" + std::to_string(id)).c_str());
    UiDescribeCanvas(("no path on " + HexColour(app.backgroundColour)).c_str());
  } else {
    UiDescribeCanvas(("path " + std::to_string(id) + ", drawing colour " +
                      HexColour(app.drawingColour) + " on " + HexColour(app.backgroundColour))
                         .c_str());
  }
  UiPaintCanvas(*app.picture);
}
