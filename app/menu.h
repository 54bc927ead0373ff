// The "file" menu as one table: each entry's label, the MenuItemId it reports
// and the command it runs, in the order the menu shows them. Both platforms
// build their menu bar from it and Dispatch runs its commands, so the three
// cannot drift apart. Portable.
//
// Adding an entry is one row of the table and its command; the table's
// compile-time checks reject an id given twice, a gap in the ids, and a path
// entry whose label, path and id disagree.
#pragma once

#include "app/app.h"
#include "paths/path_table.h"

enum class MenuEntryKind { kTitle, kItem, kSeparator, kBeginSubmenu, kEndSubmenu };

// What an item does when chosen; it receives the entry's arg.
using MenuCommand = void (*)(int arg);

struct MenuEntry {
  MenuEntryKind kind;
  const char* text = nullptr;     // null for separators and the end of a submenu
  MenuItemId id = -1;             // the id the window system reports, for kItem only
  MenuCommand command = nullptr;  // kItem only
  int arg = 0;                    // the path number, for the path entries
};

// The item that reports id, or null when no item does.
const MenuEntry* FindMenuItem(MenuItemId id);

// The id of the item that shows path, or -1 when no item does.
MenuItemId PathMenuItem(PathId path);

// Builds the window's menu bar from the table. Returns false, building
// nothing, when the bar cannot be created.
bool BuildMenu();
