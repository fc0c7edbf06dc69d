// Card editing: the storage side of adding and deleting a card, which the "  Kort  "
// menu's dialogs call.
#pragma once

#include "platform/gem/aes.h"

namespace cards {

// Adds a card with the title (at most 30 characters) and seven empty lines in title
// order, before the first card whose key is equal or greater, and makes it current.
// 1 on success; 0 when nothing changed (the user has been told why).
WORD insert_card(const char *title);
// Deletes the card at `position` and gives its data record to the free list. 1 on
// success; 0 when nothing changed.
WORD remove_card(WORD position);

} // namespace cards
