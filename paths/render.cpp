// Renders one path of the catalogue into a picture. Portable.
#include "paths/render.h"

bool RenderPath(Picture& picture, PathId id, Colour background, Colour drawing) {
  FillRect(picture, 0, 0, kPictureWidth, kPictureHeight, background);
  const std::optional<PathDefinition> path = FindPath(id);
  if (!path) return false;
  bool first = true;
  PathPoint previous{};
  ForEachPoint(*path, [&](PathPoint p) {
    if (!first) DrawLine(picture, previous.x, previous.y, p.x, p.y, drawing);
    first = false;
    previous = p;
  });
  return true;
}
