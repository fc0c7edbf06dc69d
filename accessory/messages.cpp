// GEM messages, the menu choices and window opening.
#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "calendar/window.h"
#include "cards/cards.h"
#include "platform/dos/dos.h"
#include "platform/gem/screen.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

using namespace shell;

namespace {

// Shared by both open functions for when GEM has no window handle left. The [3] picks the stop
// icon; with one button there is no choice to read, so the callers drop form_alert's result.
const char *no_window_alert() {
  return "[3][Alle vinduer er brugt!][ Fortryd ]";
}

// The desktop's size passed here is the largest the window may have; its real place and size come
// later from wind_open. The x is one pixel left of the snapped column, as in WM_MOVED, which
// leaves room for the window's one-pixel border. Returns -1 when no handle is free.
WORD create_window(WORD kind) {
  const GRECT &desk = g_shell.desk_area;
  return wind_create(kind, static_cast<WORD>(snap_x16(desk.g_x) - 1), desk.g_y, desk.g_w, desk.g_h);
}

// Objects in a tree are placed relative to their parent, so moving the root moves the whole form
// onto the window's work area. It must run after wind_open, when that area is the real one.
void place_form(WORD handle, GRECT &work, OBJECT *form) {
  wind_get(handle, WF_WORKXYWH, &work.g_x, &work.g_y, &work.g_w, &work.g_h);
  form[ROOT].ob_x = work.g_x;
  form[ROOT].ob_y = work.g_y;
}

void open_card_window() {
  graf_mouse(BUSY_BEE, nullptr);
  // Leaving here is before any window exists: card_window stays 0 and the next AC_OPEN tries again
  // from the start.
  if (!cards::open_card_files()) {
    graf_mouse(ARROW, nullptr);
    return;
  }
  cards::build_card_file_menu();
  g_shell.card_window = create_window(kCardWindowKind);
  // GEM reports failure as -1, but the program's mark for "no window" is 0. Left at -1,
  // accessory_open would take the window as open and try to top it.
  if (g_shell.card_window == -1) {
    form_alert(1, no_window_alert());
    g_shell.card_window = 0;
    graf_mouse(ARROW, nullptr);
    return;
  }
  show_card_menu_bar();
  cards::set_card_window_title();
  // Slider sizes run to 1000, so the horizontal slider fills its bar.
  wind_set(g_shell.card_window, WF_HSLSIZE, 1000, 0, 0, 0);
  const GRECT &r = g_shell.card_window_rect;
  wind_open(g_shell.card_window, r.g_x, r.g_y, r.g_w, r.g_h);
  place_form(g_shell.card_window, g_shell.card_work_rect, g_trees.card_window_form);
  cards::window_opened();
  graf_mouse(ARROW, nullptr);
}

// The same order as for the card window, without files: create, set the title, open, and only then
// place the form on the work area and tell the calendar.
void open_calendar_window() {
  graf_mouse(BUSY_BEE, nullptr);
  g_shell.calendar_window = create_window(kCalendarWindowKind);
  if (g_shell.calendar_window == -1) {
    form_alert(1, no_window_alert());
    g_shell.calendar_window = 0;
    graf_mouse(ARROW, nullptr);
    return;
  }
  show_calendar_menu_bar();
  wind_set(g_shell.calendar_window, WF_NAME, calendar::window_title());
  const GRECT &r = g_shell.calendar_window_rect;
  wind_open(g_shell.calendar_window, r.g_x, r.g_y, r.g_w, r.g_h);
  place_form(g_shell.calendar_window, g_shell.calendar_work_rect, g_trees.calendar_window_form);
  calendar::window_opened();
  graf_mouse(ARROW, nullptr);
}

// Tops the chosen tool's window if it has one, else opens it. The topping tests come first: after
// the opening ones, a window just opened would be topped again in the same call.
void accessory_open(WORD id) {
  if (id == g_shell.calendar_menu_id && g_shell.calendar_window != 0) {
    show_calendar_menu_bar();
    wind_set(g_shell.calendar_window, WF_TOP, 0, 0, 0, 0);
  }
  if (id == g_shell.card_menu_id && g_shell.card_window != 0) {
    show_card_menu_bar();
    wind_set(g_shell.card_window, WF_TOP, 0, 0, 0, 0);
  }
  if (id == g_shell.card_menu_id && g_shell.card_window == 0) open_card_window();
  if (id == g_shell.calendar_menu_id && g_shell.calendar_window == 0) open_calendar_window();
}

} // namespace

void accessory_keep_work() {
  // With any other dialog up, or an alert over the day page, neither branch is taken and nothing
  // is stored.
  const gem::FormInfo &form = gem::current_form();
  if (!form.tree)
    cards::keep_line_edit();
  else if (form.tree == g_trees.day_page_dialog && !form.alert)
    calendar::keep_day_page();
}

void handle_message() {
  const WORD *msg = g_shell.message_buffer;
  // Only the WM_ messages carry a window handle here; for MN_SELECTED the same word is the menu
  // title, which dispatch_menu reads itself.
  WORD h = msg[3];

  switch (msg[0]) {
    case MN_SELECTED:
      cards::hide_warning();
      dispatch_menu();
      break;
    case WM_REDRAW:
      if (h == g_shell.card_window) {
        redraw_window_area(h, g_trees.card_window_form, 0, msg[4], msg[5], msg[6], msg[7]);
        cards::window_redrawn();
      } else if (h == g_shell.calendar_window) {
        calendar::window_redraw(msg[4], msg[5], msg[6], msg[7]);
      }
      break;
    case WM_TOPPED:
      // The line being typed is ended while the card files are still open, and only then are they
      // closed. WM_CLOSED and AC_CLOSE keep the same order.
      cards::end_line_edit();
      cards::close_card_files();
      if (h == g_shell.card_window) show_card_menu_bar();
      if (h == g_shell.calendar_window) show_calendar_menu_bar();
      wind_set(h, WF_TOP, 0, 0, 0, 0);
      break;
    case WM_CLOSED:
      cards::end_line_edit();
      cards::close_card_files();
      if (h == g_shell.card_window) {
        show_calendar_menu_bar();
        // The stored handle is cleared at once; h still holds it for the two calls below.
        g_shell.card_window = 0;
      } else if (h == g_shell.calendar_window) {
        show_card_menu_bar();
        g_shell.calendar_window = 0;
      }
      // GEM wants a window closed before it is deleted; the delete gives the handle back for a
      // later wind_create.
      wind_close(h);
      wind_delete(h);
      break;
    case WM_ARROWED:
      // Only the card window is created with arrows and a slider, so the calendar has no branch
      // here or in WM_VSLID.
      if (h == g_shell.card_window) cards::window_arrowed(msg[4]);
      break;
    case WM_VSLID:
      if (h == g_shell.card_window) cards::window_slid(msg[4]);
      break;
    case WM_MOVED:
      wind_set(h, WF_CURRXYWH, static_cast<WORD>(snap_x16(msg[4]) - 1), msg[5], msg[6], msg[7]);
      if (h == g_shell.card_window)
        window_moved(g_shell.card_window, g_shell.card_work_rect, g_shell.card_window_rect,
                     g_trees.card_window_form);
      else if (h == g_shell.calendar_window)
        window_moved(g_shell.calendar_window, g_shell.calendar_work_rect,
                     g_shell.calendar_window_rect, g_trees.calendar_window_form);
      break;
    case AC_OPEN:
      accessory_open(msg[4]);
      break;
    case AC_CLOSE:
      graf_mouse(BUSY_BEE, nullptr);
      // A card line being typed is written before the windows are forgotten; otherwise
      // the application's end would lose it.
      cards::end_line_edit();
      cards::close_card_files();
      // GEM takes an accessory's windows away itself when the application ends, so the handles are
      // only forgotten, with no wind_close or wind_delete.
      g_shell.calendar_window = 0;
      g_shell.card_window = 0;
      cards::hide_warning();
      graf_mouse(ARROW, nullptr);
      break;
    default:
      break;
  }
}

void dispatch_menu() {
  WORD title = g_shell.message_buffer[3];
  WORD item = g_shell.message_buffer[4];
  if (g_menu_bars.card_bar_shown == 1) {
    // GEM leaves the chosen title highlighted; 1 sets it back to normal, before the choice runs.
    menu_tnormal(g_trees.card_menu_bar, title, 1);
    switch (title) {
      case card_menu::kFileTitle:
        cards::file_menu_choice(item);
        break;
      case card_menu::kCardTitle:
        cards::card_menu_choice(item);
        break;
      case card_menu::kAToNTitle:
      case card_menu::kOToAaTitle:
        cards::letter_jump(item);
        break;
      default:
        if (item == card_menu::kInfoItem) run_dialog(g_trees.information_dialog, -1);
        break;
    }
  }
  if (g_menu_bars.calendar_bar_shown == 1) {
    menu_tnormal(g_trees.calendar_menu_bar, title, 1);
    if (title == calendar_menu::kFileTitle)
      calendar::agenda_menu_choice(item);
    else if (item == calendar_menu::kInfoItem)
      run_dialog(g_trees.information_dialog, -1);
  }
}
