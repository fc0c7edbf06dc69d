// Where things are on the page's screen, for the browser tests: they act at these places
// with the browser's own mouse, found by the same rules as the headless runner's
// click-object and menu lines.
#include <emscripten.h>

#include <string>

#include "platform/core/charset.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/screen.h"
#include "platform/host/script/screen_targets.h"

namespace {

std::string g_answer; // the last call's message or text

// out: the point to click, then 1 and the title to go onto first (a menu item), or 0.
int write_target(const host::Target &t, int *out) {
  out[0] = t.point.x;
  out[1] = t.point.y;
  out[2] = t.title_object >= 0 ? 1 : 0;
  out[3] = t.title_point.x;
  out[4] = t.title_point.y;
  g_answer.clear();
  return 1;
}

} // namespace

extern "C" {

// Object `object` of the tree named `role`; 0, with the reason in mirvo_answer, when it
// cannot be clicked now.
EMSCRIPTEN_KEEPALIVE int mirvo_object_target(const char *role, int object, int *out) {
  try {
    OBJECT *tree = gem::tree_by_role(role);
    if (!tree) throw host::NotOnScreen(std::string("no tree named ") + role);
    return write_target(host::object_target(tree, object, role), out);
  } catch (const host::NotOnScreen &e) {
    g_answer = e.what();
    return 0;
  }
}

// The item `item` (UTF-8) under the menu title `title`, "" for a Desk entry.
EMSCRIPTEN_KEEPALIVE int mirvo_menu_target(const char *title, const char *item, int *out) {
  try {
    return write_target(host::menu_target(title, item), out);
  } catch (const host::NotOnScreen &e) {
    g_answer = e.what();
    return 0;
  }
}

// What the program shows: the dialog or alert up (its role or text), for a test to wait on.
EMSCRIPTEN_KEEPALIVE const char *mirvo_form_shown() {
  const gem::FormInfo &form = gem::current_form();
  if (!form.tree)
    g_answer.clear();
  else if (form.alert)
    g_answer = "alert " + charset::to_utf8(form.alert_text);
  else
    g_answer = "dialog " + gem::role_of_tree(form.tree);
  return g_answer.c_str();
}

// The menu title whose drop-down is down, -1 none; the number of open windows.
EMSCRIPTEN_KEEPALIVE int mirvo_open_menu() {
  return gem::open_menu_title();
}

EMSCRIPTEN_KEEPALIVE int mirvo_open_windows() {
  return static_cast<int>(gem::windows().size());
}

EMSCRIPTEN_KEEPALIVE const char *mirvo_answer() {
  return g_answer.c_str();
}

} // extern "C"
