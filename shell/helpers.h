// Operations on object trees, texts, numbers and rectangles shared by both tools.
#pragma once

#include "platform/gem/aes.h"

namespace shell {

WORD min(WORD a, WORD b);
WORD max(WORD a, WORD b);
WORD rect_intersect(const GRECT &a, GRECT &b); // b becomes the intersection
WORD snap_x16(WORD x);
void window_rect_for_tree(OBJECT *tree, GRECT &rect, WORD kind);

void str_copy(char *destination, const char *source);
void str_append(char *destination, const char *source);
// A non-zero blank turns leading zeros into spaces, the last digit excepted.
void number_to_text(char *buffer, WORD value, WORD width, WORD blank);
WORD text_to_number(const char *text, WORD count);

char *obj_text_ptr(OBJECT *tree, WORD object);
// For objects whose ob_spec leads to a TEDINFO; obj_string_set is for those whose ob_spec is the
// string itself. Both cut a text that is too long and neither redraws the object.
void obj_text_set(OBJECT *tree, WORD object, const char *text);
void obj_string_set(OBJECT *tree, WORD object, const char *text);
void obj_text_set_number(OBJECT *tree, WORD object, WORD value, WORD width, WORD blank);
void obj_string_set_number(OBJECT *tree, WORD object, WORD value, WORD width, WORD blank);
// buffer must already hold a terminated text and have room for the addition.
void obj_text_append_to(char *buffer, OBJECT *tree, WORD object);
WORD obj_text_length(OBJECT *tree, WORD object);

// state replaces the object's whole state instead of being merged into it, so obj_select also
// removes a check mark.
void obj_set_state(OBJECT *tree, WORD object, WORD state, WORD redraw);
void obj_normal(OBJECT *tree, WORD object, WORD redraw);
void obj_select(OBJECT *tree, WORD object, WORD redraw);
void obj_check(OBJECT *tree, WORD object, WORD redraw);
void obj_flags_change(OBJECT *tree, WORD object, WORD bits, WORD set);

} // namespace shell
