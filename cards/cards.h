// The card index as the shell and the calendar see it: the hooks and the state they read.
// The card index's own headers (storage, browser, editing, catalogue) add the rest.
#pragma once

#include "platform/gem/aes.h"

// Card-file storage state (the open card file).
struct CardStoreState {
  char directory[24] = "A:\\ZODIREDE\\KARTOTEK\\"; // the shell adds the drive at start-up
  WORD card_count = 0;
  WORD current_record = 0;
  // ... the storage's own fields follow in its header
};

// Browser state of the card window.
struct BrowserState {
  WORD current_card = 1;
  WORD shown_card = -1;
  WORD card_out = 1;
  WORD warning_shown = 0;
  WORD warning_show_request = 0;
  WORD warning_hide_request = 0;
  WORD card_refresh_request = 0;
  WORD line_editing = 0;
  WORD edit_line_object = 0;
  WORD edit_cursor = 0;
};

extern CardStoreState g_card_store;
extern BrowserState g_browser;

// Hooks of the shell's start-up, event loop and message handling.
void card_key(OBJECT *form, WORD key);
void card_click(WORD x, WORD y);
void refresh_card_list();
void begin_line_edit(WORD object);
void end_line_edit();
WORD open_card_files();
void close_card_files();
void build_card_file_menu();
void set_card_window_title();
void file_menu_choice(WORD item);
void card_menu_choice(WORD item);
void letter_jump(WORD item);

// Guarded DOS calls: on a DOS error they show form_error with its code. The agenda
// storage uses them too.
WORD guarded_read(WORD handle, WORD count, void *buffer);
WORD guarded_write(WORD handle, WORD count, const void *buffer);
WORD guarded_seek(WORD handle, std::uint32_t offset);
WORD guarded_close(WORD handle);

// Every card-index state back to its start value.
void cards_reset();
