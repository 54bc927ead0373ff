// The menu table, its commands, and the menu bar built from it. Portable;
// reaches the window system through platform/window.h.
#include "app/menu.h"

#include <array>
#include <iterator>

#include "app/draw_path.h"
#include "app/save_picture.h"
#include "platform/window.h"

namespace {

using enum MenuEntryKind;

void Save(int) {
  SavePicture();
}

// The event loop stops after this command, and ShutDown follows.
void Quit(int) {
  app.quitRequested = true;
}

// A cancelled dialog changes nothing and redraws nothing.
void ChangeColour(Colour AppState::*field) {
  const int chosen = ChooseColour();
  if (chosen > -1) {
    app.*field = static_cast<Colour>(chosen);
    DrawPath(app.currentPath);
  }
}

void ChangeBackground(int) {
  ChangeColour(&AppState::backgroundColour);
}

void ChangeDrawing(int) {
  ChangeColour(&AppState::drawingColour);
}

// Choosing the path already on show draws it again.
void ShowPath(int path) {
  app.currentPath = path;
  DrawPath(path);
}

// kind, label, id, command, arg. The ids are the window system's command
// identifiers; "quit" comes last in the menu but has id 1.
constexpr MenuEntry kMenuTable[] = {
    {kTitle, "file"},
    {kItem, "Save image..", 0, Save},
    {kSeparator},
    {kItem, "Backgroundd color..", 2, ChangeBackground},
    {kItem, "Drawing color..", 3, ChangeDrawing},
    {kSeparator},
    {kBeginSubmenu, "Paths"},
    {kItem, "1", 4, ShowPath, 1},
    {kItem, "2", 5, ShowPath, 2},
    {kItem, "3", 6, ShowPath, 3},
    {kItem, "4", 7, ShowPath, 4},
    {kItem, "5", 8, ShowPath, 5},
    {kItem, "6", 9, ShowPath, 6},
    {kItem, "7", 10, ShowPath, 7},
    {kItem, "8", 11, ShowPath, 8},
    {kItem, "9", 12, ShowPath, 9},
    {kEndSubmenu},
    {kItem, "quit", 1, Quit},
};

constexpr int kEntries = static_cast<int>(std::size(kMenuTable));

constexpr int kItems = [] {
  int items = 0;
  for (const MenuEntry& e : kMenuTable) items += e.kind == kItem;
  return items;
}();

// The position in kMenuTable of the item with each id, -1 where none has it.
constexpr std::array<int, kItems> kItemPosition = [] {
  std::array<int, kItems> position{};
  position.fill(-1);
  for (int i = 0; i < kEntries; ++i) {
    const MenuItemId id = kMenuTable[i].id;
    if (kMenuTable[i].kind == kItem && id >= 0 && id < kItems) position[id] = i;
  }
  return position;
}();

// The ids are 0 up to the number of items, each at the position recorded for
// it: with as many ids as items, none is missing, doubled or out of range.
// Only items carry an id and a command, and every item has both.
constexpr bool IdsAndPositionsAgree() {
  for (MenuItemId id = 0; id < kItems; ++id) {
    if (kItemPosition[id] < 0 || kMenuTable[kItemPosition[id]].id != id) return false;
  }
  for (const MenuEntry& e : kMenuTable) {
    const bool item = e.kind == kItem;
    if (item != (e.command != nullptr) || (!item && e.id != -1) || (item && !e.text)) {
      return false;
    }
  }
  return true;
}
static_assert(IdsAndPositionsAgree(), "each MenuItemId from 0 up must belong to exactly one item");

// The path entries, in order, are labelled "1" to "9", show the path their
// label names, and report that number plus 3.
constexpr bool PathEntriesAgree() {
  PathId next = kFirstPath;
  for (const MenuEntry& e : kMenuTable) {
    if (e.command != ShowPath) continue;
    if (e.arg != next || e.text[0] != '0' + next || e.text[1] != '\0' || e.id != next + 3) {
      return false;
    }
    ++next;
  }
  return next == kLastPath + 1;
}
static_assert(PathEntriesAgree(), "the entry labelled n shows path n and reports n + 3");

}  // namespace

const MenuEntry* FindMenuItem(MenuItemId id) {
  // Compared, never offset: any int is a safe argument.
  if (id < 0 || id >= kItems) return nullptr;
  return &kMenuTable[kItemPosition[id]];
}

MenuItemId PathMenuItem(PathId path) {
  for (const MenuEntry& e : kMenuTable) {
    if (e.command == ShowPath && e.arg == path) return e.id;
  }
  return -1;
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
