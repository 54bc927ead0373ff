// Prints the menu bar the program builds, one line per item and submenu, for
// the end-to-end drives: the label, the id the window system reports, and
// the keys that reach it. The bar comes from BuildMenu itself, run over the
// recording fake window system, so the drives follow the table.
//
// Each line holds five fields separated by tabs:
//   kind   "item" or "submenu"
//   label  the entry's text
//   id     the item's id, "-" for a submenu
//   down   F10, then Down for each selectable entry up to it (separators are
//          skipped); into a submenu Right, which opens it on its first entry,
//          then Down within it; Return for an item. A submenu's keys open it.
//   up     the same through the wrap-around: F10 and Down open the menu on
//          its first entry, then Up from there to the entry
// GTK and Windows both move through a menu so. Only one title is handled:
// a second one exits with status 1, as does a label given twice.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/menu.h"
#include "platform/fake/window.h"

namespace {

struct Entry {
  std::string kind, label, id;
  std::vector<int> steps;  // the selectable entry's 1-based place in each menu on its way
};

std::string Repeat(const char* key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += std::string(" ") + key;
  return keys;
}

// steps[0] is the place in the title's menu of `tops` entries.
std::string Route(const Entry& e, int tops, bool up) {
  std::string keys = "F10";
  const int top = e.steps[0];
  keys += up ? " Down" + Repeat("Up", (tops - top + 1) % tops) : Repeat("Down", top);
  for (size_t level = 1; level < e.steps.size(); ++level) {
    keys += " Right" + Repeat("Down", e.steps[level] - 1);
  }
  if (e.kind == "submenu") keys += " Right";
  if (e.kind == "item") keys += " Return";
  return keys;
}

}  // namespace

int main() {
  if (!BuildMenu()) return 1;
  std::vector<Entry> entries;
  std::vector<int> places;  // entries so far in each open menu, the title's first
  int titles = 0;
  for (const std::string& call : Fake().calls) {
    const size_t space = call.find(' ');
    const std::string name = call.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : call.substr(space + 1);
    if (name == "UiAppendTitle") {
      if (++titles > 1) {
        std::fprintf(stderr, "menu_routes: no route is known into a second title\n");
        return 1;
      }
      places = {0};
    } else if (name == "UiAppendItem" || name == "UiBeginSubmenu") {
      ++places.back();
      if (name == "UiAppendItem") {
        const size_t last = rest.rfind(' ');
        entries.push_back({"item", rest.substr(0, last), rest.substr(last + 1), places});
      } else {
        entries.push_back({"submenu", rest, "-", places});
        places.push_back(0);
      }
    } else if (name == "UiEndSubmenu") {
      places.pop_back();
    }
  }
  std::set<std::string> labels;
  for (const Entry& e : entries) {
    if (!labels.insert(e.label).second) {
      std::fprintf(stderr, "menu_routes: the label \"%s\" is given twice\n", e.label.c_str());
      return 1;
    }
  }
  const int tops = places.empty() ? 0 : places[0];
  for (const Entry& e : entries) {
    std::printf("%s\t%s\t%s\t%s\t%s\n", e.kind.c_str(), e.label.c_str(), e.id.c_str(),
                Route(e, tops, false).c_str(), Route(e, tops, true).c_str());
  }
  return 0;
}
