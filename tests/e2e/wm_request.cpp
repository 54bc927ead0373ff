// wm_request: asks for what a window manager or a pager asks of a client
// window, the way they do, so the tests can see whether the program and the
// window manager honour or refuse it.
//
//   wm_request WINDOW_ID close       WM_DELETE_WINDOW, as a close box sends it
//                                    (xdotool's windowclose destroys instead)
//   wm_request WINDOW_ID fullscreen  _NET_WM_STATE add _NET_WM_STATE_FULLSCREEN
//   wm_request WINDOW_ID maximize    _NET_WM_STATE add both _MAXIMIZED_ atoms
//   wm_request WINDOW_ID minimize    WM_CHANGE_STATE IconicState (ICCCM)
//   wm_request WINDOW_ID above       _NET_WM_STATE add _NET_WM_STATE_ABOVE
//   wm_request WINDOW_ID add|remove ATOM
//                                    _NET_WM_STATE add or remove the one atom
//                                    (_NET_WM_STATE_MAXIMIZED_VERT, ...)
// The state requests go to the root window for the window manager. Exit
// status 0 when sent, 1 when the display or window is bad, 2 for bad usage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kNetWmStateAdd = 1;
constexpr long kSourcePager = 2;  // EWMH source indication: a pager or taskbar

bool SendToRoot(Display* display, Window window, const char* type, const long (&data)[5]) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  return XSendEvent(display, DefaultRootWindow(display), False,
                    SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && (std::strcmp(argv[2], "add") == 0 ||
                                    std::strcmp(argv[2], "remove") == 0))) {
    std::fprintf(stderr,
                 "usage: wm_request WINDOW_ID close|fullscreen|maximize|minimize|above\n"
                 "       wm_request WINDOW_ID add|remove ATOM\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const char* what = argv[2];
  Display* display = XOpenDisplay(nullptr);
  if (!display || window == 0) return 1;
  auto atom = [display](const char* name) {
    return static_cast<long>(XInternAtom(display, name, False));
  };
  Status sent = 0;
  if (std::strcmp(what, "close") == 0) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = atom("WM_DELETE_WINDOW");
    event.xclient.data.l[1] = CurrentTime;
    sent = XSendEvent(display, window, False, NoEventMask, &event);
  } else if (std::strcmp(what, "fullscreen") == 0) {
    sent = SendToRoot(display, window, "_NET_WM_STATE",
                      {kNetWmStateAdd, atom("_NET_WM_STATE_FULLSCREEN"), 0, kSourcePager, 0});
  } else if (std::strcmp(what, "maximize") == 0) {
    sent = SendToRoot(display, window, "_NET_WM_STATE",
                      {kNetWmStateAdd, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                       atom("_NET_WM_STATE_MAXIMIZED_HORZ"), kSourcePager, 0});
  } else if (argc == 4) {
    constexpr long kNetWmStateRemove = 0;
    const long action = std::strcmp(what, "add") == 0 ? kNetWmStateAdd : kNetWmStateRemove;
    sent = SendToRoot(display, window, "_NET_WM_STATE", {action, atom(argv[3]), 0, kSourcePager, 0});
  } else if (std::strcmp(what, "above") == 0) {
    sent = SendToRoot(display, window, "_NET_WM_STATE",
                      {kNetWmStateAdd, atom("_NET_WM_STATE_ABOVE"), 0, kSourcePager, 0});
  } else if (std::strcmp(what, "minimize") == 0) {
    sent = SendToRoot(display, window, "WM_CHANGE_STATE", {IconicState, 0, 0, 0, 0});
  } else {
    std::fprintf(stderr, "wm_request: unknown request %s\n", what);
    XCloseDisplay(display);
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
