// The card browser window: the stack of titles, the pulled-out card and its lines.
#pragma once

#include "platform/gem/aes.h"

namespace cards {

// Makes current the first card whose title key is not smaller than the text's, or the
// last card; with report set, an inexact result asks for the warning box.
void position_by_title(const char *text, WORD report);

// The end of the pass lays out the stack again.
void request_refresh();
// Whether a layout is asked for and not yet done.
bool refresh_requested();
// No layout and no warning box asked for (the card index's start).
void drop_requests();

// Draws an object of the card window (grown by a pixel on every side) from `start`.
void card_window_redraw_obj(OBJECT *tree, WORD object, WORD start);
// Hides or shows an object of the card window form and draws where it is.
void card_obj_hide(WORD object);
void card_obj_show(WORD object);

} // namespace cards
