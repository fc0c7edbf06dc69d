// The card-file catalogue: the six slots, the "  Filer  " menu and the window title.
#pragma once

#include "platform/gem/aes.h"

namespace cards {

struct CardCatalogueState {
  WORD current_slot = 0;
  // " GEM Redozevu: " + name + " "; the window keeps this address while it shows it.
  char window_title[32] = {};
  char menu_text_buffer[16] = {};
};
extern CardCatalogueState g_card_catalogue;

WORD select_card_file(WORD slot);
void create_card_file();
void delete_card_file();
void close_card_window();

} // namespace cards
