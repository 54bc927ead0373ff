// How long a path command takes, from Dispatch to the repainted canvas on the
// X server: quorvile's start-up as the program does it, then every path
// command many times over, each timed up to a round trip to the server.
// Linux; links the program's own app library and GTK layer (platform/gtk/window.cpp).
// Built and run by bench/desktop_startup.sh, not part of the program.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/draw_path.h"
#include "app/menu.h"
#include "platform/file_system.h"
#include "platform/window.h"

namespace {

bool drawn = false;

gboolean OnDraw(GtkWidget*, cairo_t*, gpointer) {
  drawn = true;
  return FALSE;
}

}  // namespace

int main() {
  if (!UiInit() || !UiOpenWindow("quorvile", kPictureWidth, kPictureHeight)) return 1;
  UiCreateCanvas(0, 0, kPictureWidth, kPictureHeight);
  BuildMenu();
  app.lastDirectory = FsWorkingDirectory();
  app.picture.reset(new (std::nothrow) Picture);
  DrawPath(1);
  // Until GTK has drawn the window once, repaints only queue a frame.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* t = toplevels; t; t = t->next)
    g_signal_connect(t->data, "draw", G_CALLBACK(OnDraw), nullptr);
  g_list_free(toplevels);
  while (!drawn) gtk_main_iteration_do(TRUE);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);

  GdkDisplay* display = gdk_display_get_default();
  constexpr int kRounds = 50;
  // Two figures a command: until Dispatch returns (the pixels are sent, which
  // is all the program waits for), and until the X server has drawn them.
  std::vector<double> sent, drawn;
  for (int round = 0; round < kRounds; ++round) {
    for (PathId path = kFirstPath; path <= kLastPath; ++path) {
      const MenuItemId item = PathMenuItem(path);
      using Clock = std::chrono::steady_clock;
      const Clock::time_point start = Clock::now();
      Dispatch(item);
      const Clock::time_point returned = Clock::now();
      gdk_display_sync(display);
      const Clock::time_point synced = Clock::now();
      sent.push_back(std::chrono::duration<double, std::milli>(returned - start).count());
      drawn.push_back(std::chrono::duration<double, std::milli>(synced - start).count());
    }
  }
  for (std::vector<double>* ms : {&sent, &drawn}) {
    std::sort(ms->begin(), ms->end());
    std::printf("%s %zu %.3f %.3f %.3f\n", ms == &sent ? "sent" : "drawn", ms->size(),
                (*ms)[ms->size() / 2], (*ms)[ms->size() * 95 / 100], ms->back());
  }
  ShutDown();
  return 0;
}
