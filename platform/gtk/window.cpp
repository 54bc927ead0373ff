// quorvile's window-system layer for Linux, over GTK 3.
//
// PLATFORM: Linux and other Unix desktops; X11 is preferred (through XWayland
//   on a Wayland session) because only X lets a program place its own window.
// LIMITATIONS: one window, one canvas, one menu bar. The canvas buffer is a
//   cairo RGB24 image (24-bit colour in 32-bit words); on X11 it is repainted
//   straight onto the native window, elsewhere (Wayland) GTK repaints it in
//   its next frame. At a scale factor of N every canvas pixel is an NxN block,
//   never smoothed. Alt+F4 is the window manager's key; without one, and while
//   a menu holds the keyboard, the program maps it to the close event itself.
//   The window is centred on the primary monitor with its client area as its
//   outer size, and centred again by its frame once an X window manager
//   reports the frame's extents (or, for one that reports none, such as i3,
//   by the manager's own window round it once mapped), in device pixels at
//   any whole-number scale; static gravity places the client area exactly.
//   Wayland lets no program place its window: there the compositor does.
//   The window is a normal one, in the taskbar; its caption's buttons are
//   the window manager's choice (openbox gives every normal window a
//   minimise button). Its size is fixed: fullscreen and maximised states,
//   full or in one direction, are undone at once, and a size set by another
//   program or a manager that ignores the size hints is put back, once for
//   each new size (a tiled window's size in i3 is i3's). To assistive
//   technology the canvas is an image named "quorvile picture", described
//   by the program after each command.
// CONFIGURATION: none read. Before gtk_init the layer sets GSETTINGS_BACKEND=
//   memory (the colour dialog's custom colours live for the run only) and
//   GDK_GL=disable (GDK would otherwise load an OpenGL driver the program never
//   uses: under Xvfb, Mesa's software one). After it, GTK's recent-files list
//   is switched off for this process, so the save dialog records nothing.
// DEPENDENCIES: GTK 3.22 or later (gtk+-3.0) built with its X11 backend, with
//   its GDK, GdkPixbuf and cairo (cairo-xlib).
#include <X11/Xatom.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/window.h"

#include "platform/gtk/process.h"

namespace {

// GTK 3's gettext domain, bound by gtk_init.
constexpr char kGtkTextDomain[] = "gtk30";

// The icon: the committed data/icon/quorvile.png, embedded by the build.
constexpr unsigned char kIconPng[] = {
#include "quorvile_icon_png.inc"
};

struct GtkPlatform {
  bool initialised = false;
  bool shuttingDown = false;    // destroying the window must not report a close
  GtkWidget* window = nullptr;  // the top-level GtkWindow
  GtkWidget* layout = nullptr;  // GtkLayout: the client area; never grows with its children
  int clientWidth = 0, clientHeight = 0;
  GtkWidget* canvas = nullptr;               // GtkDrawingArea
  cairo_surface_t* canvasPixels = nullptr;   // the canvas's own buffer
  cairo_surface_t* windowSurface = nullptr;  // X11 only: the native window, for repaints at once
  int windowSurfaceScale = 0;                // the scale factor windowSurface was made for
  int canvasX = 0, canvasY = 0;              // in the client area, below the menu bar
  int canvasWidth = 0, canvasHeight = 0;     // the buffer's size; the widget may show less
  bool canvasExposed = false;                // painting before the first expose would be lost
  bool frameCentred = false;                 // centred once by the frame's extents
  int refusedWidth = 0, refusedHeight = 0;   // a size put back once, not again while it stays
  GtkWidget* menuBar = nullptr;
  bool menuBarAttached = false;
  int menuBarHeight = 0;
  std::vector<GtkWidget*> menus;  // the bar and the open drop-down and submenus, innermost last
  std::deque<UiEvent> events;     // reported by signal handlers, taken by UiWaitEvent
};

GtkPlatform platform;

void Report(UiEvent event) {
  platform.events.push_back(event);
}

void OnMenuItem(GtkMenuItem*, gpointer id) {
  Report({UiEventKind::kMenu, GPOINTER_TO_INT(id)});
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
  Report({UiEventKind::kClose, 0});
  return TRUE;  // the window stays until UiShutDown
}

void ReleaseWindowSurface() {
  if (!platform.windowSurface) return;
  // The X window may already be gone, destroyed by another client; the
  // server's complaint about it is of no interest then.
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  cairo_surface_destroy(platform.windowSurface);
  gdk_display_sync(display);
  gdk_x11_display_error_trap_pop_ignored(display);
  platform.windowSurface = nullptr;
}

// Another client may destroy the window outright; forget it and report a close.
void OnDestroy(GtkWidget*, gpointer) {
  ReleaseWindowSurface();
  platform.window = platform.layout = platform.canvas = platform.menuBar = nullptr;
  platform.menus.clear();
  if (!platform.shuttingDown) Report({UiEventKind::kClose, 0});
}

// Reports the close event and closes an open menu with it.
void ReportClose() {
  if (platform.menuBar) gtk_menu_shell_deactivate(GTK_MENU_SHELL(platform.menuBar));
  Report({UiEventKind::kClose, 0});
}

// On the window and on every drop-down and submenu: an open menu grabs the
// keyboard, so Alt+F4 reaches the menu and neither the window nor the window
// manager.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return TRUE;  // nothing takes the focus, so nothing should move
    case GDK_KEY_F4:
      if ((event->state & gtk_accelerator_get_default_mod_mask()) == GDK_MOD1_MASK) {
        ReportClose();
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;  // F10 and the menu's keys go on to GTK
  }
}

// Paints the canvas buffer at (x, y) of cr's user space, each buffer pixel
// one square of the target's scale factor: nearest-neighbour, since cairo's
// default filter would blend neighbouring pixels at any scale but 1.
void PaintPixels(cairo_t* cr, double x, double y) {
  cairo_set_source_surface(cr, platform.canvasPixels, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
}

gboolean OnCanvasDraw(GtkWidget*, cairo_t* cr, gpointer) {
  PaintPixels(cr, 0, 0);
  platform.canvasExposed = true;
  return TRUE;
}

// X11 only: a cairo surface on the top-level X window, in device pixels with
// the window's scale factor as its device scale, so that it is drawn on in
// the same logical units as GTK draws. Made again when the scale changes.
cairo_surface_t* WindowSurface(GdkWindow* top) {
  const int scale = gdk_window_get_scale_factor(top);
  if (platform.windowSurface && platform.windowSurfaceScale == scale) {
    cairo_xlib_surface_set_size(platform.windowSurface, gdk_window_get_width(top) * scale,
                                gdk_window_get_height(top) * scale);
    return platform.windowSurface;
  }
  ReleaseWindowSurface();
  cairo_surface_t* surface = cairo_xlib_surface_create(
      GDK_WINDOW_XDISPLAY(top), GDK_WINDOW_XID(top), GDK_VISUAL_XVISUAL(gdk_window_get_visual(top)),
      gdk_window_get_width(top) * scale, gdk_window_get_height(top) * scale);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_set_device_scale(surface, scale, scale);
  platform.windowSurface = surface;
  platform.windowSurfaceScale = scale;
  return surface;
}

// A widget's allocated rectangle in the coordinates of the top-level
// GdkWindow, client-side decorations included, as GTK itself placed it.
cairo_rectangle_int_t RectangleInWindow(GtkWidget* widget) {
  cairo_rectangle_int_t rect = {0, 0, gtk_widget_get_allocated_width(widget),
                                gtk_widget_get_allocated_height(widget)};
  if (!gtk_widget_translate_coordinates(widget, platform.window, 0, 0, &rect.x, &rect.y)) {
    rect.width = rect.height = 0;
  }
  return rect;
}

// Paints the canvas buffer onto the window now, not at the next frame,
// clipped to the canvas's visible part (the bar lies above it, the client
// area ends below it). On X11 the pixels go straight to the native window; a
// GDK frame would clear a new pixmap, paint into it and copy that to the
// window, about three times the work. Elsewhere the compositor shows nothing
// before the next frame anyway, and GTK repaints the canvas in it.
void RepaintCanvasNow() {
  GdkWindow* top = gtk_widget_get_window(platform.window);
  if (!platform.canvasExposed || !top || !GDK_IS_X11_WINDOW(top) || !gdk_window_is_viewable(top)) {
    gtk_widget_queue_draw(platform.canvas);
    return;
  }
  cairo_surface_t* surface = WindowSurface(top);
  if (!surface) {
    gtk_widget_queue_draw(platform.canvas);
    return;
  }
  const cairo_rectangle_int_t canvasRect = RectangleInWindow(platform.canvas);
  const cairo_rectangle_int_t clientRect = RectangleInWindow(platform.layout);
  cairo_region_t* region = cairo_region_create_rectangle(&canvasRect);
  cairo_region_intersect_rectangle(region, &clientRect);
  if (!cairo_region_is_empty(region)) {
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_region(cr, region);
    cairo_clip(cr);
    PaintPixels(cr, canvasRect.x, canvasRect.y);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    gdk_display_flush(gdk_window_get_display(top));
  }
  cairo_region_destroy(region);
}

// The frame around the client area in device pixels: the client area's
// offset in the frame, and the frame's extra width and height.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
};

// The primary monitor in device pixels. GDK gives it in logical pixels,
// divided by the scale factor and rounded down; a monitor that reaches the
// screen's right or bottom edge gets its device size back from the screen's.
GdkRectangle MonitorInDevicePixels(GdkWindow* top) {
  GdkDisplay* display = gdk_window_get_display(top);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area = {0, 0, 0, 0};
  if (!monitor) return area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_window_get_scale_factor(top);
  if (scale == 1 || !GDK_IS_X11_WINDOW(top)) return area;
  Screen* screen = GDK_SCREEN_XSCREEN(gdk_window_get_screen(top));
  const int screenWidth = WidthOfScreen(screen), screenHeight = HeightOfScreen(screen);
  const GdkRectangle logical = area;
  area = {logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
  if (logical.x + logical.width == screenWidth / scale) area.width = screenWidth - area.x;
  if (logical.y + logical.height == screenHeight / scale) area.height = screenHeight - area.y;
  return area;
}

// Centres the window's outer frame on the primary monitor by integer
// division, in device pixels (at a scale factor of N a logical position
// would put the frame on multiples of N only); a frame larger than the
// monitor starts at its edge. Static gravity: the position asked for is the
// client area's, inset by the frame. Elsewhere than X11 it is GTK's logical
// position, which the compositor may ignore.
void CentreWindow(const Frame& frame, bool beforeShown) {
  GtkWindow* window = GTK_WINDOW(platform.window);
  GdkWindow* top = gtk_widget_get_window(platform.window);
  if (!top) return;
  const int scale = gdk_window_get_scale_factor(top);
  const GdkRectangle screen = MonitorInDevicePixels(top);
  if (screen.width <= 0 || screen.height <= 0) return;
  const int outerWidth = platform.clientWidth * scale + frame.width;
  const int outerHeight = platform.clientHeight * scale + frame.height;
  const int x = screen.x + (screen.width - std::min(outerWidth, screen.width)) / 2 + frame.left;
  const int y = screen.y + (screen.height - std::min(outerHeight, screen.height)) / 2 + frame.top;
  // Before the window is shown, GTK is told the position (in logical pixels)
  // that it asks for when it shows the window; on X11 the exact one follows,
  // then and once the frame is known. GTK is not told again: it would ask for
  // its logical position once more at its next resize.
  if (beforeShown) gtk_window_move(window, x / scale, y / scale);
  if (!beforeShown && GDK_IS_X11_WINDOW(top)) {
    XMoveWindow(GDK_WINDOW_XDISPLAY(top), GDK_WINDOW_XID(top), x, y);
  }
}

// X11: an array property of 32-bit items on the window; false when it is
// missing or of another type.
bool WindowProperty(GdkWindow* top, const char* name, Atom wanted, std::vector<long>* items) {
  GdkDisplay* gdkDisplay = gdk_window_get_display(top);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(gdkDisplay);
  const int status = XGetWindowProperty(GDK_WINDOW_XDISPLAY(top), GDK_WINDOW_XID(top),
                                        gdk_x11_get_xatom_by_name_for_display(gdkDisplay, name), 0,
                                        64, False, wanted, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  const bool found = status == Success && type == wanted && format == 32;
  if (found) {
    const long* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
    items->assign(values, values + count);
  }
  if (data) XFree(data);
  return found;
}

// X11: the frame's extents as the window manager reports them
// (_NET_FRAME_EXTENTS: left, right, top, bottom, in device pixels).
bool FrameExtents(GdkWindow* top, Frame* frame) {
  std::vector<long> extents;
  if (!WindowProperty(top, "_NET_FRAME_EXTENTS", XA_CARDINAL, &extents) || extents.size() != 4) {
    return false;
  }
  *frame = {static_cast<int>(extents[0]), static_cast<int>(extents[2]),
            static_cast<int>(extents[0] + extents[1]), static_cast<int>(extents[2] + extents[3])};
  return true;
}

// X11, for a window manager that reports no extents (i3): the frame is the
// outermost ancestor of the window below the root, the window manager's own
// window around it, as far as it has made one; false while there is none.
bool FrameFromAncestor(GdkWindow* top, Frame* frame) {
  Display* display = GDK_WINDOW_XDISPLAY(top);
  GdkDisplay* gdkDisplay = gdk_window_get_display(top);
  const Window client = GDK_WINDOW_XID(top);
  Window window = client, root = None, parent = None, outer = None;
  gdk_x11_display_error_trap_push(gdkDisplay);
  for (;;) {
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == None) {
      if (window != client) outer = window;
      break;
    }
    window = parent;
  }
  bool found = false;
  if (outer != None) {
    XWindowAttributes frameAttributes, clientAttributes;
    int clientX = 0, clientY = 0;
    Window child = None;
    if (XGetWindowAttributes(display, outer, &frameAttributes) &&
        XGetWindowAttributes(display, client, &clientAttributes) &&
        XTranslateCoordinates(display, client, outer, 0, 0, &clientX, &clientY, &child)) {
      const int borderWidth = frameAttributes.border_width;
      *frame = {clientX + borderWidth, clientY + borderWidth,
                frameAttributes.width + 2 * borderWidth - clientAttributes.width,
                frameAttributes.height + 2 * borderWidth - clientAttributes.height};
      found = frame->width >= 0 && frame->height >= 0;
    }
  }
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  return found;
}

// True when the window manager tells the frame's extents
// (_NET_FRAME_EXTENTS in its _NET_SUPPORTED list).
bool ManagerReportsFrame(GdkWindow* top) {
  return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(top),
                                             gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
}

// X11: whether the window's _NET_WM_STATE holds either maximised atom; GDK
// reports a maximised state only when it holds both.
bool MaximisedEitherWay(GdkWindow* top) {
  std::vector<long> atoms;
  if (!WindowProperty(top, "_NET_WM_STATE", XA_ATOM, &atoms)) return false;
  GdkDisplay* display = gdk_window_get_display(top);
  const long vertical =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_MAXIMIZED_VERT");
  const long horizontal =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_MAXIMIZED_HORZ");
  return std::any_of(atoms.begin(), atoms.end(),
                     [&](long atom) { return atom == vertical || atom == horizontal; });
}

// The window manager tells the frame's extents on the window (asked for
// before the window is mapped); the first time they are known, the frame is
// centred. Later changes leave the window where the user may have moved it.
// A maximised state in one direction only (fluxbox offers them) is undone
// like the full one.
gboolean OnPropertyNotify(GtkWidget* window, GdkEventProperty* event, gpointer) {
  if (event->atom == gdk_atom_intern_static_string("_NET_WM_STATE")) {
    if (event->state == GDK_PROPERTY_NEW_VALUE && MaximisedEitherWay(event->window)) {
      gtk_window_unmaximize(GTK_WINDOW(window));
    }
    return FALSE;
  }
  if (platform.frameCentred || event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    return FALSE;
  }
  Frame frame;
  if (FrameExtents(event->window, &frame)) {
    platform.frameCentred = true;
    CentreWindow(frame, false);
  }
  return FALSE;
}

// A window manager that tells no extents has put its frame round the window
// by the time it maps it: the frame is centred by its own geometry.
gboolean OnMap(GtkWidget*, GdkEvent* event, gpointer) {
  GdkWindow* top = event->any.window;
  if (platform.frameCentred || !GDK_IS_X11_WINDOW(top) || ManagerReportsFrame(top)) return FALSE;
  Frame frame;
  if (FrameFromAncestor(top, &frame)) {
    platform.frameCentred = true;
    CentreWindow(frame, false);
  }
  return FALSE;
}

// Asks an EWMH window manager for the frame's extents before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS); the answer comes as a property change.
void RequestFrameExtents(GdkWindow* top) {
  GdkScreen* screen = gdk_window_get_screen(top);
  if (!gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return;
  }
  Display* display = GDK_WINDOW_XDISPLAY(top);
  XEvent request = {};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(top);
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(
      gdk_window_get_display(top), "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// The window's size is fixed: a fullscreen or maximised state, asked for by
// whatever means the window manager offers, is undone at once.
gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer) {
  if (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) {
    gtk_window_unfullscreen(GTK_WINDOW(window));
  }
  if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) {
    gtk_window_unmaximize(GTK_WINDOW(window));
  }
  return FALSE;
}

// The window's size is fixed against other programs too (xdotool, wmctrl,
// a window manager that ignores the size hints): any other size is put back
// at once. A manager that refuses (i3 keeps a tiled window at the tile's
// size) answers with the same size again; that size is then left alone, so
// that the two never trade requests without end.
gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer) {
  GdkWindow* top = event->window;
  if (event->width == platform.clientWidth && event->height == platform.clientHeight) {
    platform.refusedWidth = platform.refusedHeight = 0;
    return FALSE;
  }
  if (!GDK_IS_X11_WINDOW(top) ||
      (event->width == platform.refusedWidth && event->height == platform.refusedHeight)) {
    return FALSE;
  }
  platform.refusedWidth = event->width;
  platform.refusedHeight = event->height;
  const int scale = gdk_window_get_scale_factor(top);
  XResizeWindow(GDK_WINDOW_XDISPLAY(top), GDK_WINDOW_XID(top), platform.clientWidth * scale,
                platform.clientHeight * scale);
  return FALSE;
}

// The bytes are known to be PNG: a loader made for that type decodes them
// without reading the MIME database to sniff the format.
void SetIcon(GtkWindow* window) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;  // a missing icon is not worth failing for
  // A write that fails closes the loader itself.
  if (gdk_pixbuf_loader_write(loader, kIconPng, sizeof kIconPng, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
  g_object_unref(loader);  // takes the pixbuf with it; the window keeps its own reference
}

void SetArrowCursor(GtkWidget* widget) {
  GdkWindow* gdkWindow = gtk_widget_get_window(widget);
  if (!gdkWindow) return;
  GdkCursor* arrow = gdk_cursor_new_for_display(gdk_window_get_display(gdkWindow), GDK_LEFT_PTR);
  gdk_window_set_cursor(gdkWindow, arrow);
  if (arrow) g_object_unref(arrow);
}

// The bar is placed at (0, 0) of the GtkLayout when it gets its first title;
// the canvas moves down by the bar's height, and the window keeps its size,
// so the bar hides as many of the canvas's bottom rows as it is tall.
void AttachMenuBar() {
  gtk_widget_set_size_request(platform.menuBar, platform.clientWidth, -1);
  gtk_layout_put(GTK_LAYOUT(platform.layout), platform.menuBar, 0, 0);
  gtk_widget_show_all(platform.menuBar);
  int natural = 0;
  gtk_widget_get_preferred_height(platform.menuBar, nullptr, &natural);
  platform.menuBarHeight = natural;
  platform.menuBarAttached = true;
  if (platform.canvas) {
    // Put again after the bar, so that the bar comes first in the order
    // assistive technology reads the window in, and only as tall as the rows
    // that show, so that the extents it reports are what can be seen. The
    // canvas paints its buffer from its top left all the same.
    GtkWidget* canvas = platform.canvas;
    g_object_ref(canvas);
    gtk_container_remove(GTK_CONTAINER(platform.layout), canvas);
    const int top = platform.canvasY + platform.menuBarHeight;
    gtk_widget_set_size_request(canvas, platform.canvasWidth,
                                std::clamp(platform.clientHeight - top, 0, platform.canvasHeight));
    gtk_layout_put(GTK_LAYOUT(platform.layout), canvas, platform.canvasX, top);
    g_object_unref(canvas);
    platform.canvasExposed = false;
  }
}

// A menu is realized (its popup window made, not shown) when it is built:
// assistive technology may choose an entry of a menu that was never open
// (AT-SPI's doAction), and GTK then grabs for a menu without a window and
// complains (Gdk-CRITICAL in gtk_grab_add).
void RealizeMenu(GtkWidget* menu) {
  gtk_widget_realize(menu);
}

GtkWidget* CurrentMenu() {
  return platform.menus.empty() ? nullptr : platform.menus.back();
}

// Appends an entry to the menu being built; false (and nothing appended) when
// there is none.
bool Append(GtkWidget* entry) {
  GtkWidget* menu = CurrentMenu();
  if (!menu) {
    gtk_widget_destroy(entry);
    return false;
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  gtk_widget_show(entry);
  return true;
}

// Appends an entry labelled text that opens a menu of its own (a drop-down
// on the bar, or a submenu); the entries that follow go into that menu.
void AppendMenuOpening(const char* text) {
  GtkWidget* entry = gtk_menu_item_new_with_label(text);
  GtkWidget* menu = gtk_menu_new();
  g_signal_connect(menu, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), menu);
  RealizeMenu(menu);
  Append(entry);
  platform.menus.push_back(menu);
}

// Splits text on sep, keeping empty parts.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Turns a row of blue, green, red bytes into cairo's RGB24 words (0xXXRRGGBB).
// On a little-endian machine the bytes of a word already are blue, green,
// red in that order, so four pixels come from three words by shifts alone.
void CopyRow(const uint8_t* from, uint32_t* to, int width) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= width; x += 4, from += 12) {
      uint32_t w[3];
      std::memcpy(w, from, sizeof w);
      to[x] = 0xFF000000u | w[0];
      to[x + 1] = 0xFF000000u | w[0] >> 24 | w[1] << 8;
      to[x + 2] = 0xFF000000u | w[1] >> 16 | w[2] << 16;
      to[x + 3] = 0xFF000000u | w[2] >> 8;
    }
  }
  for (; x < width; ++x, from += 3) {
    to[x] = 0xFF000000u | uint32_t{from[2]} << 16 | uint32_t{from[1]} << 8 | from[0];
  }
}

GtkWindow* DialogParent() {
  return platform.window ? GTK_WINDOW(platform.window) : nullptr;
}

// After gtk_init: the save dialog keeps no recent-files list (switched off for
// this process only; the user's settings are not touched). Switched off, GTK
// would still write the list, emptied, from the default handler of the
// recent manager's "changed" signal, wiping other programs' entries: without
// that handler the list is never written.
void ConfigureToolkit() {
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER))->changed = nullptr;
}

}  // namespace

// ---- Start-up and shutdown ------------------------------------------------

bool UiInit() {
  if (platform.initialised) return true;
  PrepareProcess();
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("GDK_GL", "disable", TRUE);
  gdk_set_allowed_backends("x11,*");
  // Pango reads the font configuration in a thread of its own, started when
  // its font map is first asked for. Asked for now, that runs while GTK opens
  // the display, instead of holding up the menu bar's first layout; GTK then
  // takes the same map.
  pango_cairo_font_map_get_default();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    if (display && *display) {
      std::fprintf(stderr, "quorvile: cannot open display %s\n", display);
    } else {
      std::fprintf(stderr, "quorvile: cannot open a display (DISPLAY is not set)\n");
    }
    return false;
  }
  ConfigureToolkit();
  GuardProcess(GDK_IS_X11_DISPLAY(gdk_display_get_default()));
  platform.initialised = true;
  return true;
}

bool UiOpenWindow(const char* title, int clientWidth, int clientHeight) {
  if (!platform.initialised || platform.window) return false;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return false;
  platform.window = window;
  platform.clientWidth = clientWidth;
  platform.clientHeight = clientHeight;
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, title);
  SetIcon(w);
  gtk_window_set_resizable(w, FALSE);
  GdkGeometry geometry = {};
  geometry.min_width = geometry.max_width = clientWidth;
  geometry.min_height = geometry.max_height = clientHeight;
  geometry.win_gravity = GDK_GRAVITY_STATIC;
  gtk_window_set_geometry_hints(
      w, nullptr, &geometry,
      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_WIN_GRAVITY));
  gtk_window_set_gravity(w, GDK_GRAVITY_STATIC);

  // The GtkLayout is the client area: its size request is fixed, whatever it holds.
  platform.layout = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(platform.layout, clientWidth, clientHeight);
  gtk_container_add(GTK_CONTAINER(window), platform.layout);

  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMap), nullptr);

  // The window manager is asked for a frame that moves and closes only.
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_widget_add_events(window, GDK_PROPERTY_CHANGE_MASK);
  gtk_widget_realize(window);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
  gdk_window_set_decorations(
      gdkWindow, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
  if (GDK_IS_X11_WINDOW(gdkWindow)) {
    g_signal_connect(window, "property-notify-event", G_CALLBACK(OnPropertyNotify), nullptr);
    RequestFrameExtents(gdkWindow);
  }
  SetArrowCursor(window);

  // The frame is unknown until the window manager reports it: first the
  // client area is centred as if it were the whole window.
  CentreWindow({}, true);
  gtk_widget_show_all(window);
  CentreWindow({}, false);
  gtk_window_present(w);
  return true;
}

bool UiCreateCanvas(int x, int y, int width, int height) {
  if (!platform.layout || platform.canvas) return false;
  // An image surface made for the window: on X11 it lives in shared memory,
  // so a repaint hands the pixels to the X server without copying them.
  cairo_surface_t* pixels = gdk_window_create_similar_image_surface(
      gtk_widget_get_window(platform.window), CAIRO_FORMAT_RGB24, width, height, 1);
  if (!pixels || cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pixels);
    return false;
  }
  cairo_surface_flush(pixels);
  // White: every byte 0xFF, the unused top byte included.
  std::memset(cairo_image_surface_get_data(pixels), 0xFF,
              static_cast<size_t>(cairo_image_surface_get_stride(pixels)) * height);
  cairo_surface_mark_dirty(pixels);
  platform.canvasPixels = pixels;
  platform.canvasX = x;
  platform.canvasY = y;
  platform.canvasWidth = width;
  platform.canvasHeight = height;

  platform.canvas = gtk_drawing_area_new();
  gtk_widget_set_size_request(platform.canvas, width, height);
  gtk_widget_set_can_focus(platform.canvas, FALSE);
  // To assistive technology the canvas is a named picture.
  AtkObject* accessible = gtk_widget_get_accessible(platform.canvas);
  atk_object_set_role(accessible, ATK_ROLE_IMAGE);
  atk_object_set_name(accessible, "quorvile picture");
  g_signal_connect(platform.canvas, "draw", G_CALLBACK(OnCanvasDraw), nullptr);
  gtk_layout_put(GTK_LAYOUT(platform.layout), platform.canvas, x, y + platform.menuBarHeight);
  gtk_widget_show(platform.canvas);
  SetArrowCursor(platform.canvas);
  return true;
}

void UiShutDown() {
  platform.shuttingDown = true;
  ReleaseWindowSurface();  // while its X window still exists
  // A bar never attached belongs to no window, and the window's destruction
  // would not take it with it.
  if (platform.menuBar && !platform.menuBarAttached) {
    g_object_ref_sink(platform.menuBar);
    gtk_widget_destroy(platform.menuBar);
    g_object_unref(platform.menuBar);
  }
  if (platform.window) {
    GdkDisplay* display = gtk_widget_get_display(platform.window);
    gtk_widget_destroy(platform.window);  // takes the layout, canvas and bar with it
    gdk_display_flush(display);
  }
  if (platform.canvasPixels) cairo_surface_destroy(platform.canvasPixels);
  CleanUpProcess();
  // A fresh record, so that a later start-up in this process builds and
  // attaches everything again. GTK itself stays initialised.
  const bool initialised = platform.initialised;
  platform = GtkPlatform{};
  platform.initialised = initialised;
}

// ---- Menu bar -------------------------------------------------------------

bool UiCreateMenuBar() {
  if (!platform.layout || platform.menuBar) return false;
  platform.menuBar = gtk_menu_bar_new();
  platform.menus = {platform.menuBar};
  return true;
}

void UiAppendTitle(const char* text) {
  if (!platform.menuBar) return;
  platform.menus.resize(1);  // titles go on the bar itself
  AppendMenuOpening(text);
  if (!platform.menuBarAttached) AttachMenuBar();
}

void UiAppendItem(const char* text, int id) {
  if (platform.menus.size() < 2) return;  // an entry belongs in a drop-down
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_signal_connect(item, "activate", G_CALLBACK(OnMenuItem), GINT_TO_POINTER(id));
  Append(item);
}

void UiAppendSeparator() {
  if (platform.menus.size() < 2) return;
  Append(gtk_separator_menu_item_new());
}

void UiBeginSubmenu(const char* text) {
  if (platform.menus.size() < 2) return;
  AppendMenuOpening(text);
}

void UiEndSubmenu() {
  if (platform.menus.size() > 2) platform.menus.pop_back();
}

// ---- Events ---------------------------------------------------------------

UiEvent UiWaitEvent() {
  if (!platform.initialised) return {UiEventKind::kClose, 0};
  while (platform.events.empty()) gtk_main_iteration_do(TRUE);
  const UiEvent event = platform.events.front();
  platform.events.pop_front();
  return event;
}

// ---- Canvas ---------------------------------------------------------------

bool UiPaintCanvas(const Picture& picture) {
  if (!platform.canvas || !platform.canvasPixels) return false;
  cairo_surface_t* pixels = platform.canvasPixels;
  cairo_surface_flush(pixels);
  unsigned char* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  const int width = std::min(cairo_image_surface_get_width(pixels), kPictureWidth);
  const int height = std::min(cairo_image_surface_get_height(pixels), kPictureHeight);
  for (int y = 0; y < height; ++y) {
    CopyRow(PictureRow(picture, y),
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride), width);
  }
  cairo_surface_mark_dirty(pixels);
  RepaintCanvasNow();
  return true;
}

void UiDescribeCanvas(const char* text) {
  if (platform.canvas) atk_object_set_description(gtk_widget_get_accessible(platform.canvas), text);
}

// ---- Dialogs --------------------------------------------------------------

int ChooseColour() {
  if (!platform.initialised) return -1;
  // Titled like the Windows colour dialog; without a title the dialog would
  // be named after the program, like the main window.
  GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", DialogParent());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  const GdkRGBA black = {0, 0, 0, 1};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &black);
  int chosen = -1;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    GdkRGBA rgba;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    // GTK keeps channels as doubles in 0..1; 8-bit values come back exactly
    // when rounded.
    auto channel = [](double c) {
      return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
    };
    chosen = channel(rgba.red) | channel(rgba.green) << 8 | channel(rgba.blue) << 16;
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

std::string UiSaveFileDialog(const char* title, const std::string& suggestion, const char* pattern,
                             int filterIndex) {
  if (!platform.initialised) return "";
  // The buttons' labels in GTK's own translation, as in its other dialogs.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, DialogParent(), GTK_FILE_CHOOSER_ACTION_SAVE, g_dgettext(kGtkTextDomain, "_Cancel"),
      GTK_RESPONSE_CANCEL, g_dgettext(kGtkTextDomain, "_Save"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);

  const size_t slash = suggestion.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : suggestion.substr(0, slash + 1);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  gtk_file_chooser_set_current_name(chooser, suggestion.substr(folder.size()).c_str());

  // Pairs of description and wildcards ("*.bmp;*.dib"), one filter a pair.
  const std::vector<std::string> parts = Split(pattern, '|');
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, parts[i].c_str());
    for (const std::string& wildcard : Split(parts[i + 1], ';')) {
      gtk_file_filter_add_pattern(filter, wildcard.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    if (static_cast<int>(i / 2) == filterIndex) gtk_file_chooser_set_filter(chooser, filter);
  }

  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

void UiMessageBox(const char* title, const char* text) {
  if (!platform.initialised) return;
  GtkWidget* box = gtk_message_dialog_new(DialogParent(), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}
