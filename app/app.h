// The program-wide state and the shell: start-up, the event loop, the command
// dispatcher and shutdown. Portable; reaches the window system through platform/window.h.
#pragma once

#include <memory>
#include <string>

#include "paths/path_table.h"
#include "paths/picture.h"
#include "paths/render.h"

// Identifier of a menu item, 0 to 12.
using MenuItemId = int;

struct AppState {
  Colour backgroundColour = kStartBackground;
  Colour drawingColour = kStartDrawing;
  PathId currentPath = 1;
  std::string lastDirectory;         // where the next save starts, with its trailing separator
  std::unique_ptr<Picture> picture;  // null when it could not be created
  bool quitRequested = false;        // set by "quit"; the event loop is not resumed
};

// The one state record of the program.
extern AppState app;

// Runs the whole program: start-up, the event loop, shutdown. Returns the
// process's exit code, which is always 0.
int RunQuorvile();

// Waits for events and dispatches menu commands until the close event or "quit".
void RunEventLoop();

// Runs the command the menu table gives the item id; any other id does nothing.
void Dispatch(MenuItemId id);

// Releases the window, its canvas and menu bar, and the picture. Returns the
// exit code, 0.
int ShutDown();
