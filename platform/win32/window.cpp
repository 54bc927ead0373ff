// quorvile's window-system layer for Windows, through the ANSI functions of
// user32, gdi32, comdlg32 and comctl32 (the save dialog's wide one, so that
// the chosen name comes back exactly).
//
// PLATFORM: Windows, 64-bit; built with mingw-w64 and tested under Wine.
//   The manifest declares per-monitor DPI awareness: Windows never stretches
//   the window, so the canvas is 640x480 device pixels, one screen pixel per
//   picture pixel, at any DPI. The frame, caption, menu bar and the system's
//   dialogs are drawn by Windows at the window's DPI; the outer size comes
//   from AdjustWindowRectExForDpi for that DPI (AdjustWindowRectEx where
//   user32 lacks it, before Windows 10 1607), at the start and whenever the
//   window moves to a monitor of another DPI.
// LIMITATIONS: one main window with one canvas and one menu bar. Text is
//   single-byte, in the ANSI code page (UTF-8 by the manifest on Windows 10
//   1903 and later); the save dialog's name comes back in it exactly, or with
//   "?", which no file name may hold, for each character it cannot encode.
//   Menus nest at most kMaxMenuDepth deep; a modal dialog disables at most
//   kMaxModalWindows other windows of the program.
// CONFIGURATION: none read.
// DEPENDENCIES: user32, gdi32, comdlg32, comctl32; ole32 and oleacc, loaded
//   at run time, for the canvas's role and description; icon resource 1 from
//   platform/win32/quorvile.rc. Files and paths are platform/win32/file_system.cpp's.
#ifdef UNICODE
#error "quorvile's Windows layer uses the ANSI functions; build without UNICODE"
#endif
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>  // first: the other headers need it

#include <commctrl.h>
#include <commdlg.h>
#include <initguid.h>  // oleacc.h's class, interface and property ids defined here
#include <oleacc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/file_system.h"
#include "platform/win32/text.h"
#include "platform/win32/window.h"
#include "platform/window.h"

namespace {

constexpr const char* kWindowClass = "QuorvileWindow";
constexpr const char* kCanvasClass = "QuorvileCanvas";
constexpr WORD kIconResource = 1;
constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
static_assert(kSaveFlags == 0x0008080C);
constexpr int kMaxMenuDepth = 8;
constexpr int kMaxModalWindows = 64;
constexpr int kEventQueueSize = 8;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, Windows 8.1 and later

// user32's DPI functions of Windows 10 1607 and later, looked up at run time.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

struct PlatformData {
  HINSTANCE instance;
  bool classesRegistered;
  HWND window;                    // the main window
  int clientWidth, clientHeight;  // its client area without the menu bar, in device pixels

  GetDpiForWindowFunction getDpiForWindow;  // null where user32 lacks them
  GetDpiForSystemFunction getDpiForSystem;
  AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi;
  HWND canvas;  // its child window, painted from canvasBits

  // The canvas buffer: a 24-bit bottom-up DIB section, selected into canvasDc.
  // Its rows lie in memory as the Picture's do, bottom row first.
  HBITMAP canvasBitmap;
  HDC canvasDc;
  HGDIOBJ canvasDcInitialBitmap;  // to select back before deleting canvasDc
  uint8_t* canvasBits;
  int canvasWidth, canvasHeight, canvasStride;

  HMENU bar;
  bool barAttached;               // once attached, the window owns and destroys the bar
  HMENU building[kMaxMenuDepth];  // [depth] receives the appended entries; [0] is the bar
  int depth;

  // Events seen by the window procedure, waiting for UiWaitEvent.
  UiEvent events[kEventQueueSize];
  int firstEvent, eventCount;

  COLORREF customColours[16];  // the colour dialog's custom colours, kept for the run

  // oleacc's annotation service, through which the canvas is a graphic with
  // a description for accessibility tools; null where COM or oleacc is
  // missing. ole32 is looked up at run time, as the DPI functions are.
  HMODULE ole32;
  bool comInitialised;
  IAccPropServices* accessibility;
};

}  // namespace

// The layer's one state record; nothing outside this file sees a handle.
static PlatformData platform;

namespace {

// A function of user32 by name, as the type it has, or null.
template <typename Function>
Function User32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const FARPROC found = user32 ? GetProcAddress(user32, name) : nullptr;
  // Through void (*)(), the one function type that converts without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The outer size of a window whose client area, menu bar excluded, is the
// program's at this DPI (0: as AdjustWindowRectEx sees the system).
bool OuterSize(UINT dpi, SIZE& size) {
  RECT outer = {0, 0, platform.clientWidth, platform.clientHeight};
  const BOOL adjusted = dpi != 0 && platform.adjustWindowRectExForDpi
                            ? platform.adjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, 0, dpi)
                            : AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  size = {outer.right - outer.left, outer.bottom - outer.top};
  return adjusted != 0;
}

// The window moved to a monitor of another DPI: it goes where Windows
// suggests, at the size that keeps its client area, whatever size was
// suggested with it (that one scales the client area too).
void FollowDpi(HWND hwnd, UINT dpi, const RECT& suggested) {
  SIZE size;
  if (!OuterSize(dpi, size)) return;
  SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void PushEvent(UiEvent event) {
  if (platform.eventCount == kEventQueueSize) return;  // a user cannot get this far ahead
  platform.events[(platform.firstEvent + platform.eventCount) % kEventQueueSize] = event;
  ++platform.eventCount;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu choices only: they carry notification code 0 and no control.
      if (HIWORD(wParam) == 0 && lParam == 0) PushEvent({UiEventKind::kMenu, LOWORD(wParam)});
      return 0;
    case WM_CLOSE:
      // Close box, Alt+F4 and the system menu's "Close" all arrive here. Only
      // report it: the window stays until UiShutDown destroys it.
      PushEvent({UiEventKind::kClose, 0});
      return 0;
    case kDpiChanged:
      FollowDpi(hwnd, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      BitBlt(dc, 0, 0, platform.canvasWidth, platform.canvasHeight, platform.canvasDc, 0, 0,
             SRCCOPY);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the copy covers every pixel
    case WM_SETFOCUS:
      // The canvas never holds the keyboard focus; the main window keeps it.
      SetFocus(GetParent(hwnd));
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void FreeCanvasBuffer() {
  if (platform.canvasDc) {
    SelectObject(platform.canvasDc, platform.canvasDcInitialBitmap);
    DeleteDC(platform.canvasDc);
  }
  if (platform.canvasBitmap) DeleteObject(platform.canvasBitmap);
  platform.canvasDc = nullptr;
  platform.canvasBitmap = nullptr;
  platform.canvasBits = nullptr;
}

// The windows a modal dialog or message box must keep from taking input.
struct ModalScope {
  HWND owner;  // the dialog's owner: the foreground window when it is ours, else none
  HWND foreground;
  HWND disabled[kMaxModalWindows];
  bool wasTopmost[kMaxModalWindows];
  int count;
};

BOOL CALLBACK CollectModalWindow(HWND hwnd, LPARAM param) {
  ModalScope& scope = *reinterpret_cast<ModalScope*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != GetCurrentProcessId() || hwnd == scope.foreground) return TRUE;
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return TRUE;
  if (scope.count == kMaxModalWindows) return FALSE;
  scope.disabled[scope.count] = hwnd;
  scope.wasTopmost[scope.count] = (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  ++scope.count;
  return TRUE;
}

// Picks the owner and disables every other visible, enabled top-level window
// of the program (a topmost one also stops being topmost, so that it cannot
// cover the dialog). The owner itself is disabled by the dialog.
void BeginModal(ModalScope& scope) {
  scope = ModalScope{};
  scope.foreground = GetForegroundWindow();
  DWORD process = 0;
  if (scope.foreground) GetWindowThreadProcessId(scope.foreground, &process);
  scope.owner = process == GetCurrentProcessId() ? scope.foreground : nullptr;
  EnumWindows(CollectModalWindow, reinterpret_cast<LPARAM>(&scope));
  for (int i = 0; i < scope.count; ++i) {
    EnableWindow(scope.disabled[i], FALSE);
    if (scope.wasTopmost[i]) {
      SetWindowPos(scope.disabled[i], HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

// Enables exactly the windows BeginModal disabled, topmost again where they were.
void EndModal(const ModalScope& scope) {
  for (int i = 0; i < scope.count; ++i) {
    EnableWindow(scope.disabled[i], TRUE);
    if (scope.wasTopmost[i]) {
      SetWindowPos(scope.disabled[i], HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

// Appends a popup menu under text to the menu being built and returns it, or
// null when it cannot be made.
HMENU AppendPopup(const char* text) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  if (!AppendMenuA(platform.building[platform.depth], MF_POPUP | MF_STRING,
                   reinterpret_cast<UINT_PTR>(popup), text)) {
    DestroyMenu(popup);
    return nullptr;
  }
  return popup;
}

}  // namespace

// ---- Pure pieces ----------------------------------------------------------

std::string SaveDialogFilter(const char* pattern) {
  std::string filter = pattern;
  std::replace(filter.begin(), filter.end(), '|', '\0');
  filter.append(2, '\0');
  return filter;
}

void SplitSaveSuggestion(const std::string& suggestion, std::string& directory,
                         char (&name)[kSaveNameBuffer]) {
  size_t cut = 0;
  for (size_t i = suggestion.size(); i > 0; --i) {
    if (FsIsPathSeparator(suggestion[i - 1])) {
      cut = i;
      break;
    }
  }
  directory = suggestion.substr(0, cut);
  const size_t length = std::min(suggestion.size() - cut, sizeof name - 1);
  std::memcpy(name, suggestion.data() + cut, length);
  name[length] = '\0';
}

int CentredOrigin(int screen, int outer) {
  return (screen - std::min(outer, screen)) / 2;
}

// ---- Start-up and shutdown ------------------------------------------------

bool UiInit() {
  platform.instance = GetModuleHandleA(nullptr);
  platform.getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  platform.getDpiForSystem = User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
  platform.adjustWindowRectExForDpi =
      User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  // The common dialogs draw with comctl32's controls.
  const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSA window = {};
  window.lpfnWndProc = WindowProc;
  window.hInstance = platform.instance;
  window.hIcon = LoadIconA(platform.instance, MAKEINTRESOURCEA(kIconResource));
  window.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window.lpszClassName = kWindowClass;

  WNDCLASSA canvas = {};
  canvas.lpfnWndProc = CanvasProc;
  canvas.hInstance = platform.instance;
  canvas.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  canvas.lpszClassName = kCanvasClass;

  platform.classesRegistered = RegisterClassA(&window) != 0 && RegisterClassA(&canvas) != 0;
  return platform.classesRegistered;
}

bool UiOpenWindow(const char* title, int clientWidth, int clientHeight) {
  if (!platform.classesRegistered || platform.window) return false;
  // The outer size for the client area alone: the menu bar comes later and
  // takes its height from the client area. It is made at the system's DPI,
  // the primary monitor's, where it is centred.
  platform.clientWidth = clientWidth;
  platform.clientHeight = clientHeight;
  const UINT systemDpi = platform.getDpiForSystem ? platform.getDpiForSystem() : 0;
  SIZE outer;
  if (!OuterSize(systemDpi, outer)) return false;
  const int x = CentredOrigin(GetSystemMetrics(SM_CXSCREEN), outer.cx);
  const int y = CentredOrigin(GetSystemMetrics(SM_CYSCREEN), outer.cy);
  platform.window = CreateWindowExA(0, kWindowClass, title, kWindowStyle, x, y, outer.cx, outer.cy,
                                    nullptr, nullptr, platform.instance, nullptr);
  if (!platform.window) return false;
  // Its own DPI, should it differ: the same place, the size for that DPI.
  const UINT dpi = platform.getDpiForWindow ? platform.getDpiForWindow(platform.window) : 0;
  if (dpi != 0 && dpi != systemDpi) FollowDpi(platform.window, dpi, RECT{x, y, 0, 0});
  ShowWindow(platform.window, SW_SHOWNORMAL);  // shows and activates
  UpdateWindow(platform.window);
  return true;
}

// The canvas to accessibility tools (MSAA, and UI Automation through it):
// its name is its window text, its role a graphic, its description set by
// UiDescribeCanvas. Without COM the canvas keeps its name alone.
void AnnotateCanvas() {
  using CoInitializeExFunction = HRESULT(WINAPI*)(void*, DWORD);
  using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
  platform.ole32 = LoadLibraryA("ole32.dll");
  if (!platform.ole32) return;
  const auto coInitializeEx = reinterpret_cast<CoInitializeExFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(platform.ole32, "CoInitializeEx")));
  const auto coCreateInstance = reinterpret_cast<CoCreateInstanceFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(platform.ole32, "CoCreateInstance")));
  if (!coInitializeEx || !coCreateInstance) return;
  // S_FALSE: already initialised on this thread, which must be undone all the same.
  const HRESULT initialised = coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  platform.comInitialised = initialised == S_OK || initialised == S_FALSE;
  void* services = nullptr;
  if (FAILED(coCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, &services)) ||
      !services) {
    return;
  }
  platform.accessibility = static_cast<IAccPropServices*>(services);
  VARIANT role = {};
  role.vt = VT_I4;
  role.lVal = ROLE_SYSTEM_GRAPHIC;
  platform.accessibility->SetHwndProp(platform.canvas, static_cast<DWORD>(OBJID_CLIENT),
                                      CHILDID_SELF, PROPID_ACC_ROLE, role);
}

void ReleaseAnnotations() {
  if (platform.accessibility) {
    MSAAPROPID props[] = {PROPID_ACC_ROLE, PROPID_ACC_DESCRIPTION};
    if (platform.canvas) {
      platform.accessibility->ClearHwndProps(platform.canvas, static_cast<DWORD>(OBJID_CLIENT),
                                             CHILDID_SELF, props, 2);
    }
    platform.accessibility->Release();
  }
  if (platform.comInitialised) {
    using CoUninitializeFunction = void(WINAPI*)();
    const auto coUninitialize = reinterpret_cast<CoUninitializeFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(platform.ole32, "CoUninitialize")));
    if (coUninitialize) coUninitialize();
  }
  if (platform.ole32) FreeLibrary(platform.ole32);
}

bool UiCreateCanvas(int x, int y, int width, int height) {
  if (!platform.window || platform.canvas || width <= 0 || height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: bottom-up, the Picture's row order
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  platform.canvasBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  platform.canvasDc = CreateCompatibleDC(nullptr);
  if (!platform.canvasBitmap || !platform.canvasDc || !bits) {
    FreeCanvasBuffer();
    return false;
  }
  platform.canvasDcInitialBitmap = SelectObject(platform.canvasDc, platform.canvasBitmap);
  platform.canvasBits = static_cast<uint8_t*>(bits);
  platform.canvasWidth = width;
  platform.canvasHeight = height;
  platform.canvasStride = (width * 3 + 3) & ~3;  // DIB rows are padded to 4 bytes
  std::memset(platform.canvasBits, 0xFF, static_cast<size_t>(platform.canvasStride) * height);

  // The window text is the name accessibility tools (MSAA, UI Automation)
  // give the canvas.
  platform.canvas = CreateWindowExA(0, kCanvasClass, "quorvile picture", WS_CHILD | WS_VISIBLE, x, y,
                                    width, height, platform.window, nullptr, platform.instance,
                                    nullptr);
  if (!platform.canvas) {
    FreeCanvasBuffer();
    return false;
  }
  UpdateWindow(platform.canvas);
  AnnotateCanvas();
  return true;
}

void UiShutDown() {
  ReleaseAnnotations();  // while the canvas still exists
  // The window takes the canvas and an attached menu bar with it.
  if (platform.window) DestroyWindow(platform.window);
  if (platform.bar && !platform.barAttached) DestroyMenu(platform.bar);
  FreeCanvasBuffer();
  if (platform.classesRegistered) {
    UnregisterClassA(kCanvasClass, platform.instance);
    UnregisterClassA(kWindowClass, platform.instance);
  }
  platform = PlatformData{};
}

// ---- Menu bar -------------------------------------------------------------

bool UiCreateMenuBar() {
  if (!platform.window || platform.bar) return false;
  platform.bar = CreateMenu();
  platform.building[0] = platform.bar;
  platform.depth = 0;
  return platform.bar != nullptr;
}

void UiAppendTitle(const char* text) {
  if (!platform.bar) return;
  platform.depth = 0;
  HMENU popup = AppendPopup(text);
  if (!popup) return;
  platform.building[1] = popup;
  platform.depth = 1;
  if (!platform.barAttached) {
    // The window is not resized: the bar takes its height from the client area.
    platform.barAttached = SetMenu(platform.window, platform.bar) != 0;
  } else {
    DrawMenuBar(platform.window);
  }
}

void UiAppendItem(const char* text, int id) {
  if (!platform.bar) return;
  AppendMenuA(platform.building[platform.depth], MF_STRING, static_cast<UINT_PTR>(id), text);
}

void UiAppendSeparator() {
  if (!platform.bar) return;
  AppendMenuA(platform.building[platform.depth], MF_SEPARATOR, 0, nullptr);
}

void UiBeginSubmenu(const char* text) {
  if (!platform.bar || platform.depth + 1 == kMaxMenuDepth) return;
  HMENU popup = AppendPopup(text);
  if (!popup) return;
  platform.building[++platform.depth] = popup;
}

void UiEndSubmenu() {
  if (platform.depth > 1) --platform.depth;
}

// ---- Events ---------------------------------------------------------------

UiEvent UiWaitEvent() {
  while (platform.eventCount == 0) {
    MSG message;
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) return {UiEventKind::kClose, 0};  // WM_QUIT, or no queue left
    TranslateMessage(&message);  // Alt+letter and F10 reach the menu bar through it
    DispatchMessageA(&message);
  }
  const UiEvent event = platform.events[platform.firstEvent];
  platform.firstEvent = (platform.firstEvent + 1) % kEventQueueSize;
  --platform.eventCount;
  return event;
}

// ---- Canvas ---------------------------------------------------------------

// The description goes to oleacc's annotation service, which wants UTF-16;
// the text is the program's own, in ASCII.
void UiDescribeCanvas(const char* text) {
  if (!platform.canvas || !platform.accessibility) return;
  wchar_t wide[128];
  size_t n = 0;
  for (; text[n] != 0 && n + 1 < sizeof wide / sizeof wide[0]; ++n) {
    wide[n] = static_cast<unsigned char>(text[n]);
  }
  wide[n] = 0;
  platform.accessibility->SetHwndPropStr(platform.canvas, static_cast<DWORD>(OBJID_CLIENT),
                                         CHILDID_SELF, PROPID_ACC_DESCRIPTION, wide);
}

bool UiPaintCanvas(const Picture& picture) {
  if (!platform.canvas) return false;
  GdiFlush();  // GDI must be done with the DIB section before its bits are written
  // A canvas of the picture's size keeps its rows as the picture does,
  // bottom-up and unpadded (1920 bytes is a multiple of 4): one copy.
  if (platform.canvasWidth == kPictureWidth && platform.canvasHeight == kPictureHeight &&
      platform.canvasStride == kPictureStride) {
    std::memcpy(platform.canvasBits, picture.bgr.data(), kPictureBytes);
  } else {
    const int rows = std::min(platform.canvasHeight, kPictureHeight);
    const size_t rowBytes = static_cast<size_t>(std::min(platform.canvasWidth, kPictureWidth)) * 3;
    for (int y = 0; y < rows; ++y) {  // y from the top; bottom-up rows count from the end
      uint8_t* row = platform.canvasBits +
                     static_cast<size_t>(platform.canvasHeight - 1 - y) * platform.canvasStride;
      std::memcpy(row, PictureRow(picture, y), rowBytes);
    }
  }
  InvalidateRect(platform.canvas, nullptr, FALSE);
  UpdateWindow(platform.canvas);  // repaints now, not at the next turn of the loop
  return true;
}

// ---- Dialogs --------------------------------------------------------------

int ChooseColour() {
  // Every opening starts on black, in the first custom colour too; the other
  // fifteen keep what the user put there earlier in the run.
  platform.customColours[0] = 0;
  ModalScope scope;
  BeginModal(scope);
  CHOOSECOLORA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = scope.owner;
  dialog.rgbResult = 0;
  dialog.lpCustColors = platform.customColours;
  dialog.Flags = CC_RGBINIT;  // alone: the custom half starts folded
  const BOOL chosen = ChooseColorA(&dialog);
  EndModal(scope);
  return chosen ? static_cast<int>(dialog.rgbResult & 0xFFFFFF) : -1;
}

std::string UiSaveFileDialog(const char* title, const std::string& suggestion, const char* pattern,
                             int filterIndex) {
  // The wide dialog, so that the chosen name comes back exactly or with "?"
  // (GetSaveFileNameA would put a look-alike of another file's name for a
  // character the code page lacks).
  const std::wstring filter = WideText(SaveDialogFilter(pattern), kActiveCodePage);
  const std::wstring wideTitle = WideText(title, kActiveCodePage);
  std::string directory;
  char narrowName[kSaveNameBuffer];
  SplitSaveSuggestion(suggestion, directory, narrowName);
  const std::wstring wideDirectory = WideText(directory, kActiveCodePage);
  wchar_t name[kSaveNameBuffer] = L"";
  const std::wstring suggested = WideText(narrowName, kActiveCodePage);
  suggested.copy(name, std::min<size_t>(suggested.size(), kSaveNameBuffer - 1));
  ModalScope scope;
  BeginModal(scope);
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = scope.owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex) + 1;  // Win32 counts the pairs from 1
  dialog.lpstrFile = name;
  dialog.nMaxFile = kSaveNameBuffer;
  dialog.lpstrInitialDir = directory.empty() ? nullptr : wideDirectory.c_str();
  dialog.lpstrTitle = wideTitle.c_str();
  dialog.Flags = kSaveFlags;
  const BOOL chosen = GetSaveFileNameW(&dialog);
  EndModal(scope);
  std::string chosenName;
  // A name the code page cannot hold keeps its "?": its save fails with the
  // program's message instead of writing another file.
  if (chosen) NarrowText(name, kActiveCodePage, chosenName);
  return chosenName;
}

void UiMessageBox(const char* title, const char* text) {
  ModalScope scope;
  BeginModal(scope);
  MessageBoxA(scope.owner, text, title, MB_OK | MB_APPLMODAL);
  EndModal(scope);
}
