/*
 * Turns a thing named by its meaning, such as a menu item, an object or an alert button, into the
 * screen point where a click reaches it. The plain helpers walk an OBJECT tree, work out
 * rectangles and convert 8-bit screen text to UTF-8; the target functions build on them and on
 * what gem reports of the form, the bar and the windows at the moment of the call. Nothing is kept
 * between calls, so a Target holds only until the screen changes. Whatever stands in the way
 * leaves as a NotOnScreen whose text ends up in the script's error message.
 */
#include "platform/host/script/screen_targets.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/charset.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"

namespace host {
namespace {

// Trees are small; this bounds a walk over a tree whose LASTOB flag is missing.
constexpr int kMaxObjects = 1024;

std::string trim(const std::string &s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The pointer leads into the object's own data and is not to be freed; nullptr means that the type
// carries no text, or that its TEDINFO or text is not there.
const char *object_text8(const OBJECT &o) {
  switch (o.ob_type & 0xFF) {
    case G_TEXT:
    case G_BOXTEXT:
    case G_FTEXT:
    case G_FBOXTEXT: {
      const TEDINFO *ted = ob_tedinfo(o);
      return ted && ted->te_ptext ? ted->te_ptext : nullptr;
    }
    case G_STRING:
    case G_BUTTON:
    case G_TITLE:
      return ob_string(o);
    default:
      return nullptr;
  }
}

// The parent of an object: the sibling chain ends at the parent, whose tail it is.
int parent_object(const OBJECT *tree, int object) {
  // The root has no parent, so a walk that reaches object 0 ends with -1.
  if (!tree || object <= 0) return -1;
  int current = object;
  for (int guard = 0; guard < kMaxObjects; ++guard) {
    const int next = tree[current].ob_next;
    if (next < 0) return -1;
    // With children 1, 2 and 3 under object 0, the chain from 1 goes 2, 3, 0; object 0 has 3 as
    // its ob_tail, so it is the parent. A sibling does not pass the test, since its tail is one of
    // its own children.
    if (tree[next].ob_tail == current) return next;
    current = next;
  }
  return -1;
}

bool inside(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

// Rectangles that only touch do not meet, and out is then left as it was. The sums are made in
// int, as two 16-bit values may add up to more than 16 bits hold; the result lies within both
// rectangles, so it fits again.
bool intersect(const GRECT &a, const GRECT &b, GRECT &out) {
  const int x1 = std::max(a.g_x, b.g_x), y1 = std::max(a.g_y, b.g_y);
  const int x2 = std::min(a.g_x + a.g_w, b.g_x + b.g_w),
            y2 = std::min(a.g_y + a.g_h, b.g_y + b.g_h);
  if (x2 <= x1 || y2 <= y1) return false;
  out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
  return true;
}

// The first entry whose text matches exactly, else the first that matches with the blanks
// around trimmed.
template <typename T, typename Accept>
const T *find_by_text(const std::vector<T> &entries, const std::string &utf8, Accept accept) {
  // The whole list is searched for an exact match first, so "Open" finds a later "Open" before an
  // earlier " Open ". The result points into entries, which must outlive it.
  for (bool trimmed : {false, true})
    for (const T &e : entries)
      if (accept(e) && text_matches(e.text, utf8, trimmed)) return &e;
  return nullptr;
}

Target click_at(const GRECT &r) {
  Target t;
  t.point = centre(r);
  return t;
}

Target open_then_click(const gem::MenuTitle &title, const GRECT &item) {
  Target t;
  t.point = centre(item);
  t.title_object = title.object;
  t.title_point = centre(title.rect);
  t.title_utf8 = charset::to_utf8(title.text);
  return t;
}

} // namespace

int object_count(const OBJECT *tree) {
  if (!tree) return 0;
  int n = 0;
  while (n < kMaxObjects) {
    // The object with LASTOB is counted too: a flag on index 4 gives 5, so the valid indices are 0
    // to 4.
    if (tree[n++].ob_flags & LASTOB) break;
  }
  return n;
}

bool object_hidden(const OBJECT *tree, int object) {
  for (int o = object, guard = 0; o >= 0 && guard < kMaxObjects;
       o = parent_object(tree, o), ++guard)
    if (tree[o].ob_flags & HIDETREE) return true;
  return false;
}

// ob_x and ob_y are relative to the parent, so objc_offset has to add them up to the root. The
// index is not checked here; the caller must have done that.
GRECT object_screen_rect(OBJECT *tree, int object) {
  WORD x = 0, y = 0;
  objc_offset(tree, static_cast<WORD>(object), &x, &y);
  return GRECT{x, y, tree[object].ob_width, tree[object].ob_height};
}

Point centre(const GRECT &r) {
  Point p{r.g_x + r.g_w / 2, r.g_y + r.g_h / 2};
  // A point on the screen, even for an object that reaches past its edge.
  if (p.x < 0) p.x = 0;
  if (p.y < 0) p.y = 0;
  if (p.x >= vdi::kScreenW) p.x = vdi::kScreenW - 1;
  if (p.y >= vdi::kScreenH) p.y = vdi::kScreenH - 1;
  return p;
}

std::string object_text_utf8(const OBJECT &object) {
  // Tested before object_text8, which knows no G_BOXCHAR and would yield an empty text; code 5
  // becomes "05".
  if ((object.ob_type & 0xFF) == G_BOXCHAR) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", ob_box_char(object));
    return hex;
  }
  const char *text = object_text8(object);
  return text ? charset::to_utf8(text) : std::string{};
}

std::string object_type_name(std::uint16_t ob_type) {
  static const char *const kNames[] = {
      "G_BOX",     "G_TEXT",   "G_BOXTEXT", "G_IMAGE",    "G_USERDEF", "G_IBOX", "G_BUTTON",
      "G_BOXCHAR", "G_STRING", "G_FTEXT",   "G_FBOXTEXT", "G_ICON",    "G_TITLE"};
  // The high byte is free for the program's own use and is masked off. kNames must follow the
  // numeric order of the types from G_BOX to G_TITLE; a number outside them, such as 40, becomes
  // "G_40".
  const int t = ob_type & 0xFF;
  if (t >= G_BOX && t <= G_TITLE) return kNames[t - G_BOX];
  return "G_" + std::to_string(t);
}

bool text_matches(const std::string &screen8, const std::string &utf8, bool trimmed) {
  const std::string shown = charset::to_utf8(screen8);
  return trimmed ? trim(shown) == trim(utf8) : shown == utf8;
}

// [SECTION] Names in messages

std::string quoted(const std::string &utf8) {
  return "\"" + utf8 + "\"";
}

std::string list_of(const std::vector<std::string> &utf8_texts) {
  std::string s;
  for (const std::string &t : utf8_texts)
    s += (s.empty() ? "" : ", ") + quoted(t);
  return s.empty() ? "none" : s;
}

std::string bar_name(OBJECT *bar) {
  const std::string role = gem::role_of_tree(bar);
  return role.empty() ? "desktop" : role;
}

std::string dialog_name(OBJECT *tree) {
  const std::string role = gem::role_of_tree(tree);
  return role.empty() ? "unnamed" : role;
}

// [SECTION] Acting by meaning

Target menu_target(const std::string &title, const std::string &item) {
  const gem::FormInfo &form = gem::current_form();
  if (form.tree)
    throw NotOnScreen{std::string("the menus take no input while ") +
                      (form.alert ? "an alert" : "a dialog") + " is shown"};
  OBJECT *bar = gem::menu_bar_tree();
  const std::vector<gem::MenuTitle> titles = gem::menu_titles();
  if (titles.empty()) throw NotOnScreen{"the menu bar " + bar_name(bar) + " has no titles"};
  const gem::MenuTitle *t =
      title.empty() ? &titles.front()
                    : find_by_text(titles, title, [](const gem::MenuTitle &) { return true; });
  if (!t) {
    std::vector<std::string> names;
    for (const gem::MenuTitle &m : titles)
      names.push_back(charset::to_utf8(m.text));
    throw NotOnScreen{"no menu title " + quoted(title) + " in the bar " + bar_name(bar) +
                      " (titles: " + list_of(names) + ")"};
  }
  const std::vector<gem::MenuItem> items = gem::menu_items(t->object);
  // An empty title picks the first menu and narrows it to its accessory entries, in the search and
  // in the list of names alike.
  const bool desk_only = title.empty();
  const gem::MenuItem *i = find_by_text(
      items, item, [&](const gem::MenuItem &m) { return !desk_only || m.desk_entry >= 0; });
  if (!i) {
    std::vector<std::string> names;
    for (const gem::MenuItem &m : items)
      if (!desk_only || m.desk_entry >= 0) names.push_back(charset::to_utf8(m.text));
    if (desk_only)
      throw NotOnScreen{"no Desk entry " + quoted(item) + " (entries: " + list_of(names) + ")"};
    throw NotOnScreen{"no item " + quoted(item) + " in the menu " + quoted(title) +
                      " (items: " + list_of(names) + ")"};
  }
  // Checked after the search so that the message tells a disabled item from one that does not
  // exist.
  if (!i->enabled) throw NotOnScreen{"the menu item " + quoted(item) + " is disabled"};
  return open_then_click(*t, i->rect);
}

Target object_target(OBJECT *tree, int object, const std::string &name) {
  const int count = object_count(tree);
  if (object < 0 || object >= count)
    throw NotOnScreen{name + " has objects 0 to " + std::to_string(count - 1)};
  if (object_hidden(tree, object))
    throw NotOnScreen{"object " + std::to_string(object) + " of " + name + " is hidden"};

  const gem::FormInfo &form = gem::current_form();
  const GRECT rect = object_screen_rect(tree, object);
  // The form's own tree comes before the bar and the windows, since any other tree is refused
  // while a form is up.
  if (form.tree == tree) return click_at(rect);
  if (form.tree)
    throw NotOnScreen{name + " takes no clicks while " +
                      (form.alert ? "the alert " + quoted(charset::to_utf8(form.alert_text))
                                  : "the dialog " + dialog_name(form.tree)) +
                      " is shown"};

  if (tree == gem::menu_bar_tree()) {
    const std::vector<gem::MenuTitle> titles = gem::menu_titles();
    for (const gem::MenuTitle &t : titles) {
      if (t.object == object) return click_at(t.rect);
      for (const gem::MenuItem &i : gem::menu_items(t.object))
        if (i.object == object) return open_then_click(t, i.rect);
    }
    // Anything else of the bar shows only where the bar itself is.
    const int bar_bottom = titles.empty() ? 0 : titles.front().rect.g_y + titles.front().rect.g_h;
    // With titles from y 0 and 19 high, bar_bottom is 19, and an object that starts at y 19 or
    // below is refused.
    if (object == ROOT || rect.g_y >= bar_bottom)
      throw NotOnScreen{"object " + std::to_string(object) + " of " + name +
                        " is neither a title nor an item of the bar"};
    return click_at(rect);
  }

  // A window form: the accessory keeps the root at its window's work area.
  const std::vector<gem::WindowInfo> windows = gem::windows();
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    // The window is known by its work area starting exactly where the tree's root does. The walk
    // begins at the top window and takes the first open one that fits.
    if (!w->open || w->work.g_x != tree[ROOT].ob_x || w->work.g_y != tree[ROOT].ob_y) continue;
    GRECT visible;
    if (!intersect(rect, w->work, visible))
      throw NotOnScreen{"object " + std::to_string(object) + " of " + name +
                        " lies outside the work area of window " + std::to_string(w->handle)};
    // The click goes to the middle of the visible part: with x 90 and width 50 in a work area
    // ending at 100, that is x 95 and not 115.
    const Target t = click_at(visible);
    // Only the windows nearer the top can cover the point, and only the point counts: an object
    // partly covered still takes the click if that point is free.
    for (auto above = windows.rbegin(); above != w; ++above)
      if (above->open && inside(above->outer, t.point.x, t.point.y))
        throw NotOnScreen{"object " + std::to_string(object) + " of " + name +
                          " is covered by window " + std::to_string(above->handle)};
    return t;
  }
  throw NotOnScreen{name + " is not on the screen"};
}

Target alert_button_target(int button) {
  const gem::FormInfo &form = gem::current_form();
  if (!form.alert || !form.tree) throw NotOnScreen{"no alert is shown"};
  const int object = gem::forms::alert_button_object(form.tree, button);
  if (object < 0) {
    int count = 0;
    while (gem::forms::alert_button_object(form.tree, count + 1) >= 0)
      ++count;
    throw NotOnScreen{"the alert " + quoted(charset::to_utf8(form.alert_text)) + " has " +
                      std::to_string(count) + (count == 1 ? " button" : " buttons")};
  }
  return click_at(object_screen_rect(form.tree, object));
}

} // namespace host
