#include "platform/host/screen_targets.h"

#include <cstdio>

#include "platform/core/charset.h"
#include "platform/gem/aes.h"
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

} // namespace

int object_count(const OBJECT *tree) {
  if (!tree) return 0;
  int n = 0;
  while (n < kMaxObjects) {
    if (tree[n++].ob_flags & LASTOB) break;
  }
  return n;
}

int parent_object(const OBJECT *tree, int object) {
  if (!tree || object <= 0) return -1;
  int current = object;
  for (int guard = 0; guard < kMaxObjects; ++guard) {
    const int next = tree[current].ob_next;
    if (next < 0) return -1;
    if (tree[next].ob_tail == current) return next;
    current = next;
  }
  return -1;
}

std::vector<int> child_objects(const OBJECT *tree, int object) {
  std::vector<int> out;
  if (!tree || object < 0) return out;
  for (int c = tree[object].ob_head; c >= 0 && c != object && out.size() < kMaxObjects;
       c = tree[c].ob_next)
    out.push_back(c);
  return out;
}

bool object_hidden(const OBJECT *tree, int object) {
  for (int o = object, guard = 0; o >= 0 && guard < kMaxObjects;
       o = parent_object(tree, o), ++guard)
    if (tree[o].ob_flags & HIDETREE) return true;
  return false;
}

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
  const int t = ob_type & 0xFF;
  if (t >= G_BOX && t <= G_TITLE) return kNames[t - G_BOX];
  return "G_" + std::to_string(t);
}

bool text_matches(const std::string &screen8, const std::string &utf8, bool trimmed) {
  const std::string shown = charset::to_utf8(screen8);
  return trimmed ? trim(shown) == trim(utf8) : shown == utf8;
}

MenuLayout menu_layout(const OBJECT *bar) {
  MenuLayout m;
  if (!bar) return m;
  const std::vector<int> top = child_objects(bar, ROOT);
  if (top.size() < 2) return m;
  const std::vector<int> in_bar = child_objects(bar, top[0]);
  if (!in_bar.empty()) m.titles = child_objects(bar, in_bar[0]);
  m.dropdowns = child_objects(bar, top[1]);
  return m;
}

int find_menu_title(const OBJECT *bar, const std::string &utf8) {
  const MenuLayout m = menu_layout(bar);
  for (bool trimmed : {false, true})
    for (std::size_t i = 0; i < m.titles.size(); ++i) {
      const char *text = ob_string(bar[m.titles[i]]);
      if (text && text_matches(text, utf8, trimmed)) return static_cast<int>(i);
    }
  return -1;
}

int find_menu_item(const OBJECT *bar, int title_index, const std::string &utf8) {
  const MenuLayout m = menu_layout(bar);
  if (title_index < 0 || title_index >= static_cast<int>(m.dropdowns.size())) return -1;
  const std::vector<int> items =
      child_objects(bar, m.dropdowns[static_cast<std::size_t>(title_index)]);
  const std::size_t own = title_index == 0 ? 2 : items.size();
  for (bool trimmed : {false, true})
    for (std::size_t i = 0; i < items.size() && i < own; ++i) {
      const char *text = object_text8(bar[items[i]]);
      if (text && text_matches(text, utf8, trimmed)) return items[i];
    }
  return -1;
}

GRECT desk_entry_rect(OBJECT *bar, int index) {
  const MenuLayout m = menu_layout(bar);
  if (m.dropdowns.empty() || index < 0) return GRECT{};
  const int box = m.dropdowns[0];
  const std::vector<int> items = child_objects(bar, box);
  const auto slot = static_cast<std::size_t>(2 + index);
  if (slot < items.size()) return object_screen_rect(bar, items[slot]);
  // Fewer slots in the tree than entries: the entries follow one character line apart.
  GRECT r = object_screen_rect(bar, box);
  r.g_y = static_cast<std::int16_t>(r.g_y + (2 + index) * vdi::kCharH);
  r.g_h = vdi::kCharH;
  return r;
}

int dropdown_of(const OBJECT *bar, int object) {
  const MenuLayout m = menu_layout(bar);
  for (int o = object; o >= 0; o = parent_object(bar, o))
    for (std::size_t i = 0; i < m.dropdowns.size(); ++i)
      if (m.dropdowns[i] == o) return static_cast<int>(i);
  return -1;
}

} // namespace host
