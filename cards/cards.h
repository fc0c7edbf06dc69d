// The card index as the accessory sees it: the hooks and the state they read.
// The card index's own headers (storage, browser, editing, catalogue) add the rest.
#pragma once

#include <cstdint>

#include "layouts/card_files.h"
#include "platform/gem/aes.h"

namespace cards {

// One slot of INFOFILE's table, as it stands in memory.
using CardSlot = card_files::CatalogueSlot;

// Card-file storage state (the open card file).
struct CardStoreState {
  char directory[24] = "A:\\ZODIREDE\\KARTOTEK\\"; // set_drive puts the drive in
  WORD card_count = 0;
  WORD current_record = 0;

  // The open card file's handles; the temporary index and INFOFILE share one handle.
  WORD data_handle = 0;
  WORD data_open = 0;
  WORD index_handle = 0;
  WORD index_open = 0;
  WORD temp_handle = 0;
  WORD temp_open = 0;
  WORD free_handle = 0;
  WORD free_count = 0; // the free-list header while a take or a give runs
  // Whether the last opening of the data file and of the index created them.
  WORD data_created = 0;
  WORD index_created = 0;
  // Set when the current card file's files could be opened for reading only (a read-only
  // drive or files): its cards are shown, and every change is refused with one alert.
  WORD data_read_only = 0;
  WORD index_read_only = 0;
  WORD read_only = 0;

  // Set when the free list must be checked against the index at the next opening of the
  // index: after a card file is chosen, and after a take that failed behind a commit.
  WORD free_list_check_due = 1;

  char name_buffer[card_files::kNameBufferBytes] = {};
  char entry_buffer[card_files::kEntryBufferBytes] = {};
  // Title of a card being added (or the text searched for); its record number at 31.
  char new_entry[card_files::kIndexRecordBytes] = {};
  // One data record or one INFOFILE on its way to or from the disk.
  std::uint8_t record_buffer[card_files::kDataRecordBytes] = {};

  // The slot table of INFOFILE, as it stands in memory.
  card_files::Catalogue slots = card_files::default_catalogue();
};

// Browser state of the card window.
struct BrowserState {
  WORD current_card = 1;
  WORD shown_card = -1;
  WORD card_out = 1;
  WORD warning_shown = 0;
  WORD line_editing = 0;
  WORD edit_line_object = 0;
  WORD edit_cursor = 0;
};

extern CardStoreState g_card_store;
extern BrowserState g_browser;

// [SECTION] What the accessory calls: start-up, the event loop, GEM's messages.

// The card files live on drive A: plus `drive` (DOS's current drive, 0 = A:).
void set_drive(WORD drive);
// The card window has just been opened: its warning box goes with the next layout.
void window_opened();
// GEM has drawn (part of) the card window: the stack is laid out again at the end of the pass.
void window_redrawn();
// The window's arrows (WM_ARROWED's WA_UPPAGE .. WA_DNLINE) and slider (WM_VSLID, 1..1000):
// the current card moves; the stack is laid out at the end of the pass.
void window_arrowed(WORD action);
void window_slid(WORD position);
// A menu choice or the end of the windows (AC_CLOSE): the warning box goes with the next
// layout.
void hide_warning();
// The end of a pass: the stack laid out when something asked for it.
void refresh_if_requested();

void card_key(OBJECT *form, WORD key);
void card_click(WORD x, WORD y);
void refresh_card_list();
void begin_line_edit(WORD object);
void end_line_edit();
// The line being typed written to its card as leaving it would write it, the edit going on
// (the page that goes out of sight keeps what is typed).
void keep_line_edit();
WORD open_card_files();
void close_card_files();
void build_card_file_menu();
void set_card_window_title();
void file_menu_choice(WORD item);
void card_menu_choice(WORD item);
void letter_jump(WORD item);

// Every card-index state back to its start value.
void cards_reset();

} // namespace cards
