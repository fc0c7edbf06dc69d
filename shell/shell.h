// What both tools share of the accessory's spine: the windows and menu bars the event
// loop keeps, the two menu bars, and the redraw through the rectangle list.
#pragma once

#include <cstdint>

#include "platform/gem/aes.h"

namespace shell {

// Shell state: written only by the accessory's start-up, event loop and message handling,
// and by close_window (through which the tools' "  Afslut   " items close their window).
struct ShellState {
  WORD app_id = 0;
  WORD colour_planes = 0;
  WORD phys_handle = 0;
  WORD vdi_handle = 0;
  WORD work_out[57] = {};
  WORD card_menu_id = 0;
  WORD calendar_menu_id = 0;
  GRECT desk_area{};
  GRECT card_window_rect{};
  GRECT calendar_window_rect{};
  GRECT card_work_rect{};
  GRECT calendar_work_rect{};
  WORD card_window = 0;     // 0 = not open
  WORD calendar_window = 0; // 0 = not open
  WORD message_buffer[8] = {};
  WORD event_mask = 0;
};
extern ShellState g_shell;

// Menu-bar flags: 1 when this accessory last put that bar up.
struct MenuBarState {
  WORD card_bar_shown = 0;
  WORD calendar_bar_shown = 0;
};
extern MenuBarState g_menu_bars;

void show_card_menu_bar();
void show_calendar_menu_bar();
// Closes and deletes one of the two windows; its handle in the shell state goes back to 0.
void close_window(WORD handle);
void redraw_window_area(WORD handle, OBJECT *tree, WORD start, WORD x, WORD y, WORD w, WORD h);
void window_moved(WORD handle, GRECT &work, GRECT &outer, OBJECT *tree);

// The shell's state back to its start value.
void shell_reset();

} // namespace shell
