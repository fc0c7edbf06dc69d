// objc_edit: editing the text of G_FTEXT and G_FBOXTEXT fields (and of plain text objects)
// under their template and validation string, with GEM's text cursor.
//
// [SECTION] Characters and validation
// [SECTION] The text of a field
// [SECTION] Keys
// [SECTION] Drawing and objc_edit

#include <algorithm>
#include <cstring>

#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/key_codes.h"
#include "platform/gem/vdi.h"
#include "platform/gem/vdi/raster.h"

namespace gem::forms {

// [SECTION] Characters and validation

namespace {

// Danish letters of the 8-bit set: lower case and the capital each becomes.
struct DanishLetter {
  std::uint8_t lower, upper;
};
constexpr DanishLetter kDanish[] = {
    {0x91, 0x92}, // æ Æ
    {0xB4, 0x92}, // æ (the program's own byte) Æ
    {0x9B, 0x9D}, // ø Ø
    {0x86, 0x8F}, // å Å
};

bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// Characters a DOS file name admits besides letters, digits and the blank.
bool is_file_symbol(std::uint8_t c) {
  return c && std::strchr("$#&@!%()-{}'`_^~", c);
}

} // namespace

bool is_letter(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  for (auto d : kDanish)
    if (c == d.lower || c == d.upper) return true;
  return false;
}

std::uint8_t to_upper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  for (auto d : kDanish)
    if (c == d.lower) return d.upper;
  return c;
}

int admit(char valid, std::uint8_t c) {
  if (c < 0x20 || c == 0x7F) return -1; // control characters are keys, not text
  const bool blank = c == ' ';
  switch (valid) {
    case '9':
      return is_digit(c) ? c : -1;
    case 'A':
      return is_letter(c) || blank ? to_upper(c) : -1;
    case 'a':
      return is_letter(c) || blank ? c : -1;
    case 'N':
      return is_letter(c) || is_digit(c) || blank ? to_upper(c) : -1;
    case 'n':
      return is_letter(c) || is_digit(c) || blank ? c : -1;
    case 'f':
    case 'F':
    case 'p':
    case 'P': {
      bool ok = is_letter(c) || is_digit(c) || blank || is_file_symbol(c);
      if (valid == 'F') ok = ok || c == ':' || c == '?' || c == '*';
      if (valid == 'p') ok = ok || c == '\\' || c == ':';
      if (valid == 'P')
        ok = ok || c == '\\' || c == '?' || c == '*' || c == ':' || c == '.' || c == ',';
      return ok ? to_upper(c) : -1;
    }
    case 'x':
      return to_upper(c);
    default:
      return c; // 'X' and anything GEM does not define: every character
  }
}

// [SECTION] The text of a field

namespace {

constexpr int kMaxScan = 256; // longest template or validation string looked at

int bounded_len(const char *s, int limit) {
  if (!s || limit <= 0) return 0;
  int n = 0;
  while (n < limit && s[n] != '\0')
    ++n;
  return n;
}

int template_len(const TEDINFO &ted) {
  return bounded_len(ted.te_ptmplt, ted.te_tmplen > 0 ? ted.te_tmplen : kMaxScan);
}

int place_count(const TEDINFO &ted) {
  const int n = template_len(ted);
  return static_cast<int>(std::count(ted.te_ptmplt, ted.te_ptmplt + n, '_'));
}

// A field without `_` in its template (a plain text object) edits its whole buffer.
bool templated(const TEDINFO &ted) {
  return place_count(ted) > 0;
}

int text_len(const TEDINFO &ted, int capacity) {
  return std::min(bounded_len(ted.te_ptext, ted.te_txtlen), capacity);
}

char valid_at(const TEDINFO &ted, int i) {
  const int n = bounded_len(ted.te_pvalid, kMaxScan);
  if (n == 0) return 'X';
  return ted.te_pvalid[std::min(i, n - 1)];
}

// The template column of place p (0-based); past the last place: the column after it.
int column_of_place(const TEDINFO &ted, int p) {
  const int n = template_len(ted);
  int seen = 0, after_last = 0;
  for (int t = 0; t < n; ++t) {
    if (ted.te_ptmplt[t] != '_') continue;
    if (seen == p) return t;
    ++seen;
    after_last = t + 1;
  }
  return after_last;
}

} // namespace

int field_capacity(const TEDINFO &ted) {
  int cap = std::max(0, ted.te_txtlen - 1);
  if (templated(ted)) cap = std::min(cap, place_count(ted));
  return cap;
}

// [SECTION] Keys

namespace {

using namespace gem::keys;
constexpr std::uint8_t kBackspace = character(kKeyBackspace), kEscape = character(kKeyEscape),
                       kCtrlBackspace = character(kKeyCtrlBackspace);
constexpr std::uint8_t kScanDelete = scan_code(kKeyDelete), kScanLeft = scan_code(kKeyLeft),
                       kScanRight = scan_code(kKeyRight);

} // namespace

int edit_key(TEDINFO &ted, int idx, std::uint16_t key, bool &changed) {
  changed = false;
  char *text = ted.te_ptext;
  const int cap = field_capacity(ted);
  if (!text || cap <= 0) return 0;
  int len = text_len(ted, cap);
  idx = std::clamp(idx, 0, len);

  const std::uint8_t c = key & 0xFF, scan = key >> 8;
  auto set_len = [&](int n) {
    len = n;
    text[len] = '\0';
    changed = true;
  };

  if (c == kBackspace) {
    if (idx > 0) {
      std::memmove(text + idx - 1, text + idx, static_cast<std::size_t>(len - idx));
      set_len(len - 1);
      --idx;
    }
    return idx;
  }
  if (c == kEscape || c == kCtrlBackspace) {
    if (len > 0) set_len(0);
    return 0;
  }
  // Keys without a character; the grey cursor block of the extended keyboard gives 0xE0.
  if (c == 0 || (c == 0xE0 && scan >= 0x47 && scan <= 0x53)) {
    if (scan == kScanDelete && idx < len) {
      std::memmove(text + idx, text + idx + 1, static_cast<std::size_t>(len - idx - 1));
      set_len(len - 1);
    } else if (scan == kScanLeft) {
      idx = std::max(0, idx - 1);
    } else if (scan == kScanRight) {
      idx = std::min(len, idx + 1);
    }
    return idx;
  }

  const int stored = admit(valid_at(ted, idx), c);
  if (stored >= 0) {
    if (idx >= cap) {
      // At the end of a full field the new character takes the last place.
      text[cap - 1] = static_cast<char>(stored);
      text[cap] = '\0';
      changed = true;
      return cap;
    }
    // Insert at the cursor; in a full field the last character drops off.
    const int keep = std::min(len, cap - 1);
    std::memmove(text + idx + 1, text + idx, static_cast<std::size_t>(keep - idx));
    text[idx] = static_cast<char>(stored);
    set_len(keep + 1);
    return idx + 1;
  }

  // A refused character that the template shows further on moves the cursor past it,
  // filling the places in between with blanks (typing "." in a file name, ":" in a time).
  if (!templated(ted)) return idx;
  const int n = template_len(ted);
  const int from = idx == 0 ? 0 : column_of_place(ted, idx - 1) + 1;
  for (int t = from; t < n; ++t) {
    if (ted.te_ptmplt[t] == '_' || static_cast<std::uint8_t>(ted.te_ptmplt[t]) != c) continue;
    const int place = static_cast<int>(std::count(ted.te_ptmplt, ted.te_ptmplt + t, '_'));
    const int target = std::min(place, cap);
    if (len < target) {
      std::memset(text + len, ' ', static_cast<std::size_t>(target - len));
      set_len(target);
    }
    return std::max(idx, target);
  }
  return idx;
}

// [SECTION] Drawing and objc_edit

namespace {

TEDINFO *edit_tedinfo(OBJECT &o) {
  switch (o.ob_type & 0xFF) {
    case G_TEXT:
    case G_BOXTEXT:
    case G_FTEXT:
    case G_FBOXTEXT:
      break;
    default:
      return nullptr;
  }
  std::uintptr_t value = o.ob_spec;
  if (o.ob_flags & INDIRECT) value = value ? *reinterpret_cast<std::uintptr_t *>(value) : 0;
  return reinterpret_cast<TEDINFO *>(value);
}

GRECT object_rect(OBJECT *tree, int obj) {
  WORD x = 0, y = 0;
  objc_offset(tree, static_cast<WORD>(obj), &x, &y);
  return GRECT{x, y, tree[obj].ob_width, tree[obj].ob_height};
}

// Where the cursor lies: a 2-pixel line at the cursor's column, from 3 pixels above the
// character cell to 3 pixels below it.
GRECT cursor_rect(OBJECT *tree, int obj, const TEDINFO &ted, int idx) {
  // The text is placed as objc_draw places it: boxed texts inside a positive border,
  // then by te_just, and centred in the height.
  const int type = tree[obj].ob_type & 0xFF;
  const bool boxed = type == G_BOXTEXT || type == G_FBOXTEXT;
  const bool has_template = type == G_FTEXT || type == G_FBOXTEXT;
  const GRECT r = object_rect(tree, obj);
  const int inset = boxed ? std::max<int>(ted.te_thickness, 0) : 0;
  const int ax = r.g_x + inset, ay = r.g_y + inset;
  const int aw = r.g_w - 2 * inset, ah = r.g_h - 2 * inset;
  const int cell_h = vdi::font_height(ted.te_font == SMALL ? SMALL : IBM);
  const int cap = field_capacity(ted);
  const int len = text_len(ted, cap);
  idx = std::clamp(idx, 0, len);

  int shown_chars = 0, column = 0;
  if (has_template && templated(ted)) {
    shown_chars = template_len(ted);
    const int places = place_count(ted);
    const int place = ted.te_just == 1 ? places - len + idx : idx;
    column = column_of_place(ted, place);
  } else {
    shown_chars = len;
    column = idx;
  }
  const int text_w = shown_chars * vdi::kCharW;
  int x0 = ax;
  if (ted.te_just == 1) x0 = ax + aw - text_w;
  if (ted.te_just == 2) x0 = ax + ((aw - text_w) >> 1);
  const int cell_y = ay + ((ah - cell_h) >> 1);
  const int x = x0 + column * vdi::kCharW;
  return GRECT{static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(cell_y - 3), 2,
               static_cast<std::int16_t>(cell_h + 6)};
}

// A tree whose root paints all of its rectangle can have any part of it drawn again; the
// cursor of such a tree is removed by drawing the tree where it was.
bool repaintable(const OBJECT *tree) {
  switch (tree[ROOT].ob_type & 0xFF) {
    case G_BOX:
    case G_BOXCHAR:
    case G_BOXTEXT:
    case G_FBOXTEXT:
    case G_BUTTON:
      return true;
    default:
      return false;
  }
}

int place_of(OBJECT *tree) {
  if (current_form().tree == tree) return kInDialog;
  return window_holding(object_rect(tree, ROOT));
}

// The parts of r where the tree shows, inside its root.
RectList on_screen(OBJECT *tree, int place, const GRECT &r) {
  RectList out;
  const GRECT root = object_rect(tree, ROOT);
  const GRECT inside = vdi::intersect(r, root);
  if (vdi::is_empty(inside)) return out;
  for (const GRECT &v : visible_parts_in(place == kInDialog ? kOnScreen : place, root)) {
    const GRECT piece = vdi::intersect(v, inside);
    if (!vdi::is_empty(piece)) out.push_back(piece);
  }
  return out;
}

const Cursor *cursor_of(const OBJECT *tree) {
  for (const Cursor &c : forms_state().cursors)
    if (c.tree == tree) return &c;
  return nullptr;
}

void forget_cursor(const OBJECT *tree) {
  std::erase_if(forms_state().cursors, [&](const Cursor &c) { return c.tree == tree; });
}

// Whether the cursor's pixels are still on the screen: not when its window has gone.
bool still_shown(OBJECT *tree, const Cursor &c) {
  return c.place == kInDialog || place_of(tree) == c.place;
}

void xor_pieces(const RectList &pieces) {
  const GRECT saved_clip = vdi::clip();
  vdi::clear_clip();
  for (const GRECT &p : pieces)
    vdi::xor_rect(p);
  vdi::set_clip(saved_clip);
}

// Draws the tree again from the root on each piece.
void repaint(OBJECT *tree, const RectList &pieces) {
  const bool was = forms_state().drawing;
  forms_state().drawing = true;
  for (const GRECT &p : pieces)
    objc_draw(tree, ROOT, MAX_DEPTH, p.g_x, p.g_y, p.g_w, p.g_h);
  forms_state().drawing = was;
}

// Takes the tree's cursor away. A repaintable tree is drawn again where its cursor is
// known to show, so nothing is left and nothing is drawn twice; others are XORed as GEM
// does.
void remove_cursor(OBJECT *tree, int obj, const TEDINFO &ted, int idx) {
  if (!repaintable(tree)) {
    xor_pieces(on_screen(tree, place_of(tree), cursor_rect(tree, obj, ted, idx)));
    return;
  }
  const Cursor *c = cursor_of(tree);
  if (!c) return;
  const Cursor was = *c;
  forget_cursor(tree);
  if (!still_shown(tree, was)) return;
  const TEDINFO *shown = edit_tedinfo(tree[was.object]);
  if (shown && shown->te_ptext)
    repaint(tree, on_screen(tree, was.place, cursor_rect(tree, was.object, *shown, was.idx)));
}

// Shows the cursor where none is drawn.
void show_cursor(OBJECT *tree, int obj, const TEDINFO &ted, int idx) {
  const int place = place_of(tree);
  xor_pieces(on_screen(tree, place, cursor_rect(tree, obj, ted, idx)));
  forget_cursor(tree);
  if (repaintable(tree)) forms_state().cursors.push_back(Cursor{tree, obj, idx, place});
}

// Only the field is drawn again, from the root down so that what lies behind a
// transparent text is right.
void redraw_field(OBJECT *tree, int obj) {
  repaint(tree, on_screen(tree, place_of(tree), object_rect(tree, obj)));
}

} // namespace

void painted(const OBJECT *tree, const GRECT &area) {
  if (forms_state().drawing || !tree) return;
  OBJECT *t = const_cast<OBJECT *>(tree);
  const Cursor *c = cursor_of(tree);
  if (!c || !still_shown(t, *c) || (t[c->object].ob_flags & HIDETREE)) return;
  const TEDINFO *ted = edit_tedinfo(t[c->object]);
  if (!ted || !ted->te_ptext) return;
  // The painted part has no cursor now: it is drawn there again.
  RectList pieces;
  for (const GRECT &p : on_screen(t, c->place, cursor_rect(t, c->object, *ted, c->idx))) {
    const GRECT q = vdi::intersect(p, area);
    if (!vdi::is_empty(q)) pieces.push_back(q);
  }
  xor_pieces(pieces);
}

} // namespace gem::forms

WORD objc_edit(OBJECT *tree, WORD object, WORD ch, WORD *idx, WORD kind) {
  using namespace gem::forms;
  if (!tree || !idx || object < 0) return 0;
  TEDINFO *ted = edit_tedinfo(tree[object]);
  if (!ted || !ted->te_ptext) return 0;
  const int cap = field_capacity(*ted);

  switch (kind) {
    case ED_INIT: {
      // One cursor per tree: one left in this or another field goes first.
      if (const Cursor *c = cursor_of(tree)) {
        if (const TEDINFO *other = edit_tedinfo(tree[c->object]); other && other->te_ptext)
          remove_cursor(tree, c->object, *other, c->idx);
        forget_cursor(tree);
      }
      // A text that begins with '@' stands for an empty field.
      if (ted->te_ptext[0] == '@' && ted->te_txtlen > 0) {
        ted->te_ptext[0] = '\0';
        redraw_field(tree, object);
      }
      *idx = static_cast<WORD>(text_len(*ted, cap));
      show_cursor(tree, object, *ted, *idx);
      return 1;
    }
    case ED_CHAR: {
      const int before = std::clamp<int>(*idx, 0, text_len(*ted, cap));
      remove_cursor(tree, object, *ted, before);
      bool changed = false;
      *idx = static_cast<WORD>(edit_key(*ted, before, static_cast<std::uint16_t>(ch), changed));
      if (changed) redraw_field(tree, object);
      show_cursor(tree, object, *ted, *idx);
      return 1;
    }
    case ED_END: {
      const int at = std::clamp<int>(*idx, 0, text_len(*ted, cap));
      remove_cursor(tree, object, *ted, at);
      return 1;
    }
    default:
      return 1; // ED_START
  }
}
