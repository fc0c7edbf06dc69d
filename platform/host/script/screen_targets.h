// Objects as a person sees them on the GEM screen: where they are, whether they show,
// what they say; and where a person acts on a menu item, a Desk entry, an object or an
// alert's button named by its meaning. The script runner and the test harness both act
// through these rules, so a script and a test cannot disagree on what an action does.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gem/gem_types.h"

namespace host {

struct Point {
  int x = 0, y = 0;
};

// Objects in a tree (up to and including the LASTOB one).
int object_count(const OBJECT *tree);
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

// [SECTION] Names in messages
std::string quoted(const std::string &utf8);                     // "\"TEXT\""
std::string list_of(const std::vector<std::string> &utf8_texts); // quoted, by ", "; "none"
std::string bar_name(OBJECT *bar);     // its role name, "desktop" for GEM's own bar
std::string dialog_name(OBJECT *tree); // its role name, "unnamed" for none

// [SECTION] Acting by meaning
// Each finds where to act on the screen as it is now, or throws NotOnScreen saying what
// stands in the way. Texts match exactly, else with the blanks around both trimmed.

struct NotOnScreen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A click at `point`; for a menu item, only once the mouse has gone onto the title at
// `title_point` and the drop-down of `title_object` is down.
struct Target {
  Point point;
  int title_object = -1; // -1: click at once
  Point title_point;
  std::string title_utf8;
};

// The item `item_utf8` under the menu title `title_utf8` of the bar that is up; an empty
// title means the Desk title, and `item_utf8` one of its accessory entries. The menus take
// no input while a form is up, and a disabled item cannot be chosen.
Target menu_target(const std::string &title_utf8, const std::string &item_utf8);
// Object `object` of `tree` (called `name` in messages): in the form that is up, as a menu
// title or item of the bar that is up, or in the visible part of the open window whose
// work area holds the tree's root. Hidden objects and objects under another window or
// beside the form that is up cannot be clicked.
Target object_target(OBJECT *tree, int object, const std::string &name);
// Button `button` (from 1) of the alert that is up.
Target alert_button_target(int button);

} // namespace host
