// win32_probe: prints what Windows knows of every visible top-level window and
// its controls, one JSON object a line, for the drive of quorvile.exe
// (tests/wine/drive.py). Windows console program; user32 only. Texts are
// UTF-8 strings; styles and handles are numbers (handles are only compared
// with each other). Rectangles are [x, y, width, height], a child's relative
// to its top-level window's client area.
//
//   {"kind": "top", "hwnd": 1, "pid": 12, "title": "quorvile", "class": "...",
//    "style": .., "exstyle": .., "rect": [x, y, w, h], "origin": [x, y],
//    "client": [w, h], "enabled": true, "owner": 0, "menu": true,
//    "focus": .., "active": ..}
//   {"kind": "child", "top": 1, "parent": 1, "hwnd": 2, "id": 1136,
//    "class": "ComboBox", "style": .., "exstyle": .., "rect": [..],
//    "visible": true, "text": "..." [, "items": ["a", "b"], "selected": 0]
//    [, "count": N for a list view] [, "image": bool for an icon control]}
//   {"kind": "system", "foreground": 1}
//
// With arguments it acts instead, for the checks that need another program in
// front: `post HWND MESSAGE WPARAM` posts a message, `topmost HWND 0|1` makes
// a window topmost or not. And it reads what the system and a program file
// say of themselves:
//   `dpi` prints the system's DPI and, at that DPI, the outer size of a
//     quorvile window with a 640x480 client area, the caption's and the menu
//     bar's heights, and the frame's border:
//     {"dpi": 144, "outer": [w, h], "caption": N, "menu": N, "border": [x, y]}
//   `resources FILE` prints FILE's version resource (its fixed part and the
//     U.S. English strings) and its manifest (RT_MANIFEST 1) as it is:
//     fixed file=1.0.0.0 product=1.0.0.0 / string NAME=VALUE / manifest, then
//     the XML (RT_MANIFEST is resource type 24).
// The probe is DPI-aware itself, so that it sees every window in device pixels.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>  // first: the other headers need it

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// text as a JSON string, quoted.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Texts as the window holds them, in UTF-8: the wide message, because wine
// hands other processes their texts in UTF-16.
std::string Utf8(const wchar_t* wide) {
  char narrow[2048] = "";
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

std::string Text(HWND hwnd) {
  wchar_t text[512] = L"";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                           2000, &length)) {
    return "";
  }
  text[std::min<size_t>(length, 511)] = L'\0';
  return Utf8(text);
}

std::string ClassOf(HWND hwnd) {
  char name[256] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

unsigned long long Handle(const void* h) {
  return reinterpret_cast<unsigned long long>(h);
}

DWORD_PTR Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
  return result;
}

// The items of a combo box, for the save dialog's file types.
void PrintItems(HWND combo) {
  const auto count = static_cast<int>(Send(combo, CB_GETCOUNT));
  std::string items;
  for (int i = 0; i < count && i < 32; ++i) {
    wchar_t item[512] = L"";
    if (Send(combo, CB_GETLBTEXTLEN, i) >= 512) continue;
    Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    if (i > 0) items += ", ";
    items += Json(Utf8(item));
  }
  std::printf(", \"items\": [%s], \"count\": %d, \"selected\": %d", items.c_str(), count,
              static_cast<int>(Send(combo, CB_GETCURSEL)));
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM param) {
  const HWND top = reinterpret_cast<HWND>(param);
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
  const std::string cls = ClassOf(hwnd);
  std::printf(
      "{\"kind\": \"child\", \"top\": %llu, \"parent\": %llu, \"hwnd\": %llu, \"id\": %d, "
      "\"class\": %s, \"style\": %lu, \"exstyle\": %lu, \"rect\": [%ld, %ld, %ld, %ld], "
      "\"visible\": %s, \"text\": %s",
      Handle(top), Handle(GetParent(hwnd)), Handle(hwnd), GetDlgCtrlID(hwnd), Json(cls).c_str(),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
      r.right - r.left, r.bottom - r.top, IsWindowVisible(hwnd) ? "true" : "false",
      Json(Text(hwnd)).c_str());
  if (cls == "ComboBox") PrintItems(hwnd);
  if (cls == "SysListView32")
    std::printf(", \"count\": %d", static_cast<int>(Send(hwnd, LVM_GETITEMCOUNT)));
  if (cls == "Static" && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    std::printf(", \"image\": %s", Send(hwnd, STM_GETICON) ? "true" : "false");
  }
  std::printf("}\n");
  return TRUE;
}

BOOL CALLBACK PrintTop(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
  RECT r, c;
  GetWindowRect(hwnd, &r);
  GetClientRect(hwnd, &c);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(thread, &gui);
  std::printf(
      "{\"kind\": \"top\", \"hwnd\": %llu, \"pid\": %lu, \"title\": %s, \"class\": %s, "
      "\"style\": %lu, \"exstyle\": %lu, \"rect\": [%ld, %ld, %ld, %ld], \"origin\": [%ld, %ld], "
      "\"client\": [%ld, %ld], \"enabled\": %s, \"owner\": %llu, \"menu\": %s, "
      "\"focus\": %llu, \"active\": %llu}\n",
      Handle(hwnd), static_cast<unsigned long>(pid), Json(Text(hwnd)).c_str(),
      Json(ClassOf(hwnd)).c_str(), static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
      r.right - r.left, r.bottom - r.top, origin.x, origin.y, c.right, c.bottom,
      IsWindowEnabled(hwnd) ? "true" : "false", Handle(GetWindow(hwnd, GW_OWNER)),
      GetMenu(hwnd) ? "true" : "false", Handle(gui.hwndFocus), Handle(gui.hwndActive));
  EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
  return TRUE;
}

// The quorvile window's outer size and the system parts, at the system's DPI.
int PrintDpi() {
  using ForSystem = UINT(WINAPI*)();
  using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  using Metrics = int(WINAPI*)(int, UINT);
  const HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto look = [&](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(user32, name));
  };
  const auto forSystem = reinterpret_cast<ForSystem>(look("GetDpiForSystem"));
  const auto adjust = reinterpret_cast<Adjust>(look("AdjustWindowRectExForDpi"));
  const auto metrics = reinterpret_cast<Metrics>(look("GetSystemMetricsForDpi"));
  if (!forSystem || !adjust || !metrics) {
    std::fprintf(stderr, "win32_probe: user32 lacks the DPI functions\n");
    return 1;
  }
  const UINT dpi = forSystem();
  RECT outer = {0, 0, 640, 480};
  adjust(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0, dpi);
  std::printf(
      "{\"dpi\": %u, \"outer\": [%ld, %ld], \"caption\": %d, \"menu\": %d, "
      "\"border\": [%ld, %ld]}\n",
      dpi, outer.right - outer.left, outer.bottom - outer.top, metrics(SM_CYCAPTION, dpi),
      metrics(SM_CYMENU, dpi), -outer.left, -outer.top - metrics(SM_CYCAPTION, dpi));
  return 0;
}

int PrintResources(const char* file) {
  const std::wstring name(file, file + std::strlen(file));  // ASCII names only
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoW(name.c_str(), 0, size, info.data())) {
    std::fprintf(stderr, "win32_probe: no version resource in %s\n", file);
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    std::printf("fixed file=%lu.%lu.%lu.%lu product=%lu.%lu.%lu.%lu\n",
                fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF,
                fixed->dwProductVersionMS >> 16, fixed->dwProductVersionMS & 0xFFFF,
                fixed->dwProductVersionLS >> 16, fixed->dwProductVersionLS & 0xFFFF);
  }
  for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                             L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    wchar_t* value = nullptr;
    if (VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
      std::printf("string %s=%s\n", Utf8(key).c_str(), Utf8(value).c_str());
    }
  }
  const HMODULE module = LoadLibraryExW(name.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  const HRSRC found =
      module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) {
    std::fprintf(stderr, "win32_probe: no manifest in %s\n", file);
    return 1;
  }
  std::printf("manifest\n");
  std::fwrite(LockResource(loaded), 1, SizeofResource(module, found), stdout);
  return 0;
}

HWND HandleArgument(const char* text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 0)));
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessDPIAware();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "dpi" && argc == 2) return PrintDpi();
  if (command == "resources" && argc == 3) return PrintResources(argv[2]);
  if (command == "post" && argc == 5) {
    const auto message = static_cast<UINT>(std::strtoul(argv[3], nullptr, 0));
    const auto wParam = static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 0));
    return PostMessageA(HandleArgument(argv[2]), message, wParam, 0) ? 0 : 1;
  }
  if (command == "topmost" && argc == 4) {
    const HWND after = std::strcmp(argv[3], "1") == 0 ? HWND_TOPMOST : HWND_NOTOPMOST;
    return SetWindowPos(HandleArgument(argv[2]), after, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
               ? 0
               : 1;
  }
  if (argc > 1) {
    std::fprintf(stderr,
                 "usage: win32_probe [post HWND MESSAGE WPARAM | topmost HWND 0|1 | dpi |"
                 " resources FILE]\n");
    return 2;
  }
  EnumWindows(PrintTop, 0);
  std::printf("{\"kind\": \"system\", \"foreground\": %llu}\n", Handle(GetForegroundWindow()));
  return 0;
}
