// What the menu bar shows, for the script runner and the test harness: the titles of the
// bar that is up and the items of each drop-down with their places on the screen.
#pragma once

#include <string>
#include <vector>

#include "platform/gem/gem_types.h"

namespace gem {

struct MenuTitle {
  int object = -1;  // index in the bar's tree
  std::string text; // 8-bit
  GRECT rect{};
};

struct MenuItem {
  int object = -1;     // index in the bar's tree; -1 for a Desk-menu accessory entry
  int desk_entry = -1; // the menu id of an accessory entry, else -1
  std::string text;    // 8-bit
  GRECT rect{};
  bool enabled = true;
  bool checked = false;
};

std::vector<MenuTitle> menu_titles();               // of the bar that is up, left to right
std::vector<MenuItem> menu_items(int title_object); // as its drop-down shows them
int open_menu_title();                              // the title whose drop-down is down, -1 none

} // namespace gem
