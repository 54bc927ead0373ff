// The menu bar's contents as one table, built the same way on every platform.
#pragma once

#include <span>

enum class MenuEntryKind { kTitle, kItem, kSeparator, kBeginSubmenu, kEndSubmenu };

struct MenuEntry {
  MenuEntryKind kind;
  const char* text;  // null for separators and the end of a submenu
  int id;            // the MenuItemId reported for kItem, else -1
};

// The entries of the "file" menu in order, the nine paths included.
std::span<const MenuEntry> MenuTable();

// Builds the window's menu bar from MenuTable(). Returns false, building
// nothing, when the bar cannot be created.
bool BuildMenu();
