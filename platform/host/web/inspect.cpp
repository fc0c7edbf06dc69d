// Where things are on the page's screen, for the browser tests: they click at these places
// with the browser's own mouse, as the headless runner's click-object and menu do.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/screen.h"
#include "platform/host/screen_targets.h"

namespace {

bool clip(const GRECT &a, const GRECT &b, GRECT &out) {
  const int x1 = std::max<int>(a.g_x, b.g_x), y1 = std::max<int>(a.g_y, b.g_y);
  const int x2 = std::min(a.g_x + a.g_w, b.g_x + b.g_w),
            y2 = std::min(a.g_y + a.g_h, b.g_y + b.g_h);
  if (x2 <= x1 || y2 <= y1) return false;
  out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
  return true;
}

bool write_point(const host::Point &p, int *out) {
  out[0] = p.x;
  out[1] = p.y;
  return true;
}

} // namespace

extern "C" {

// The centre of an object of a named tree as it shows: a window form's object within the
// work area of its window. 0 when the tree is unknown.
EMSCRIPTEN_KEEPALIVE int mirvo_object_point(const char *role, int object, int *out) {
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree || object < 0 || object >= host::object_count(tree)) return 0;
  GRECT rect = host::object_screen_rect(tree, object);
  for (const gem::WindowInfo &w : gem::windows()) {
    GRECT visible;
    if (w.open && w.work.g_x == tree[ROOT].ob_x && w.work.g_y == tree[ROOT].ob_y &&
        clip(rect, w.work, visible))
      rect = visible;
  }
  return write_point(host::centre(rect), out);
}

// The centres of a menu title and of one of its items (or Desk entries), named by their
// texts in UTF-8 with the blanks around them not counted; 0 when the bar has no such item.
EMSCRIPTEN_KEEPALIVE int mirvo_menu_points(const char *title, const char *item, int *out) {
  for (const gem::MenuTitle &t : gem::menu_titles()) {
    if (!host::text_matches(t.text, title, true)) continue;
    for (const gem::MenuItem &i : gem::menu_items(t.object))
      if (host::text_matches(i.text, item, true)) {
        write_point(host::centre(t.rect), out);
        write_point(host::centre(i.rect), out + 2);
        return 1;
      }
  }
  return 0;
}

// What the program shows: the dialog or alert up (its role or text), for a test to wait on.
EMSCRIPTEN_KEEPALIVE const char *mirvo_form_shown() {
  static std::string shown;
  const gem::FormInfo &form = gem::current_form();
  if (!form.tree)
    shown.clear();
  else if (form.alert)
    shown = "alert " + charset::to_utf8(form.alert_text);
  else
    shown = "dialog " + gem::role_of_tree(form.tree);
  return shown.c_str();
}

} // extern "C"
