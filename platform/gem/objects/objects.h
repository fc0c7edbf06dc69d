// Object geometry and texts as the AES draws them, for the parts of the stand-in that
// draw around objects (menus, forms, editing, windows) and for tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gem/gem_types.h"

namespace gem {

// The object's ob_spec, followed once when the object is INDIRECT.
std::uintptr_t object_spec(const OBJECT &o);

// The border thickness GEM draws an object with: box types from ob_spec, boxed texts from
// te_thickness, buttons -1 and one more each for EXIT and DEFAULT, titles +1, others 0.
int object_border(const OBJECT &o);

// Parent of an object (NIL for the root or a broken link).
int object_parent(const OBJECT *tree, int object);

// The object rectangle on the screen.
GRECT object_rect(const OBJECT *tree, int object);
// The part that SELECTED inverts: the rectangle inset by a positive border.
GRECT object_inner_rect(const OBJECT *tree, int object);
// Everything the object may paint: outside border, outline and shadow included.
GRECT object_extent(const OBJECT *tree, int object);

// The text a G_FTEXT or G_FBOXTEXT shows: each '_' of the template takes the next
// character of the text; places with no text left show '_'. A text starting with '@'
// counts as empty. Right-justified fields fill the template from its right end.
std::string formatted_text(const TEDINFO &ted);

// Where the first character of an object's text is drawn and the height of its font.
// False for objects without text.
bool text_origin(const OBJECT *tree, int object, int &x, int &y, int &char_h);

} // namespace gem
