// The card browser: the refresh that lays out the stack, moving by clicks, keys and the
// letter menus, positioning by title, and the editing of the current card's lines.
#include "cards/browser.h"

#include <cstdint>

#include "cards/cards.h"
#include "cards/storage.h"
#include "layouts/title_key.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace cards {

using namespace shell;

namespace cf = card_files;

void card_window_redraw_obj(OBJECT *tree, WORD object, WORD start) {
  WORD x = 0, y = 0;
  objc_offset(tree, object, &x, &y);
  redraw_window_area(g_shell.card_window, tree, start, static_cast<WORD>(x - 1),
                     static_cast<WORD>(y - 1), static_cast<WORD>(tree[object].ob_width + 2),
                     static_cast<WORD>(tree[object].ob_height + 2));
}

void card_obj_hide(WORD object) {
  obj_flags_change(g_trees.card_window_form, object, HIDETREE, 1);
  card_window_redraw_obj(g_trees.card_window_form, object, 0);
}

void card_obj_show(WORD object) {
  obj_flags_change(g_trees.card_window_form, object, HIDETREE, 0);
  card_window_redraw_obj(g_trees.card_window_form, object, 0);
}

namespace {

// Requests of the card index's own parts, carried out by the next layout.
struct Requests {
  WORD warning_show = 0;
  WORD warning_hide = 0;
  WORD refresh = 0;
};
Requests g_requests;

OBJECT *form() {
  return g_trees.card_window_form;
}

void request_move(WORD delta) {
  // Near the end of a full card file the sum passes 32767; it stops there, so that the
  // refresh clamps it to the last card instead of a wrapped-round negative to the first.
  int next = g_browser.current_card + delta;
  g_browser.current_card =
      static_cast<WORD>(next > card_files::kMaxCards ? card_files::kMaxCards : next);
  request_refresh();
  hide_warning();
}

// Positions beyond what a word holds stop at its largest value, so that a step past the
// last card of a full card file stays at the last card rather than wrapping to the first.
WORD clamp_position(std::int32_t position) {
  return static_cast<WORD>(position > 32767 ? 32767 : position < -32768 ? -32768 : position);
}

struct ZoomBox {
  WORD slot_x, slot_y, pulled_x, pulled_y, w, h;
};

ZoomBox zoom_box() {
  ZoomBox z{};
  objc_offset(form(), card_form::kCurrentSlot, &z.slot_x, &z.slot_y);
  objc_offset(form(), card_form::kPulledTitle, &z.pulled_x, &z.pulled_y);
  z.w = static_cast<WORD>(form()[card_form::kPulledTitle].ob_width +
                          form()[card_form::kPulledBody].ob_width);
  z.h = static_cast<WORD>(form()[card_form::kPulledTitle].ob_height +
                          form()[card_form::kPulledBody].ob_height);
  return z;
}

} // namespace

void refresh_card_list() {
  auto &b = g_browser;
  auto &s = g_card_store;
  OBJECT *tree = form();
  b.current_card = min(max(1, b.current_card), s.card_count);
  ZoomBox z = zoom_box();

  if (g_requests.warning_show) {
    card_obj_show(card_form::kWarningBox);
    b.warning_shown = 1;
    g_requests.warning_show = 0;
    g_requests.warning_hide = 0;
  }
  if (g_requests.warning_hide) {
    card_obj_hide(card_form::kWarningBox);
    b.warning_shown = 0;
    g_requests.warning_hide = 0;
  }

  // The first card puts the slider at the bottom, the last at the top.
  WORD position = 1000;
  if (s.card_count > 1)
    position = static_cast<WORD>(1000 - (std::int32_t{b.current_card - 1} * 1000) /
                                            (std::int32_t{s.card_count} - 1));
  wind_set(g_shell.card_window, WF_VSLIDE, position, 0, 0, 0);
  wind_set(g_shell.card_window, WF_VSLSIZE, static_cast<WORD>(11000 / max(11, s.card_count)), 0, 0,
           0);

  if (b.current_card == b.shown_card) {
    close_card_files();
    return;
  }

  end_line_edit();
  for (WORD line = card_form::kFirstLine; line <= card_form::kLastLine; ++line)
    obj_text_set(tree, line, "");
  open_card_files();

  if (b.card_out) {
    card_obj_hide(card_form::kPulledTitle);
    card_obj_hide(card_form::kPulledBody);
    graf_movebox(z.w, z.h, z.pulled_x, z.pulled_y, z.slot_x, z.slot_y);
    card_obj_show(card_form::kCurrentSlot);
    card_obj_show(card_form::kCurrentSlotEdge);
    b.card_out = 0;
  }
  obj_text_set(tree, card_form::kPulledTitle, "");

  s.current_record = -1; // none until the current card's entry has been read
  for (int d = -5; d <= 5; ++d) {
    int p = b.current_card + d; // beyond 32767 near the last of a full card file
    WORD row = card_form::kPlaceRows[d + 5];
    if (p < 1 || p > s.card_count) {
      obj_text_set(tree, row, "");
      continue;
    }
    WORD whole = read_index_entry(static_cast<WORD>(p));
    obj_text_set(tree, row, entry_title());
    if (d == 0 && whole) {
      s.current_record = entry_record();
      read_card_record(s.current_record);
      obj_text_set(tree, card_form::kPulledTitle, entry_title());
    }
  }

  // Rows are redrawn in the direction of the move.
  bool backwards = b.shown_card < b.current_card;
  for (int i = 0; i < card_form::kPlaces; ++i)
    card_window_redraw_obj(tree, card_form::kPlaceRows[backwards ? card_form::kPlaces - 1 - i : i],
                           0);
  b.shown_card = b.current_card;

  if (s.card_count != 0) {
    menu_ienable(g_trees.card_menu_bar, card_menu::kCardMenuSearch, 1);
    menu_ienable(g_trees.card_menu_bar, card_menu::kCardMenuDelete, 1);
    if (!b.card_out) {
      card_obj_hide(card_form::kCurrentSlot);
      card_obj_hide(card_form::kCurrentSlotEdge);
      graf_movebox(z.w, z.h, z.slot_x, z.slot_y, z.pulled_x, z.pulled_y);
      card_obj_show(card_form::kPulledTitle);
      card_obj_show(card_form::kPulledBody);
      b.card_out = 1;
    }
  } else {
    menu_ienable(g_trees.card_menu_bar, card_menu::kCardMenuSearch, 0);
    menu_ienable(g_trees.card_menu_bar, card_menu::kCardMenuDelete, 0);
  }
  close_card_files();
}

void card_click(WORD x, WORD y) {
  OBJECT *tree = form();
  WORD o = objc_find(tree, 0, 10, x, y);
  if (o != -1 && graf_watchbox(tree, o, 0, 0) == 0) o = 0;
  if (o == -1) o = 0;

  // A title row or the card outline below it moves that place to the front.
  WORD delta = 0;
  for (int p = 0; p < card_form::kPlaces; ++p)
    if (p != 5 && (o == card_form::kPlaceRows[p] || o == card_form::kPlaceOutlines[p]))
      delta = static_cast<WORD>(p - 5);
  if (delta == 0 && o >= card_form::kFirstLine && o <= card_form::kLastLine) begin_line_edit(o);
  if (delta != 0) request_move(delta);
}

void card_key(OBJECT *tree, WORD key) {
  auto &b = g_browser;
  WORD c = static_cast<WORD>(key & 0xFF);
  bool is_return = c == 13 || c == 10;
  if (!b.line_editing) {
    if (is_return && g_card_store.card_count != 0) begin_line_edit(card_form::kFirstLine);
    return;
  }
  if (is_return) {
    // Return moves on to the next line (after line 7, line 1); nothing is stored.
    objc_edit(tree, b.edit_line_object, 0, &b.edit_cursor, ED_END);
    b.edit_line_object = b.edit_line_object >= card_form::kLastLine
                             ? card_form::kFirstLine
                             : static_cast<WORD>(b.edit_line_object + 1);
    objc_edit(tree, b.edit_line_object, 0, &b.edit_cursor, ED_INIT);
    return;
  }
  objc_edit(tree, b.edit_line_object, key, &b.edit_cursor, ED_CHAR);
}

void begin_line_edit(WORD object) {
  auto &b = g_browser;
  if (g_card_store.card_count == 0 || g_card_store.current_record < 0) return;
  if (!b.line_editing && !card_file_writable()) return;
  if (b.line_editing && b.edit_line_object != object) end_line_edit();
  close_card_files();
  if (!b.line_editing) {
    b.edit_line_object = object;
    objc_edit(form(), object, 0, &b.edit_cursor, ED_INIT);
    b.line_editing = 1;
  }
}

void end_line_edit() {
  auto &b = g_browser;
  if (!b.line_editing) return;
  if (g_card_store.card_count != 0) write_card_record(g_card_store.current_record);
  objc_edit(form(), b.edit_line_object, 0, &b.edit_cursor, ED_END);
  b.line_editing = 0;
}

void keep_line_edit() {
  if (!g_browser.line_editing || g_card_store.card_count == 0) return;
  write_card_record(g_card_store.current_record);
  close_card_files(); // as while the line is typed
}

void position_by_title(const char *text, WORD report) {
  auto &s = g_card_store;
  if (s.card_count == 0) return;
  end_line_edit();
  open_card_files();
  TitleKey wanted;
  build_title_key(text, wanted);
  const char *title = entry_title(); // the entry buffer, which each read fills
  WORD p = 1;
  seek_index_entry(1);
  for (; p < s.card_count; ++p) {
    read_next_index_entry();
    if (compare_title_to_key(title, wanted) >= 0) break;
  }
  if (report) {
    // The last card is taken without a comparison; its key is read for the report.
    if (p == s.card_count) read_index_entry(p);
    if (compare_title_to_key(title, wanted) != 0) g_requests.warning_show = 1;
  }
  g_browser.current_card = p;
}

void letter_jump(WORD item) {
  bool letter = (item >= card_menu::kFirstAToNLetter && item <= card_menu::kLastAToNLetter) ||
                (item >= card_menu::kFirstOToAaLetter && item <= card_menu::kLastOToAaLetter);
  if (!letter) return;
  char text[cf::kTextBytes] = {};
  obj_text_copy(g_trees.card_menu_bar, item, text, cf::kTextBytes);
  text[cf::kTextChars] = 0;
  // "  A      " gives "A".
  char *n = g_card_store.new_entry;
  int i = 0;
  for (const char *t = text + 2; *t != 0 && *t != ' ' && i < cf::kTextChars; ++t)
    n[i++] = *t;
  n[i] = 0;
  position_by_title(n, 0);
  request_refresh();
}

// [SECTION] What the accessory calls

void request_refresh() {
  g_requests.refresh = 1;
}

bool refresh_requested() {
  return g_requests.refresh != 0;
}

void drop_requests() {
  g_requests = Requests{};
}

void hide_warning() {
  g_requests.warning_hide = g_browser.warning_shown;
}

void set_drive(WORD drive) {
  g_card_store.directory[0] = static_cast<char>('A' + drive);
}

void window_opened() {
  hide_warning();
}

void window_redrawn() {
  request_refresh();
}

void window_arrowed(WORD action) {
  WORD delta = 0;
  switch (action) {
    case WA_UPPAGE:
      delta = 7;
      break;
    case WA_DNPAGE:
      delta = -7;
      break;
    case WA_UPLINE:
      delta = 1;
      break;
    case WA_DNLINE:
      delta = -1;
      break;
    default:
      break;
  }
  g_browser.current_card = clamp_position(std::int32_t{g_browser.current_card} + delta);
  hide_warning();
  request_refresh();
}

void window_slid(WORD position) {
  const std::int32_t product = std::int32_t{g_card_store.card_count} * (1001 - position);
  g_browser.current_card = clamp_position(product / 1000);
  hide_warning();
  request_refresh();
}

void refresh_if_requested() {
  if (g_requests.refresh != 0) {
    refresh_card_list();
    g_requests.refresh = 0;
  }
}

} // namespace cards
