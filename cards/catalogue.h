// The card-file catalogue: the six slots, the "  Filer  " menu and the window title.
#pragma once

#include "platform/gem/aes.h"

struct CardCatalogueState {
  WORD current_slot = 0;
  // " GEM Redozevu: " + name + " "; the window keeps this address while it shows it.
  char window_title[32] = {};
  char menu_text_buffer[16] = {};
};
extern CardCatalogueState g_card_catalogue;

// Objects of the card menu bar's "  Filer  " menu.
inline constexpr WORD kFileMenuQuit = 19;
inline constexpr WORD kFileMenuNew = 20;
inline constexpr WORD kFileMenuDelete = 23;
inline constexpr WORD kFileMenuFirstSlot = 25; // slot i is item 25 + i

WORD select_card_file(WORD slot);
void create_card_file();
void delete_card_file();
void close_card_window();
