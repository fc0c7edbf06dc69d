// Objects as a person sees them on the GEM screen: where they are, whether they show,
// what they say. The script runner clicks at the places found here (and at the menu
// places of gem/aes/inspect.h), so a script names things by meaning, never by pixels.
#pragma once

#include <string>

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

} // namespace host
