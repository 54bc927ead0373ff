// win32_probe: prints what Windows knows of every visible top-level window and
// its controls, one line each, for the drive of quorvile.exe in run.sh.
// Windows console program; user32 only. Texts are quoted; numbers in hex
// are styles, handles are only compared with each other.
//
//   top hwnd=0x1 pid=12 title="quorvile" class="..." style=0x.. exstyle=0x..
//       rect=x,y,w,h client=w,h enabled=1 owner=0x0 menu=1 icon=1 cursor=0x..
//       focus=0x.. active=0x..
//   child parent=0x1 hwnd=0x2 id=1136 class="ComboBox" style=0x.. exstyle=0x..
//       rect=x,y,w,h visible=1 text="..." [items="a|b" selected=0]
//   system foreground=0x1 arrow=0x..
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX  // std::min, not the macro
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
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

unsigned long long Handle(const void* h) { return reinterpret_cast<unsigned long long>(h); }

// The items of a combo box, for the save dialog's file types.
void PrintItems(HWND combo) {
  DWORD_PTR count = 0, selected = 0;
  SendMessageTimeoutA(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
  SendMessageTimeoutA(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
  std::string items;
  for (DWORD_PTR i = 0; i < count && i < 32; ++i) {
    char item[512] = "";
    DWORD_PTR length = 0;
    SendMessageTimeoutA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG,
                        2000, &length);
    if (i > 0) items += "|";
    items += item;
  }
  std::printf(" items=\"%s\" selected=%d", items.c_str(), static_cast<int>(selected));
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM param) {
  const HWND parent = reinterpret_cast<HWND>(param);
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  const std::string cls = ClassOf(hwnd);
  std::printf("child parent=0x%llx hwnd=0x%llx id=%d class=\"%s\" style=0x%lx exstyle=0x%lx "
              "rect=%ld,%ld,%ld,%ld visible=%d text=\"%s\"",
              Handle(GetParent(hwnd)), Handle(hwnd), GetDlgCtrlID(hwnd), cls.c_str(),
              static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
              r.right - r.left, r.bottom - r.top, IsWindowVisible(hwnd) ? 1 : 0,
              Text(hwnd).c_str());
  if (cls == "ComboBox") PrintItems(hwnd);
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
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(thread, &gui);
  std::printf("top hwnd=0x%llx pid=%lu title=\"%s\" class=\"%s\" style=0x%lx exstyle=0x%lx "
              "rect=%ld,%ld,%ld,%ld client=%ld,%ld enabled=%d owner=0x%llx menu=%d icon=%d "
              "cursor=0x%llx focus=0x%llx active=0x%llx\n",
              Handle(hwnd), static_cast<unsigned long>(pid), Text(hwnd).c_str(),
              ClassOf(hwnd).c_str(), static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_EXSTYLE)), r.left, r.top,
              r.right - r.left, r.bottom - r.top, c.right, c.bottom, IsWindowEnabled(hwnd) ? 1 : 0,
              Handle(GetWindow(hwnd, GW_OWNER)), GetMenu(hwnd) ? 1 : 0,
              GetClassLongPtrA(hwnd, GCLP_HICON) ? 1 : 0,
              static_cast<unsigned long long>(GetClassLongPtrA(hwnd, GCLP_HCURSOR)),
              Handle(gui.hwndFocus), Handle(gui.hwndActive));
  EnumChildWindows(hwnd, PrintChild, reinterpret_cast<LPARAM>(hwnd));
  return TRUE;
}

}  // namespace

int main() {
  EnumWindows(PrintTop, 0);
  std::printf("system foreground=0x%llx arrow=0x%llx\n", Handle(GetForegroundWindow()),
              Handle(LoadCursorA(nullptr, IDC_ARROW)));
  return 0;
}
