// The two menu bars, the redraw through the rectangle list and a moved window's form.
#include "resource/resource.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace shell {

// Takes the other bar down before putting this one up; the flags make a repeated call do nothing.
void show_card_menu_bar() {
  if (g_menu_bars.calendar_bar_shown == 1) {
    menu_bar(g_trees.calendar_menu_bar, 0);
    g_menu_bars.calendar_bar_shown = 0;
  }
  if (g_menu_bars.card_bar_shown == 0) {
    menu_bar(g_trees.card_menu_bar, 1);
    g_menu_bars.card_bar_shown = 1;
  }
}

void show_calendar_menu_bar() {
  if (g_menu_bars.card_bar_shown == 1) {
    menu_bar(g_trees.card_menu_bar, 0);
    g_menu_bars.card_bar_shown = 0;
  }
  if (g_menu_bars.calendar_bar_shown == 0) {
    menu_bar(g_trees.calendar_menu_bar, 1);
    g_menu_bars.calendar_bar_shown = 1;
  }
}

void redraw_window_area(WORD handle, OBJECT *tree, WORD start, WORD x, WORD y, WORD w, WORD h) {
  // A closed window's field holds 0, so handle 0 would match it without the first test.
  if (handle == 0 || (handle != g_shell.card_window && handle != g_shell.calendar_window)) return;
  // Keeps the pointer out of the drawing until the matching M_ON.
  graf_mouse(M_OFF, nullptr);
  const GRECT clip{x, y, w, h};
  GRECT r{};
  wind_get(handle, WF_FIRSTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  // The AES ends a window's rectangle list with a rectangle of zero width and height.
  while (r.g_w != 0 && r.g_h != 0) {
    if (rect_intersect(clip, r)) objc_draw(tree, start, 10, r.g_x, r.g_y, r.g_w, r.g_h);
    wind_get(handle, WF_NEXTXYWH, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  }
  graf_mouse(M_ON, nullptr);
}

void close_window(WORD handle) {
  wind_close(handle);
  wind_delete(handle);
  // Once the field is 0, redraw_window_area ignores later redraws for this handle.
  if (handle == g_shell.card_window) g_shell.card_window = 0;
  if (handle == g_shell.calendar_window) g_shell.calendar_window = 0;
}

void window_moved(WORD handle, GRECT &work, GRECT &outer, OBJECT *tree) {
  wind_get(handle, WF_WORKXYWH, &work.g_x, &work.g_y, &work.g_w, &work.g_h);
  wind_get(handle, WF_CURRXYWH, &outer.g_x, &outer.g_y, &outer.g_w, &outer.g_h);
  // Child objects are placed relative to their parent, so moving the root carries the whole form
  // along.
  tree[ROOT].ob_x = work.g_x;
  tree[ROOT].ob_y = work.g_y;
}

} // namespace shell
