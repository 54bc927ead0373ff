// The menu table and its construction through the platform layer.
#include "app/menu.h"

#include "ui/ui.h"

namespace {

using enum MenuEntryKind;

// The path entry labelled n reports n + 3.
constexpr MenuEntry kMenuTable[] = {
    {kTitle, "file", -1},
    {kItem, "Save image..", 0},
    {kSeparator, nullptr, -1},
    {kItem, "Backgroundd color..", 2},
    {kItem, "Drawing color..", 3},
    {kSeparator, nullptr, -1},
    {kBeginSubmenu, "Paths", -1},
    {kItem, "1", 4},
    {kItem, "2", 5},
    {kItem, "3", 6},
    {kItem, "4", 7},
    {kItem, "5", 8},
    {kItem, "6", 9},
    {kItem, "7", 10},
    {kItem, "8", 11},
    {kItem, "9", 12},
    {kEndSubmenu, nullptr, -1},
    {kItem, "quit", 1},
};

}  // namespace

std::span<const MenuEntry> MenuTable() {
  return kMenuTable;
}

bool BuildMenu() {
  if (!UiCreateMenuBar()) return false;
  for (const MenuEntry& e : kMenuTable) {
    switch (e.kind) {
      case kTitle:
        UiAppendTitle(e.text);
        break;
      case kItem:
        UiAppendItem(e.text, e.id);
        break;
      case kSeparator:
        UiAppendSeparator();
        break;
      case kBeginSubmenu:
        UiBeginSubmenu(e.text);
        break;
      case kEndSubmenu:
        UiEndSubmenu();
        break;
    }
  }
  return true;
}
