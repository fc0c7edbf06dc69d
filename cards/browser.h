// The card browser window: the stack of titles, the pulled-out card and its lines.
#pragma once

#include "platform/gem/aes.h"

namespace cards {

// Makes current the first card whose title key is not smaller than the text's, or the
// last card; with report set, an inexact result asks for the warning box.
void position_by_title(const char *text, WORD report);

// The next layout lays out the stack again; it hides the warning box.
void request_refresh();

// Draws an object of the card window (grown by a pixel on every side) from `start`.
void card_window_redraw_obj(OBJECT *tree, WORD object, WORD start);
// Hides or shows an object of the card window form and draws where it is.
void card_obj_hide(WORD object);
void card_obj_show(WORD object);

} // namespace cards
