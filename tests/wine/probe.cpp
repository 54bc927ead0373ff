// win32_probe: prints what Windows knows of every visible top-level window and
// its controls, one line each, for the drive of quorvile.exe in run.sh.
// Windows console program; user32 only. Texts are quoted; styles are in hex;
// handles are only compared with each other. Rectangles are x,y,width,height,
// a child's relative to its top-level window's client area.
//
//   top hwnd=0x1 pid=12 title="quorvile" class="..." style=0x.. exstyle=0x..
//       rect=x,y,w,h origin=x,y client=w,h enabled=1 owner=0x0 menu=1
//       focus=0x.. active=0x..
//   child top=0x1 parent=0x1 hwnd=0x2 id=1136 class="ComboBox" style=0x.. exstyle=0x..
//       rect=x,y,w,h visible=1 text="..." [items="a|b" count=2 selected=0]
//       [count=N for a list view] [image=0|1 for an icon control]
//   system foreground=0x1
//
// With arguments it acts instead, for the checks that need another program in
// front: `post HWND MESSAGE WPARAM` posts a message, `topmost HWND 0|1` makes
// a window topmost or not.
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

namespace {

std::string Text(HWND hwnd) {
  char text[512] = "";
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 2000, &length)) {
    return "";
  }
  return std::string(text, std::min<size_t>(length, sizeof text - 1));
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

// The items of a combo box, for the save dialog's file types. The wide
// messages, because wine hands other processes the items in UTF-16.
void PrintItems(HWND combo) {
  const auto count = static_cast<int>(Send(combo, CB_GETCOUNT));
  std::string items;
  for (int i = 0; i < count && i < 32; ++i) {
    wchar_t item[512] = L"";
    if (Send(combo, CB_GETLBTEXTLEN, i) >= 512) continue;
    Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    char narrow[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, item, -1, narrow, sizeof narrow, nullptr, nullptr);
    if (i > 0) items += "|";
    items += narrow;
  }
  std::printf(" items=\"%s\" count=%d selected=%d", items.c_str(), count,
              static_cast<int>(Send(combo, CB_GETCURSEL)));
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM param) {
  const HWND top = reinterpret_cast<HWND>(param);
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
  const std::string cls = ClassOf(hwnd);
  std::printf(
      "child top=0x%llx parent=0x%llx hwnd=0x%llx id=%d class=\"%s\" style=0x%lx exstyle=0x%lx "
      "rect=%ld,%ld,%ld,%ld visible=%d text=\"%s\"",
      Handle(top), Handle(GetParent(hwnd)), Handle(hwnd), GetDlgCtrlID(hwnd), cls.c_str(),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
      r.right - r.left, r.bottom - r.top, IsWindowVisible(hwnd) ? 1 : 0, Text(hwnd).c_str());
  if (cls == "ComboBox") PrintItems(hwnd);
  if (cls == "SysListView32")
    std::printf(" count=%d", static_cast<int>(Send(hwnd, LVM_GETITEMCOUNT)));
  if (cls == "Static" && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    std::printf(" image=%d", Send(hwnd, STM_GETICON) ? 1 : 0);
  }
  std::printf("\n");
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
      "top hwnd=0x%llx pid=%lu title=\"%s\" class=\"%s\" style=0x%lx exstyle=0x%lx "
      "rect=%ld,%ld,%ld,%ld origin=%ld,%ld client=%ld,%ld enabled=%d owner=0x%llx menu=%d "
      "focus=0x%llx active=0x%llx\n",
      Handle(hwnd), static_cast<unsigned long>(pid), Text(hwnd).c_str(), ClassOf(hwnd).c_str(),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
      r.right - r.left, r.bottom - r.top, origin.x, origin.y, c.right, c.bottom,
      IsWindowEnabled(hwnd) ? 1 : 0, Handle(GetWindow(hwnd, GW_OWNER)), GetMenu(hwnd) ? 1 : 0,
      Handle(gui.hwndFocus), Handle(gui.hwndActive));
  EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
  return TRUE;
}

HWND HandleArgument(const char* text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 0)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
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
    std::fprintf(stderr, "usage: win32_probe [post HWND MESSAGE WPARAM | topmost HWND 0|1]\n");
    return 2;
  }
  EnumWindows(PrintTop, 0);
  std::printf("system foreground=0x%llx\n", Handle(GetForegroundWindow()));
  return 0;
}
