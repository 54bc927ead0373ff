// Start-up, the event loop, the command dispatcher and shutdown. Portable.
#include "app/app.h"

#include <new>

#include "app/draw_path.h"
#include "app/menu.h"
#include "platform/file_system.h"
#include "platform/window.h"

AppState app;

void Dispatch(MenuItemId id) {
  if (const MenuEntry* item = FindMenuItem(id)) item->command(item->arg);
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
  app.backgroundColour = kStartBackground;
  app.drawingColour = kStartDrawing;
  if (!UiOpenWindow("quorvile", kPictureWidth, kPictureHeight)) return ShutDown();
  UiCreateCanvas(0, 0, kPictureWidth, kPictureHeight);  // a failure only hides the drawing
  BuildMenu();  // without a menu the program still shows path 1
  app.lastDirectory = FsWorkingDirectory();
  app.picture.reset(new (std::nothrow) Picture);
  DrawPath(1);
  app.currentPath = 1;
  RunEventLoop();
  return ShutDown();
}
