// Start-up, the event loop, the command dispatcher and shutdown. Portable.
#include "app/app.h"

#include <new>

#include "app/menu.h"
#include "export/save_picture.h"
#include "paths/draw_path.h"
#include "ui/ui.h"

AppState app;

namespace {

// Items 2 and 3: a cancelled dialog changes nothing and redraws nothing.
void ChangeColour(Colour AppState::*field) {
  const int chosen = ChooseColour();
  if (chosen > -1) {
    app.*field = static_cast<Colour>(chosen);
    DrawPath(app.currentPath);
  }
}

using Command = void (*)();

// Indexed by MenuItemId.
constexpr Command kDispatchTable[] = {
    [] { SavePicture(); },
    [] { app.quitRequested = true; },
    [] { ChangeColour(&AppState::backgroundColour); },
    [] { ChangeColour(&AppState::drawingColour); },
};
constexpr MenuItemId kFirstPathItem = 4;  // "1" to "9" are items 4 to 12

}  // namespace

void Dispatch(MenuItemId id) {
  if (id >= 0 && id < kFirstPathItem) {
    kDispatchTable[id]();
  } else if (IsPathId(id - kFirstPathItem + kFirstPath)) {
    app.currentPath = id - kFirstPathItem + kFirstPath;
    DrawPath(app.currentPath);
  }
}

void RunEventLoop() {
  while (!app.quitRequested) {
    const UiEvent event = UiWaitEvent();
    if (event.kind == UiEventKind::kMenu) Dispatch(event.menuId);
    if (event.kind == UiEventKind::kClose) return;
  }
}

int ShutDown() {
  UiShutDown();
  app.picture.reset();
  return 0;
}

int RunQuorvile() {
  app = AppState{};
  if (!UiInit()) return ShutDown();  // no window system: nothing can be shown
  app.backgroundColour = 0;
  app.drawingColour = 0xFFFFFF;
  if (!UiOpenWindow("quorvile", kPictureWidth, kPictureHeight)) return ShutDown();
  UiCreateCanvas(0, 0, kPictureWidth, kPictureHeight);  // a failure only hides the drawing
  BuildMenu();  // without a menu the program still shows path 1
  app.lastDirectory = UiWorkingDirectory();
  app.picture.reset(new (std::nothrow) Picture);
  DrawPath(1);
  app.currentPath = 1;
  RunEventLoop();
  return ShutDown();
}
