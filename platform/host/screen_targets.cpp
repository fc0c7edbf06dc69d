/*
 * Finds out where objects of a GEM tree lie on the screen, whether they can be seen and what text
 * they show. Positions and visibility depend on the ancestors, so both are worked out through the
 * tree and not from the object alone. Texts are converted from the program's character set to
 * UTF-8 before they are returned or compared.
 */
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
  // A text of spaces alone ends here as empty. Only spaces are cut, not tabs.
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

const char *object_text8(const OBJECT &o) {
  // The low byte alone holds the object type, so the high byte is masked off.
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
  if (!tree || object <= 0) return -1;
  int current = object;
  for (int guard = 0; guard < kMaxObjects; ++guard) {
    const int next = tree[current].ob_next;
    if (next < 0) return -1;
    // With children 2, 3 and 4 under object 1, a walk from 2 passes 3 and 4 and reaches 1, whose
    // tail is 4. The root has no parent and gives -1.
    if (tree[next].ob_tail == current) return next;
    current = next;
  }
  return -1;
}

} // namespace

int object_count(const OBJECT *tree) {
  if (!tree) return 0;
  int n = 0;
  while (n < kMaxObjects) {
    // The object carrying LASTOB is counted too, because n moves on before the flag is tested.
    if (tree[n++].ob_flags & LASTOB) break;
  }
  return n;
}

bool object_hidden(const OBJECT *tree, int object) {
  // HIDETREE hides everything below an object, so each ancestor is tested as well as the object
  // itself.
  for (int o = object, guard = 0; o >= 0 && guard < kMaxObjects;
       o = parent_object(tree, o), ++guard)
    if (tree[o].ob_flags & HIDETREE) return true;
  return false;
}

GRECT object_screen_rect(OBJECT *tree, int object) {
  WORD x = 0, y = 0;
  // ob_x and ob_y are relative to the parent, so the screen position has to come from objc_offset.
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
    // Gives the character's code, not the character: 'A' becomes "41".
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
  // Names are looked up by distance from G_BOX, so their order must follow the type numbers. A
  // type outside the range is shown by number, as in "G_40".
  if (t >= G_BOX && t <= G_TITLE) return kNames[t - G_BOX];
  return "G_" + std::to_string(t);
}

bool text_matches(const std::string &screen8, const std::string &utf8, bool trimmed) {
  const std::string shown = charset::to_utf8(screen8);
  // Trimming applies to both sides, so " OK " on the screen matches "OK"; without it, spaces
  // count.
  return trimmed ? trim(shown) == trim(utf8) : shown == utf8;
}

} // namespace host
