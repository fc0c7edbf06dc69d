// Finding what a person sees on the GEM screen: objects of the trees that are up, the
// menu bar's titles and items, the Desk entries. The script runner clicks at the places
// found here, so a script names things by meaning and never by pixels.
#pragma once

#include <string>
#include <vector>

#include "platform/gem/gem_types.h"

namespace host {

struct Point {
  int x = 0, y = 0;
};

// Objects in a tree (up to and including the LASTOB one).
int object_count(const OBJECT *tree);
int parent_object(const OBJECT *tree, int object); // -1 for the root
std::vector<int> child_objects(const OBJECT *tree, int object);
bool object_hidden(const OBJECT *tree, int object); // it or a parent has HIDETREE
GRECT object_screen_rect(OBJECT *tree, int object); // objc_offset and the object's size
Point centre(const GRECT &r);

// The text of a text or string object in UTF-8, a G_BOXCHAR's character code as two hex
// digits, "" otherwise.
std::string object_text_utf8(const OBJECT &object);
// "G_BOX", "G_STRING", ... for the low byte of ob_type.
std::string object_type_name(std::uint16_t ob_type);

// A text on the screen (8-bit) against what a script names (UTF-8): equal, or equal with
// the blanks around both trimmed.
bool text_matches(const std::string &screen8, const std::string &utf8, bool trimmed);

// GEM's menu-bar layout: the titles in the active box of the bar, and one drop-down per
// title, in title order, in the second child of the root.
struct MenuLayout {
  std::vector<int> titles;
  std::vector<int> dropdowns;
};
MenuLayout menu_layout(const OBJECT *bar);
// Index into titles of the title named, -1 when none.
int find_menu_title(const OBJECT *bar, const std::string &utf8);
// The item object of drop-down `title_index` named, -1 when none. In the Desk drop-down
// (the first) only the first two items are the bar's own; the rest are the Desk entries.
int find_menu_item(const OBJECT *bar, int title_index, const std::string &utf8);
// Where Desk entry `index` (from 0) shows in the first drop-down of the bar: the place of
// item 3 + index, as GEM puts the registered accessories there.
GRECT desk_entry_rect(OBJECT *bar, int index);
// The drop-down index that holds the object, -1 when it is not in a drop-down.
int dropdown_of(const OBJECT *bar, int object);

} // namespace host
