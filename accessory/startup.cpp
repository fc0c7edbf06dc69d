// Start-up and the event loop.
#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "cards/cards.h"
#include "platform/dos/dos.h"
#include "platform/gem/vdi.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/helpers.h"
#include "shell/shell.h"

using namespace shell;

namespace {

// The card window form's texts emptied at start-up: the eleven title rows in place order,
// the seven lines, then the pulled-out card's title.
void empty_card_form_texts() {
  // The rows' object numbers come from a table, while the lines below are a run of consecutive
  // objects.
  for (WORD object : card_form::kPlaceRows)
    obj_text_set(g_trees.card_window_form, object, "");
  for (WORD line = card_form::kFirstLine; line <= card_form::kLastLine; ++line)
    obj_text_set(g_trees.card_window_form, line, "");
  obj_text_set(g_trees.card_window_form, card_form::kPulledTitle, "");
}

} // namespace

void accessory_startup() {
  g_shell.app_id = appl_init();
  // Read after appl_init, since that call fills the global array.
  g_shell.colour_planes = aes_global[10];
  // Held until END_UPDATE at the end of start-up, so every path between must reach it.
  wind_update(BEG_UPDATE);

  // The 2 in the last place asks for raster coordinates, so drawing is in pixels.
  WORD work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  WORD wchar = 0, hchar = 0, wbox = 0, hbox = 0;
  g_shell.phys_handle = graf_handle(&wchar, &hchar, &wbox, &hbox);
  // v_opnvwk takes the physical handle in this variable and puts the new workstation's handle in
  // its place, so the physical one is kept apart.
  g_shell.vdi_handle = g_shell.phys_handle;
  v_opnvwk(work_in, &g_shell.vdi_handle, g_shell.work_out);

  // AC_OPEN brings one of these two ids back, and accessory_open compares it to pick the tool.
  g_shell.card_menu_id = menu_register(g_shell.app_id, "  Redozevu");
  g_shell.calendar_menu_id = menu_register(g_shell.app_id, "  Duzaveze");
  graf_mouse(BUSY_BEE, nullptr);
  GRECT &desk = g_shell.desk_area;
  wind_get(0, WF_WORKXYWH, &desk.g_x, &desk.g_y, &desk.g_w, &desk.g_h);

  // The fix-up needs the planes and the VDI handle from above, and the window rectangles below are
  // worked out from the fixed-up trees.
  resource_fixup(g_shell.colour_planes, g_shell.vdi_handle);
  window_rect_for_tree(g_trees.card_window_form, g_shell.card_window_rect, kCardWindowKind);
  window_rect_for_tree(g_trees.calendar_window_form, g_shell.calendar_window_rect,
                       kCalendarWindowKind);
  empty_card_form_texts();

  calendar::set_drive(static_cast<WORD>(dos::dos_current_drive()));
  cards::set_drive(static_cast<WORD>(dos::dos_current_drive()));

  calendar::calendar_setup();
  // Hiding and showing the mouse is counted, so each M_OFF needs its M_ON.
  graf_mouse(M_OFF, nullptr);
  calendar::purge_old_months();
  graf_mouse(M_ON, nullptr);
  graf_mouse(ARROW, nullptr);
  wind_update(END_UPDATE);
}

// Milliseconds until one second past the next full minute, so the wake-up falls just inside the
// new minute. DOS gives the seconds in the high byte: at second 0 the wait is 61000, at second 59
// it is 2000, never 0.
std::uint32_t minute_timeout() {
  std::uint16_t hour_minute = 0, second_hundredths = 0;
  dos::dos_get_time(hour_minute, second_hundredths);
  std::uint32_t seconds = second_hundredths >> 8;
  return (61 - seconds) * 1000;
}

void event_pass() {
  WORD mouse_x = 0, mouse_y = 0, buttons = 0, shift = 0, key = 0, clicks = 0;
  std::uint32_t timeout = minute_timeout();
  // The wait stands outside BEG_UPDATE, so the screen is not locked while idle. The timeout goes
  // in as low word, then high word.
  g_shell.event_mask = evnt_multi(
      MU_KEYBD | MU_BUTTON | MU_MESAG | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      g_shell.message_buffer, static_cast<UWORD>(timeout & 0xFFFF),
      static_cast<UWORD>(timeout >> 16), &mouse_x, &mouse_y, &buttons, &shift, &key, &clicks);
  wind_update(BEG_UPDATE);

  // The top window as it was before this pass's message: keys and clicks go to it.
  WORD top = -1;
  if (g_shell.event_mask != 0) {
    WORD w2 = 0, w3 = 0, w4 = 0;
    wind_get(0, WF_TOP, &top, &w2, &w3, &w4);
    // 0 also marks a tool without a window. Kept as 0, a key pressed with no window on top would
    // match a closed tool.
    if (top == 0) top = -1;
  }
  if (g_shell.event_mask & MU_MESAG) handle_message();
  if (g_shell.event_mask & MU_KEYBD) {
    // If the message above closed this window, its handle is now 0 and top still the old one, so
    // the key goes nowhere.
    if (top == g_shell.card_window) cards::card_key(g_trees.card_window_form, key);
    if (top == g_shell.calendar_window) calendar::calendar_key(g_trees.calendar_window_form, key);
  }
  if (g_shell.event_mask & MU_BUTTON) {
    if (top == g_shell.card_window) cards::card_click(mouse_x, mouse_y);
    if (top == g_shell.calendar_window) calendar::calendar_click(mouse_x, mouse_y);
  }
  // Runs on timer passes too, so alarms are looked at about once a minute without any input.
  cards::refresh_if_requested();
  calendar::alarm_check();
  wind_update(END_UPDATE);
}

void event_loop() {
  for (;;)
    event_pass();
}

void accessory_main() {
  accessory_startup();
  event_loop();
}
