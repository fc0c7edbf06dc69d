// Object trees: geometry, drawing, hit testing, state changes and rsrc_obfix.
//
// [SECTION] Geometry
// [SECTION] Texts
// [SECTION] Drawing one object
// [SECTION] AES calls
#include "platform/gem/objects/objects.h"

#include <algorithm>
#include <cstring>

#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/vdi.h"
#include "platform/gem/vdi/raster.h"

namespace gem {
namespace {

// A bound on sibling walks, so that a broken ob_next chain cannot loop forever.
constexpr int kMaxSiblings = 4096;

// Rectangle fields are 16 bits wide, so sums are worked out in int first and narrowed here as the
// last step.
std::int16_t w16(int v) {
  return static_cast<std::int16_t>(v);
}

// The high byte of ob_type is masked off, so a value kept there doesn't change how the object is
// drawn or found.
int type_of(const OBJECT &o) {
  return o.ob_type & 0xFF;
}

bool has_tedinfo(int type) {
  return type == G_TEXT || type == G_BOXTEXT || type == G_FTEXT || type == G_FBOXTEXT;
}

// Valid only for the types has_tedinfo accepts; for others ob_spec is no TEDINFO pointer. The
// result may be null, so callers test it before use.
const TEDINFO *tedinfo_of(const OBJECT &o) {
  return reinterpret_cast<const TEDINFO *>(object_spec(o));
}

// Colour word of the object (box types and boxed texts); buttons are black on white.
std::uint16_t colour_word(const OBJECT &o) {
  int type = type_of(o);
  if (type == G_BOX || type == G_IBOX || type == G_BOXCHAR)
    return static_cast<std::uint16_t>(object_spec(o));
  if (has_tedinfo(type)) {
    const TEDINFO *t = tedinfo_of(o);
    // With no TEDINFO the fallback 0x1180 reads as border 1, text 1, replace mode (bit 7), pattern
    // 0, fill colour 0. The 0x1100 below differs only in being transparent.
    return t ? static_cast<std::uint16_t>(t->te_color) : 0x1180;
  }
  return 0x1100;
}

int border_colour(std::uint16_t cw) {
  return (cw >> 12) & 15;
}
int text_colour(std::uint16_t cw) {
  return (cw >> 8) & 15;
}
vdi::Mode text_mode(std::uint16_t cw) {
  return (cw & 0x80) ? vdi::MD_REPLACE : vdi::MD_TRANS;
}
int fill_pattern(std::uint16_t cw) {
  return (cw >> 4) & 7;
}
int fill_colour(std::uint16_t cw) {
  return cw & 15;
}

// A positive border lies inside the rectangle and takes room from it. A negative one lies outside,
// so the rectangle stays whole.
GRECT inset_positive(const GRECT &r, int th) {
  return th > 0 ? vdi::grow(r, -th) : r;
}

// The right and bottom edges are exclusive: with g_x 10 and g_w 5, x 10 to 14 is inside and 15 is
// not. An empty rectangle holds no point.
bool inside(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

GRECT rect_at(const OBJECT &o, int x, int y) {
  return GRECT{w16(x), w16(y), o.ob_width, o.ob_height};
}

// Empty rectangles get no special treatment: their position still stretches the result.
GRECT union_of(const GRECT &a, const GRECT &b) {
  int x0 = std::min(a.g_x, b.g_x), y0 = std::min(a.g_y, b.g_y);
  int x1 = std::max(a.g_x + a.g_w, b.g_x + b.g_w), y1 = std::max(a.g_y + a.g_h, b.g_y + b.g_h);
  return GRECT{w16(x0), w16(y0), w16(x1 - x0), w16(y1 - y0)};
}

// `left` also serves the top edge and `right` the bottom, since the shadow falls to the right and
// below. A shadowed button with border -3 gets left 3 and right 3 + 6 = 9, so it grows by 12 each
// way. The figures must match what draw_overlays paints, or objc_change leaves remains on the
// screen.
GRECT extent_at(const OBJECT &o, const GRECT &r) {
  int th = object_border(o);
  int left = std::max(0, -th), right = left;
  if (o.ob_state & OUTLINED) {
    left = std::max(left, 3);
    right = std::max(right, 3);
  }
  if ((o.ob_state & SHADOWED) && th != 0)
    right = std::max(right, std::max(0, -th) + 2 * std::abs(th));
  return GRECT{w16(r.g_x - left), w16(r.g_y - left), w16(r.g_w + left + right),
               w16(r.g_h + left + right)};
}

} // namespace

// [SECTION] Geometry

std::uintptr_t object_spec(const OBJECT &o) {
  // A null ob_spec is returned as it is, even with INDIRECT set, so that it is not followed.
  if ((o.ob_flags & INDIRECT) && o.ob_spec)
    return *reinterpret_cast<const std::uintptr_t *>(o.ob_spec);
  return o.ob_spec;
}

int object_border(const OBJECT &o) {
  switch (type_of(o)) {
    case G_BOX:
    case G_IBOX:
    case G_BOXCHAR:
      // Bits 16 to 23 hold a signed thickness: 0xFF becomes -1, a border one pixel outside.
      return static_cast<std::int8_t>(object_spec(o) >> 16);
    case G_BOXTEXT:
    case G_FBOXTEXT: {
      const TEDINFO *t = tedinfo_of(o);
      return t ? std::clamp<int>(t->te_thickness, -127, 127) : 0;
    }
    case G_BUTTON:
      return -1 - ((o.ob_flags & EXIT) ? 1 : 0) - ((o.ob_flags & DEFAULT) ? 1 : 0);
    case G_TITLE:
      return 1;
    default:
      return 0;
  }
}

// The last child's ob_next leads back to the parent, which is known by its ob_tail naming that
// child. With children 1, 2, 3 under 0, a walk from 2 goes to 3, whose tail is not 2, then to 0,
// whose tail is 3, and returns 0.
int object_parent(const OBJECT *tree, int object) {
  if (!tree || object <= 0) return NIL;
  int cur = object;
  for (int guard = 0; guard < kMaxSiblings; ++guard) {
    int next = tree[cur].ob_next;
    if (next < 0) return NIL;
    if (tree[next].ob_tail == cur) return next;
    cur = next;
  }
  return NIL;
}

GRECT object_rect(const OBJECT *tree, int object) {
  WORD x = 0, y = 0;
  // The const_cast is sound because objc_offset only reads the tree.
  objc_offset(const_cast<OBJECT *>(tree), static_cast<WORD>(object), &x, &y);
  return rect_at(tree[object], x, y);
}

GRECT object_inner_rect(const OBJECT *tree, int object) {
  return inset_positive(object_rect(tree, object), object_border(tree[object]));
}

GRECT object_extent(const OBJECT *tree, int object) {
  return extent_at(tree[object], object_rect(tree, object));
}

// [SECTION] Texts

namespace {

// Hands the characters of the formatted template to `put`, one by one.
template <class Put> void format_template(const TEDINFO &ted, Put &&put) {
  const char *tmpl = ted.te_ptmplt ? ted.te_ptmplt : "";
  const char *text = ted.te_ptext ? ted.te_ptext : "";
  if (text[0] == '@') text = "";
  int places = 0;
  for (const char *p = tmpl; *p; ++p)
    places += *p == '_';
  int limit = places;
  // te_txtlen counts the closing zero, so one less is usable. A value of zero or below sets no
  // limit, and the places alone decide.
  if (ted.te_txtlen > 0) limit = std::min(limit, ted.te_txtlen - 1);
  // strnlen stops at the limit, so a text that lacks its closing zero is not read beyond the
  // field.
  int len = static_cast<int>(strnlen(text, static_cast<std::size_t>(std::max(limit, 0))));
  // For the template "__:__" and the text "930" there are 4 places and 3 characters, so skip is 1
  // and the result "_9:30". Left-justified it is "93:0_".
  int skip = ted.te_just == 1 ? places - len : 0; // right-justified: filled from the right
  int place = 0, used = 0;
  for (const char *p = tmpl; *p; ++p) {
    if (*p != '_') {
      put(*p);
      continue;
    }
    put((place >= skip && used < len) ? text[used++] : '_');
    ++place;
  }
}

// A shown text built on the stack: drawing allocates nothing.
struct TextBuffer {
  char s[256];
  int n = 0;
  void put(char c) {
    // One byte is held back for the closing zero that c_str writes at s[n]; characters past 255
    // are dropped.
    if (n < static_cast<int>(sizeof s) - 1) s[n++] = c;
  }
  const char *c_str() {
    s[n] = 0;
    return s;
  }
};

} // namespace

std::string formatted_text(const TEDINFO &ted) {
  std::string out;
  format_template(ted, [&](char c) { out += c; });
  return out;
}

namespace {

// The text an object shows, or nullptr (kept in `buffer` when it has to be built).
const char *shown_text(const OBJECT &o, TextBuffer &buffer) {
  // Formatted texts are returned as a pointer into `buffer`, so it must outlive the use of the
  // result. Other texts point at the object's own characters.
  int type = type_of(o);
  if (has_tedinfo(type)) {
    const TEDINFO *t = tedinfo_of(o);
    if (!t) return nullptr;
    if (type == G_FTEXT || type == G_FBOXTEXT) {
      buffer.n = 0;
      format_template(*t, [&](char c) { buffer.put(c); });
      return buffer.c_str();
    }
    return t->te_ptext;
  }
  if (type == G_BUTTON || type == G_STRING || type == G_TITLE)
    return reinterpret_cast<const char *>(object_spec(o));
  return nullptr;
}

// Position of a text of n characters in the object rectangle r.
void place_text(const OBJECT &o, const GRECT &r, int n, int &x, int &y, int &font) {
  int type = type_of(o);
  font = IBM;
  int just = 0;
  GRECT area = r;
  if (has_tedinfo(type)) {
    // Not tested for null here: text_origin and draw_object both leave earlier when the TEDINFO is
    // missing.
    const TEDINFO *t = tedinfo_of(o);
    font = t->te_font == SMALL ? SMALL : IBM;
    just = t->te_just;
    if (type == G_BOXTEXT || type == G_FBOXTEXT) area = inset_positive(r, object_border(o));
  } else if (type == G_BUTTON) {
    just = 2;
  }
  int width = n * vdi::kCharW;
  x = area.g_x;
  if (just == 1) x = area.g_x + area.g_w - width;
  // The shift rounds down where a division would round towards zero: a text 5 pixels too wide
  // starts 3 pixels left of the area, not 2.
  if (just == 2) x = area.g_x + ((area.g_w - width) >> 1);
  y = area.g_y + ((area.g_h - vdi::font_height(font)) >> 1);
}

} // namespace

// On false, x, y and char_h are left untouched. The position comes from the same place_text that
// drawing uses for boxed texts and buttons, so a cursor placed by it lines up with the characters.
bool text_origin(const OBJECT *tree, int object, int &x, int &y, int &char_h) {
  if (!tree) return false;
  const OBJECT &o = tree[object];
  TextBuffer buffer;
  const char *s = shown_text(o, buffer);
  if (!s) return false;
  int font;
  place_text(o, object_rect(tree, object), static_cast<int>(std::strlen(s)), x, y, font);
  char_h = vdi::font_height(font);
  return true;
}

// [SECTION] Drawing one object

namespace {

void draw_box(const GRECT &r, int th, std::uint16_t cw, bool filled) {
  if (th != 0) vdi::border(r, th, border_colour(cw));
  // The fill leaves out a positive border, which would otherwise be painted over just after it was
  // drawn.
  if (filled)
    vdi::fill_rect(inset_positive(r, th), fill_colour(cw), fill_pattern(cw), vdi::MD_REPLACE);
}

// The order matters: marks and the disabled pattern go on first and the inversion last, so that a
// second XOR over the same area, as objc_change does, takes it off again.
void draw_overlays(const OBJECT &o, const GRECT &r) {
  const int th = object_border(o);
  const std::uint16_t state = o.ob_state;
  if (state & OUTLINED) {
    int outside = std::max(0, -th);
    // The white gap gives way to an outside border: with border -1 one white ring is left at
    // distance 2, and from -2 on there is none. The black ring stays at distance 3.
    if (outside < 2) vdi::border(vdi::grow(r, 2), 2 - outside, WHITE);
    vdi::border(vdi::grow(r, 3), 1, BLACK);
  }
  const GRECT in = inset_positive(r, th);
  // Shadow size comes from the border, so an object without one has no shadow. Adding t to the
  // inset rectangle reaches the outer edge of the border for either sign; both strips are 2 * t
  // thick and meet in the lower right corner.
  if ((state & SHADOWED) && th != 0) {
    int t = std::abs(th);
    int colour = type_of(o) == G_BUTTON ? BLACK : border_colour(colour_word(o));
    vdi::fill_rect(GRECT{in.g_x, w16(in.g_y + in.g_h + t), w16(in.g_w + t), w16(2 * t)}, colour, 7);
    vdi::fill_rect(GRECT{w16(in.g_x + in.g_w + t), in.g_y, w16(2 * t), w16(in.g_h + 3 * t)}, colour,
                   7);
  }
  if (state & CHECKED) vdi::glyph(in.g_x + 2, in.g_y, 0x08, IBM, BLACK, vdi::MD_TRANS);
  // An empty rectangle has no last pixel, and the - 1 below would put the line ends before its
  // start.
  if ((state & CROSSED) && !vdi::is_empty(in)) {
    int x1 = in.g_x + in.g_w - 1, y1 = in.g_y + in.g_h - 1;
    vdi::line(in.g_x, in.g_y, x1, y1, WHITE);
    vdi::line(in.g_x, y1, x1, in.g_y, WHITE);
  }
  if (state & DISABLED) vdi::fill_rect(in, WHITE, 4, vdi::MD_TRANS);
  if (state & SELECTED) vdi::xor_rect(in);
}

void draw_image(const OBJECT &o, const GRECT &r) {
  const BITBLK *b = reinterpret_cast<const BITBLK *>(object_spec(o));
  if (!b || !b->bi_pdata || b->bi_wb <= 0) return;
  // bi_wb counts bytes: 4 bytes a row with bi_x 8 leave 24 pixels to draw. The size comes from the
  // BITBLK, not from the object's width and height.
  int w = b->bi_wb * 8 - b->bi_x, h = b->bi_hl - b->bi_y;
  vdi::bitmap_part(r.g_x, r.g_y, reinterpret_cast<const std::uint8_t *>(b->bi_pdata), b->bi_x,
                   b->bi_y, w, h, b->bi_wb, b->bi_color, vdi::MD_TRANS);
}

void draw_object(const OBJECT &o, const GRECT &r) {
  const int type = type_of(o);
  // Must come before colour_word, which would follow the -1 as a TEDINFO pointer. The object and
  // its overlays are skipped, but draw_tree still goes on to its children.
  if (object_spec(o) == static_cast<std::uintptr_t>(-1)) return;
  const std::uint16_t cw = colour_word(o);
  const int th = object_border(o);
  switch (type) {
    case G_BOX:
    case G_IBOX:
      draw_box(r, th, cw, type == G_BOX);
      break;
    case G_BOXCHAR: {
      draw_box(r, th, cw, true);
      int x = r.g_x + ((r.g_w - vdi::kCharW) >> 1), y = r.g_y + ((r.g_h - vdi::kCharH) >> 1);
      vdi::glyph(x, y, static_cast<std::uint8_t>(object_spec(o) >> 24), IBM, text_colour(cw),
                 text_mode(cw));
      break;
    }
    case G_TEXT:
    case G_FTEXT:
    case G_BOXTEXT:
    case G_FBOXTEXT: {
      // place_text reads the TEDINFO without a test, so a missing one ends the drawing here,
      // overlays included.
      if (!tedinfo_of(o)) return;
      if (type == G_BOXTEXT || type == G_FBOXTEXT) draw_box(r, th, cw, true);
      TextBuffer buffer;
      const char *s = shown_text(o, buffer);
      int x, y, font;
      place_text(o, r, s ? static_cast<int>(std::strlen(s)) : 0, x, y, font);
      vdi::text(x, y, s, font, text_colour(cw), text_mode(cw));
      break;
    }
    case G_BUTTON: {
      vdi::border(r, th, BLACK);
      // A button's border is -1 or less and thus outside r, so filling all of r doesn't touch it.
      vdi::fill_rect(r, WHITE, 0);
      TextBuffer buffer;
      const char *s = shown_text(o, buffer);
      int x, y, font;
      place_text(o, r, s ? static_cast<int>(std::strlen(s)) : 0, x, y, font);
      vdi::text(x, y, s, IBM, BLACK, vdi::MD_TRANS);
      break;
    }
    case G_STRING:
    case G_TITLE: {
      const char *s = reinterpret_cast<const char *>(object_spec(o));
      vdi::text(r.g_x, r.g_y + ((r.g_h - vdi::kCharH) >> 1), s, IBM, BLACK, vdi::MD_TRANS);
      break;
    }
    case G_IMAGE:
      draw_image(o, r);
      break;
    default:
      return; // G_ICON and user-defined objects: nothing of ours to draw
  }
  draw_overlays(o, r);
}

// Draws `object` at the origin (px, py) of its parent, then its children.
void draw_tree(const OBJECT *tree, int object, int px, int py, int depth) {
  const OBJECT &o = tree[object];
  // Returning before the child loop hides the whole branch, not just this object.
  if (o.ob_flags & HIDETREE) return;
  int x = px + o.ob_x, y = py + o.ob_y;
  draw_object(o, rect_at(o, x, y));
  if (depth <= 0) return;
  int guard = 0;
  // The last child links back to `object`, which ends the loop. Children are drawn after their
  // parent and in list order, so later ones lie on top.
  for (int c = o.ob_head; c >= 0 && c != object && guard < kMaxSiblings;
       c = tree[c].ob_next, ++guard)
    draw_tree(tree, c, x, y, depth - 1);
}

// The nearest ancestor whose drawing covers its whole rectangle, so that redrawing it
// repaints what lies behind a transparent object.
bool paints_all(const OBJECT &o) {
  const int type = type_of(o);
  // G_IBOX is missing because draw_box gives it a border without a fill; what lies behind it shows
  // through.
  return type == G_BOX || type == G_BOXCHAR || type == G_BOXTEXT || type == G_FBOXTEXT ||
         type == G_BUTTON;
}

// The search starts at the parent even if the object itself is opaque, because its outside border,
// outline and shadow lie beyond its own rectangle.
int opaque_ancestor(const OBJECT *tree, int object) {
  for (int p = object_parent(tree, object); p != NIL; p = object_parent(tree, p))
    if (paints_all(tree[p])) return p;
  return NIL;
}

// Sets a clip rectangle for one block and puts the former one back on any way out. Copying is
// barred, as a copy would restore the clip a second time.
class ClipScope {
public:
  explicit ClipScope(const GRECT &c) : saved_(vdi::clip()) { vdi::set_clip(c); }
  ~ClipScope() { vdi::set_clip(saved_); }
  ClipScope(const ClipScope &) = delete;
  ClipScope &operator=(const ClipScope &) = delete;

private:
  GRECT saved_;
};

} // namespace
} // namespace gem

// [SECTION] AES calls

WORD objc_offset(OBJECT *tree, WORD object, WORD *x, WORD *y) {
  if (!tree || object < 0) return 0;
  int ax = 0, ay = 0;
  // The root's own position is part of the sum, which makes the result a screen position. Either
  // output pointer may be null.
  for (int cur = object; cur != NIL; cur = gem::object_parent(tree, cur)) {
    ax += tree[cur].ob_x;
    ay += tree[cur].ob_y;
  }
  if (x) *x = static_cast<WORD>(ax);
  if (y) *y = static_cast<WORD>(ay);
  return 1;
}

WORD objc_draw(OBJECT *tree, WORD start, WORD depth, WORD xc, WORD yc, WORD wc, WORD hc) {
  if (!tree || start < 0) return 0;
  WORD x = 0, y = 0;
  // draw_tree wants the parent's origin and adds ob_x and ob_y itself, so they are taken off again
  // below: an object at 10 in a parent at 100 gives 110, and 100 is passed.
  objc_offset(tree, start, &x, &y);
  gem::ClipScope scope(GRECT{xc, yc, wc, hc});
  // GEM walks at most MAX_DEPTH levels below the start object.
  gem::draw_tree(tree, start, x - tree[start].ob_x, y - tree[start].ob_y,
                 std::clamp<int>(depth, 0, MAX_DEPTH));
  // An object that paints all of its rectangle has covered any text cursor there.
  if (!(tree[start].ob_flags & HIDETREE) && gem::paints_all(tree[start])) {
    // `scope` is still in force, so vdi::clip() is the area just drawn in and only the part really
    // painted is reported.
    const GRECT area = vdi::intersect(vdi::clip(), gem::object_rect(tree, start));
    if (!vdi::is_empty(area)) gem::forms::painted(tree, area);
  }
  return 1;
}

WORD objc_find(OBJECT *tree, WORD start, WORD depth, WORD mx, WORD my) {
  if (!tree || start < 0) return NIL;
  if (tree[start].ob_flags & HIDETREE) return NIL;
  WORD sx = 0, sy = 0;
  objc_offset(tree, start, &sx, &sy);
  if (!gem::inside(gem::rect_at(tree[start], sx, sy), mx, my)) return NIL;
  int found = start, fx = sx, fy = sy;
  // Each round goes one level down, with the found child's position as the origin for its own
  // children. Depth 0 tests the start object alone. A child is reached only through a parent that
  // holds the point, so parts sticking out of the parent are not found.
  for (int level = 0; level < depth; ++level) {
    int hit = NIL, hx = 0, hy = 0, guard = 0;
    const OBJECT &parent = tree[found];
    for (int c = parent.ob_head; c >= 0 && c != found && guard < gem::kMaxSiblings;
         c = tree[c].ob_next, ++guard) {
      const OBJECT &o = tree[c];
      if (o.ob_flags & HIDETREE) continue;
      // The last child that holds the point is the one drawn on top.
      if (gem::inside(gem::rect_at(o, fx + o.ob_x, fy + o.ob_y), mx, my)) {
        hit = c;
        hx = fx + o.ob_x;
        hy = fy + o.ob_y;
      }
    }
    if (hit == NIL) break;
    found = hit;
    fx = hx;
    fy = hy;
  }
  return static_cast<WORD>(found);
}

WORD objc_change(OBJECT *tree, WORD object, WORD reserved, WORD xc, WORD yc, WORD wc, WORD hc,
                 WORD newstate, WORD redraw) {
  (void)reserved;
  if (!tree || object < 0) return 0;
  const std::uint16_t old = tree[object].ob_state;
  // Taken before the new state is stored, because the extent depends on OUTLINED and SHADOWED;
  // afterwards a removed outline would no longer count.
  const GRECT old_extent = gem::object_extent(tree, object);
  tree[object].ob_state = static_cast<std::uint16_t>(newstate);
  if (!redraw) return 1;
  const GRECT clip{xc, yc, wc, hc};
  const int type = gem::type_of(tree[object]);
  // If SELECTED alone changed, one more XOR switches the inversion without a redraw. An unchanged
  // state gives 0 here and takes the full redraw below. The two excluded types are not drawn by
  // draw_object, so there is no inversion of ours to switch.
  if ((old ^ static_cast<std::uint16_t>(newstate)) == SELECTED && type != G_ICON &&
      type != G_USERDEF) {
    gem::ClipScope scope(clip);
    vdi::xor_rect(gem::object_inner_rect(tree, object));
    return 1;
  }
  // Redraw what the object covers, from the nearest opaque ancestor, so that a removed
  // outline or a transparent object's old inversion is painted over as well.
  GRECT area = vdi::intersect(clip, gem::union_of(old_extent, gem::object_extent(tree, object)));
  if (vdi::is_empty(area)) return 1;
  int from = gem::opaque_ancestor(tree, object);
  // With no opaque ancestor the object is redrawn by itself, and what lies behind it is not
  // repainted.
  if (from == NIL) from = object;
  objc_draw(tree, static_cast<WORD>(from), MAX_DEPTH, area.g_x, area.g_y, area.g_w, area.g_h);
  return 1;
}

// Turns character units into pixels in place, so it must run just once for an object: a second
// pass would take the pixels for cells again.
WORD rsrc_obfix(OBJECT *tree, WORD object) {
  if (!tree || object < 0) return 0;
  OBJECT &o = tree[object];
  // Low byte: character cells; high byte: a signed pixel offset.
  auto fix = [](std::int16_t v, int cell, int full_cells, int full_px) {
    int cells = static_cast<std::uint16_t>(v) & 0xFF;
    int offset = static_cast<std::int8_t>(static_cast<std::uint16_t>(v) >> 8);
    // 0x0203 is 3 cells plus 2 pixels, 0xFF03 is 3 cells less 1 pixel. full_cells 0 switches the
    // screen-size case off, as for positions; where it applies, the pixel offset is still added.
    int base = (full_cells != 0 && cells == full_cells) ? full_px : cells * cell;
    return static_cast<std::int16_t>(base + offset);
  };
  o.ob_x = fix(o.ob_x, vdi::kCharW, 0, 0);
  o.ob_y = fix(o.ob_y, vdi::kCharH, 0, 0);
  // A width of 80 characters is the screen width, a height of 25 lines the screen height.
  o.ob_width = fix(o.ob_width, vdi::kCharW, 80, vdi::kScreenW);
  o.ob_height = fix(o.ob_height, vdi::kCharH, 25, vdi::kScreenH);
  return 1;
}
