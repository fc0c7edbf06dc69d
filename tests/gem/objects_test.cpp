// Object trees: rsrc_obfix, objc_offset, objc_find, objc_draw and objc_change.
//
// Drawings are checked against the same picture made with the raster calls directly, so
// a test states what GEM shows (this text at this place, this border) rather than pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/objects/objects.h"
#include "platform/gem/vdi.h"
#include "platform/gem/vdi/raster.h"

namespace {

int px(int x, int y) {
  return vdi::screen().pixels[static_cast<std::size_t>(y) * vdi::kScreenW + x];
}

GRECT rect(int x, int y, int w, int h) {
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

std::uintptr_t box_spec(int border, std::uint16_t colour, std::uint8_t ch = 0) {
  return (std::uintptr_t{ch} << 24) | (std::uintptr_t{static_cast<std::uint8_t>(border)} << 16) |
         colour;
}

std::uintptr_t addr(const void *p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

OBJECT object(int next, int head, int tail, int type, int flags, int state, std::uintptr_t ob_value,
              int x, int y, int w, int h) {
  OBJECT o;
  o.ob_next = static_cast<std::int16_t>(next);
  o.ob_head = static_cast<std::int16_t>(head);
  o.ob_tail = static_cast<std::int16_t>(tail);
  o.ob_type = static_cast<std::uint16_t>(type);
  o.ob_flags = static_cast<std::uint16_t>(flags);
  o.ob_state = static_cast<std::uint16_t>(state);
  o.ob_spec = ob_value;
  o.ob_x = static_cast<std::int16_t>(x);
  o.ob_y = static_cast<std::int16_t>(y);
  o.ob_width = static_cast<std::int16_t>(w);
  o.ob_height = static_cast<std::int16_t>(h);
  return o;
}

TEDINFO tedinfo(char *text, const char *tmplt, const char *valid, int font, int just, int colour,
                int thickness, int txtlen, int tmplen) {
  TEDINFO t;
  t.te_ptext = text;
  t.te_ptmplt = const_cast<char *>(tmplt);
  t.te_pvalid = const_cast<char *>(valid);
  t.te_font = static_cast<std::int16_t>(font);
  t.te_just = static_cast<std::int16_t>(just);
  t.te_color = static_cast<std::int16_t>(colour);
  t.te_thickness = static_cast<std::int16_t>(thickness);
  t.te_txtlen = static_cast<std::int16_t>(txtlen);
  t.te_tmplen = static_cast<std::int16_t>(tmplen);
  return t;
}

void draw_all(OBJECT *tree) {
  objc_draw(tree, 0, 10, 0, 0, 640, 480);
}

// A picture made by `paint` on a fresh screen of the given planes.
template <class F> std::vector<std::uint8_t> picture(F paint, int planes = 4) {
  vdi::reset_screen(planes);
  paint();
  std::vector<std::uint8_t> p = vdi::screen().pixels;
  vdi::reset_screen(planes);
  return p;
}

// Nested tree: root box with a box holding a string, a hidden box holding a button, and
// a button that overlaps the first box.
//   0 root (10,20) 200x100: children 1, 2, 4
//   1 box (10,10) 80x40: child 3      2 box HIDETREE (100,10) 60x60: child 5
//   3 string (5,5) 40x16             4 button (50,30) 60x20      5 button (5,5) 20x10
struct NestedTree {
  OBJECT tree[6];
  NestedTree() {
    tree[0] = object(-1, 1, 4, G_BOX, 0, 0, box_spec(-1, 0x1100), 10, 20, 200, 100);
    tree[1] = object(2, 3, 3, G_BOX, 0, 0, box_spec(1, 0x1100), 10, 10, 80, 40);
    tree[2] = object(4, 5, 5, G_BOX, HIDETREE, 0, box_spec(1, 0x1100), 100, 10, 60, 60);
    tree[3] = object(1, -1, -1, G_STRING, 0, 0, addr("Hi"), 5, 5, 40, 16);
    tree[4] = object(0, -1, -1, G_BUTTON, SELECTABLE, 0, addr("OK"), 50, 30, 60, 20);
    tree[5] = object(2, -1, -1, G_BUTTON, SELECTABLE | LASTOB, 0, addr("X"), 5, 5, 20, 10);
  }
};

class Objects : public ::testing::Test {
protected:
  void SetUp() override { vdi::reset_screen(4); }
};

TEST_F(Objects, RsrcObfixTurnsCellsAndPixelOffsetsIntoPixels) {
  struct Case {
    std::uint16_t x, y, w, h;
    int px_x, px_y, px_w, px_h;
  } cases[] = {
      {0x0405, 0x0301, 0x0008, 0x0001, 44, 19, 64, 16},  // 5 chars + 4 px; 1 line + 3 px
      {0x0000, 0x0000, 0x0050, 0x0019, 0, 0, 640, 480},  // 80 x 25: the whole screen
      {0x0002, 0x0000, 0x0250, 0x0219, 16, 0, 642, 482}, // offsets add to the screen size
      {0xFE05, 0xFF02, 0x0029, 0x0301, 38, 31, 328, 19}, // negative offsets
      {0x0000, 0x0000, 0x004F, 0x0018, 0, 0, 632, 384},  // 79 x 24: plain cells
  };
  for (const Case &c : cases) {
    OBJECT o[2];
    o[1].ob_x = static_cast<std::int16_t>(c.x);
    o[1].ob_y = static_cast<std::int16_t>(c.y);
    o[1].ob_width = static_cast<std::int16_t>(c.w);
    o[1].ob_height = static_cast<std::int16_t>(c.h);
    EXPECT_EQ(rsrc_obfix(o, 1), 1);
    EXPECT_EQ(o[1].ob_x, c.px_x) << std::hex << c.x;
    EXPECT_EQ(o[1].ob_y, c.px_y) << std::hex << c.y;
    EXPECT_EQ(o[1].ob_width, c.px_w) << std::hex << c.w;
    EXPECT_EQ(o[1].ob_height, c.px_h) << std::hex << c.h;
    EXPECT_EQ(o[0].ob_x, 0); // only the named object changes
  }
}

TEST_F(Objects, OffsetAddsTheParentsPositions) {
  NestedTree t;
  struct Case {
    int object, x, y;
  } cases[] = {{0, 10, 20}, {1, 20, 30}, {3, 25, 35}, {4, 60, 50}, {5, 115, 35}};
  for (const Case &c : cases) {
    WORD x = -1, y = -1;
    EXPECT_EQ(objc_offset(t.tree, static_cast<WORD>(c.object), &x, &y), 1);
    EXPECT_EQ(x, c.x) << c.object;
    EXPECT_EQ(y, c.y) << c.object;
  }
  EXPECT_EQ(gem::object_parent(t.tree, 3), 1);
  EXPECT_EQ(gem::object_parent(t.tree, 4), 0);
  EXPECT_EQ(gem::object_parent(t.tree, 0), NIL);
}

TEST_F(Objects, FindReturnsTheDeepestTopmostVisibleObject) {
  NestedTree t;
  struct Case {
    int start, depth, x, y, want;
  } cases[] = {
      {0, 10, 26, 36, 3},    // in the string inside box 1
      {0, 1, 26, 36, 1},     // one level only
      {0, 0, 26, 36, 0},     // the start object itself
      {0, 10, 70, 55, 4},    // box 1 and the button overlap: the later sibling is on top
      {0, 10, 21, 65, 1},    // in box 1 beside the string
      {0, 10, 118, 38, 0},   // inside the hidden box's child: hidden, so the root
      {0, 10, 9, 20, NIL},   // left of the root
      {0, 10, 210, 50, NIL}, // just past the root's right edge
      {1, 10, 70, 55, 1},    // searching from box 1 does not see its sibling
      {1, 10, 15, 25, NIL},  // outside the start object
      {2, 10, 118, 38, NIL}, // a hidden start object finds nothing
  };
  for (const Case &c : cases)
    EXPECT_EQ(objc_find(t.tree, static_cast<WORD>(c.start), static_cast<WORD>(c.depth),
                        static_cast<WORD>(c.x), static_cast<WORD>(c.y)),
              c.want)
        << "start " << c.start << " at " << c.x << "," << c.y;
}

TEST_F(Objects, TemplatesShowTheirTextAndUnderscoresForTheRest) {
  struct Case {
    const char *text, *tmplt;
    int just, txtlen;
    const char *want;
  } cases[] = {
      {"ABC", "Navn: ________", 0, 9, "Navn: ABC_____"},
      {"", "__:__", 2, 5, "__:__"},
      {" 800", "__:__", 2, 5, " 8:00"},
      {"@junk", "____", 0, 5, "____"},       // '@' starts an empty text
      {"12", "__:__", 1, 5, "__:12"},        // right-justified: filled from the right
      {"ABCDEFGHIJ", "____", 0, 11, "ABCD"}, // no more than the template holds
      {"ABCDE", "_____", 0, 3, "AB___"},     // no more than the buffer holds
      {"XY", "(__) __", 0, 5, "(XY) __"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    TEDINFO t = tedinfo(text.data(), c.tmplt, "X", IBM, c.just, 0x1180, 0, c.txtlen, 0);
    EXPECT_EQ(gem::formatted_text(t), c.want) << c.text << " in " << c.tmplt;
  }
}

TEST_F(Objects, PartlyFilledFieldIsDrawnAsItsFormattedTemplate) {
  char text[9] = "ABC";
  TEDINFO ted = tedinfo(text, "Navn: ________", "NNNNNNNN", IBM, 0, 0x1180, -1, 9, 15);
  OBJECT tree[1] = {object(-1, -1, -1, G_FTEXT, EDITABLE | LASTOB, 0, addr(&ted), 16, 32, 112, 16)};
  auto want = picture([] { vdi::text(16, 32, "Navn: ABC_____", IBM, BLACK, vdi::MD_REPLACE); });
  draw_all(tree);
  EXPECT_EQ(vdi::screen().pixels, want);

  // Centred in a wider box with a border, on a dithered interior, white text, small font.
  TEDINFO boxed = tedinfo(text, "Navn: ________", "N", SMALL, 2, 0x2046, 1, 9, 15);
  OBJECT box[1] = {object(-1, -1, -1, G_FBOXTEXT, LASTOB, 0, addr(&boxed), 16, 32, 200, 20)};
  auto want_box = picture([] {
    vdi::border(rect(16, 32, 200, 20), 1, RED);
    vdi::fill_rect(rect(17, 33, 198, 18), YELLOW, 4);
    vdi::text(17 + (198 - 112) / 2, 33 + (18 - 8) / 2, "Navn: ABC_____", SMALL, WHITE,
              vdi::MD_TRANS);
  });
  draw_all(box);
  EXPECT_EQ(vdi::screen().pixels, want_box);
}

TEST_F(Objects, TextJustificationAndVerticalCentring) {
  char text[] = "ALARM";
  struct Case {
    int just, font, want_x, want_y;
  } cases[] = {
      {0, IBM, 100, 52}, {1, IBM, 100 + 80 - 40, 52}, {2, IBM, 120, 52}, {2, SMALL, 120, 56}};
  for (const Case &c : cases) {
    TEDINFO ted = tedinfo(text, "", "", c.font, c.just, 0x1200, -1, 6, 1);
    OBJECT tree[1] = {object(-1, -1, -1, G_TEXT, LASTOB, 0, addr(&ted), 100, 50, 80, 20)};
    auto want =
        picture([&] { vdi::text(c.want_x, c.want_y, "ALARM", c.font, RED, vdi::MD_TRANS); });
    draw_all(tree);
    EXPECT_EQ(vdi::screen().pixels, want) << "just " << c.just << " font " << c.font;
    int x, y, h;
    ASSERT_TRUE(gem::text_origin(tree, 0, x, y, h));
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
    EXPECT_EQ(h, vdi::font_height(c.font));
  }
}

TEST_F(Objects, ButtonBordersGrowOutwardWithExitAndDefault) {
  struct Case {
    int flags, thickness;
  } cases[] = {{SELECTABLE, 1}, {SELECTABLE | EXIT, 2}, {SELECTABLE | EXIT | DEFAULT, 3}};
  for (const Case &c : cases) {
    OBJECT tree[1] = {
        object(-1, -1, -1, G_BUTTON, c.flags | LASTOB, 0, addr("OK"), 100, 100, 64, 16)};
    auto want = picture([&] {
      vdi::border(rect(100, 100, 64, 16), -c.thickness, BLACK);
      vdi::text(100 + (64 - 16) / 2, 100, "OK", IBM, BLACK, vdi::MD_TRANS);
    });
    vdi::fill_rect(rect(0, 0, 640, 480), GREEN, 7); // the interior is painted white
    draw_all(tree);
    std::vector<std::uint8_t> got = vdi::screen().pixels;
    const int t = c.thickness;
    for (int y = 100 - t; y < 116 + t; ++y)
      for (int x = 100 - t; x < 164 + t; ++x)
        ASSERT_EQ(got[y * 640 + x], want[y * 640 + x])
            << "flags " << c.flags << " at " << x << "," << y;
    EXPECT_EQ(px(99 - t, 108), GREEN);
    EXPECT_EQ(px(164 + t, 108), GREEN);
  }
}

TEST_F(Objects, BoxesTakeBorderFillAndPatternFromTheColourWord) {
  // 0x114E: border black, pattern 4, interior colour 14; the IBOX inside draws only a border.
  OBJECT tree[2] = {
      object(-1, 1, 1, G_BOX, 0, 0, box_spec(-1, 0x114E), 40, 40, 64, 32),
      object(0, -1, -1, G_IBOX, LASTOB, 0, box_spec(2, 0x2100), 8, 8, 16, 16),
  };
  auto want = picture([] {
    vdi::border(rect(40, 40, 64, 32), -1, BLACK);
    vdi::fill_rect(rect(40, 40, 64, 32), LYELLOW, 4);
    vdi::border(rect(48, 48, 16, 16), 2, RED);
  });
  draw_all(tree);
  EXPECT_EQ(vdi::screen().pixels, want);
  EXPECT_EQ(px(40, 40), LYELLOW); // pattern 4 at an even position
  EXPECT_EQ(px(41, 40), WHITE);
  EXPECT_EQ(px(52, 52), LYELLOW); // the IBOX leaves its inside to the parent's pattern
  EXPECT_EQ(px(53, 52), WHITE);

  // Box character: centred glyph in the text colour, on its fill.
  OBJECT ch[1] = {
      object(-1, -1, -1, G_BOXCHAR, LASTOB, 0, box_spec(-1, 0x1400, 0x09), 200, 100, 24, 16)};
  auto want_ch = picture([] {
    vdi::border(rect(200, 100, 24, 16), -1, BLACK);
    vdi::fill_rect(rect(200, 100, 24, 16), WHITE, 0);
    vdi::glyph(208, 100, 0x09, IBM, BLUE, vdi::MD_TRANS);
  });
  draw_all(ch);
  EXPECT_EQ(vdi::screen().pixels, want_ch);
}

TEST_F(Objects, StateOverlays) {
  // A black box 0x1171 (solid pattern 7, interior 1) with border +1 to show the inner part.
  auto box = [](int state, int border) {
    return object(-1, -1, -1, G_BOX, LASTOB, state, box_spec(border, 0x1171), 100, 100, 40, 20);
  };
  OBJECT outlined[1] = {box(OUTLINED, 2)};
  draw_all(outlined);
  EXPECT_EQ(px(97, 97), BLACK);  // the frame, 3 px outside
  EXPECT_EQ(px(98, 110), WHITE); // the white band
  EXPECT_EQ(px(99, 110), WHITE);
  EXPECT_EQ(px(100, 110), BLACK); // the object's own border
  EXPECT_EQ(px(142, 122), BLACK);
  EXPECT_EQ(px(143, 123), WHITE);

  vdi::reset_screen(4);
  OBJECT shadowed[1] = {box(SHADOWED, -1)};
  shadowed[0].ob_spec = box_spec(-1, 0x2100); // red border, white inside
  draw_all(shadowed);
  EXPECT_EQ(px(99, 99), RED);   // border
  EXPECT_EQ(px(100, 121), RED); // bottom shadow: 2 px below the border
  EXPECT_EQ(px(100, 122), RED);
  EXPECT_EQ(px(100, 123), WHITE);
  EXPECT_EQ(px(99, 122), WHITE);
  EXPECT_EQ(px(141, 100), RED); // right shadow
  EXPECT_EQ(px(142, 122), RED);
  EXPECT_EQ(px(143, 110), WHITE);
  EXPECT_EQ(px(141, 99), WHITE);

  vdi::reset_screen(4);
  OBJECT crossed[1] = {box(CROSSED, 1)};
  draw_all(crossed);
  EXPECT_EQ(px(101, 101), WHITE); // the diagonals of the inner rectangle
  EXPECT_EQ(px(138, 118), WHITE);
  EXPECT_EQ(px(138, 101), WHITE);
  EXPECT_EQ(px(101, 118), WHITE);
  EXPECT_EQ(px(100, 100), BLACK); // the border is outside the inner rectangle
  EXPECT_EQ(px(120, 101), BLACK);

  OBJECT disabled[1] = {
      object(-1, -1, -1, G_STRING, LASTOB, DISABLED, addr("Slet"), 80, 64, 40, 16)};
  auto want_disabled = picture([] {
    vdi::text(80, 64, "Slet", IBM, BLACK, vdi::MD_TRANS);
    vdi::fill_rect(rect(80, 64, 40, 16), WHITE, 4, vdi::MD_TRANS);
  });
  draw_all(disabled);
  EXPECT_EQ(vdi::screen().pixels, want_disabled);

  OBJECT checked[1] = {
      object(-1, -1, -1, G_STRING, LASTOB, CHECKED, addr("  Standard"), 80, 64, 88, 16)};
  auto want_checked = picture([] {
    vdi::text(80, 64, "  Standard", IBM, BLACK, vdi::MD_TRANS);
    vdi::glyph(82, 64, 0x08, IBM, BLACK, vdi::MD_TRANS);
  });
  draw_all(checked);
  EXPECT_EQ(vdi::screen().pixels, want_checked);

  // A selected title inverts inside its 1-pixel frame.
  OBJECT title[1] = {object(-1, -1, -1, G_TITLE, LASTOB, SELECTED, addr(" Desk "), 16, 0, 48, 19)};
  draw_all(title);
  EXPECT_EQ(px(16, 0), WHITE);
  EXPECT_EQ(px(17, 1), BLACK);
  EXPECT_EQ(px(62, 17), BLACK);
  EXPECT_EQ(px(63, 18), WHITE);
}

TEST_F(Objects, ImageShowsItsStandardFormBitsAfterTheTransform) {
  std::int16_t bits[2] = {static_cast<std::int16_t>(0x8001), 0x4000}; // two lines of 16 pixels
  MFDB m;
  m.fd_addr = bits;
  m.fd_w = 16;
  m.fd_h = 2;
  m.fd_wdwidth = 1;
  m.fd_stand = 1;
  vr_trnfm(1, &m, &m);
  BITBLK b;
  b.bi_pdata = bits;
  b.bi_wb = 2;
  b.bi_hl = 2;
  b.bi_color = BLUE;
  OBJECT tree[1] = {object(-1, -1, -1, G_IMAGE, LASTOB, 0, addr(&b), 30, 40, 16, 2)};
  vdi::fill_rect(rect(0, 0, 640, 480), GREEN, 7);
  draw_all(tree);
  EXPECT_EQ(px(30, 40), BLUE); // bit 15 of the first word is the leftmost pixel
  EXPECT_EQ(px(45, 40), BLUE);
  EXPECT_EQ(px(31, 41), BLUE);
  EXPECT_EQ(px(31, 40), GREEN); // transparent elsewhere
  EXPECT_EQ(px(30, 41), GREEN);
}

TEST_F(Objects, DrawHonoursClipDepthAndHiddenSubtrees) {
  NestedTree t;
  draw_all(t.tree);
  std::vector<std::uint8_t> full = vdi::screen().pixels;
  EXPECT_EQ(px(118, 38), WHITE); // the hidden box and its button are not drawn
  EXPECT_EQ(px(110, 30), WHITE);

  // Clipped: inside the clip as the full picture, outside untouched.
  vdi::reset_screen(4);
  GRECT clip = rect(30, 40, 50, 30);
  objc_draw(t.tree, 0, 10, clip.g_x, clip.g_y, clip.g_w, clip.g_h);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool in = x >= 30 && x < 80 && y >= 40 && y < 70;
      ASSERT_EQ(px(x, y), in ? int(full[y * 640 + x]) : int(WHITE)) << x << "," << y;
    }
  EXPECT_EQ(vdi::clip().g_w, 640); // the caller's clip is back

  // Depth 0 draws the start object only; drawing from a child puts it at its place.
  auto root_only = picture([] { vdi::border(rect(10, 20, 200, 100), -1, BLACK); });
  objc_draw(t.tree, 0, 0, 0, 0, 640, 480);
  EXPECT_EQ(vdi::screen().pixels, root_only);
  auto string_only = picture([] { vdi::text(25, 35, "Hi", IBM, BLACK, vdi::MD_TRANS); });
  objc_draw(t.tree, 3, 10, 0, 0, 640, 480);
  EXPECT_EQ(vdi::screen().pixels, string_only);
}

TEST_F(Objects, ChangeOfSelectedInvertsTheInsideAndBackRestoresIt) {
  NestedTree t;
  draw_all(t.tree);
  std::vector<std::uint8_t> before = vdi::screen().pixels;
  EXPECT_EQ(objc_change(t.tree, 4, 0, 0, 0, 640, 480, SELECTED, 1), 1);
  EXPECT_EQ(t.tree[4].ob_state, SELECTED);
  EXPECT_EQ(px(60, 50), BLACK); // inside the button: inverted
  EXPECT_EQ(px(59, 50), BLACK); // its border stays black, not inverted
  EXPECT_EQ(px(58, 50), WHITE);
  auto selected = picture([&] {
    NestedTree s;
    s.tree[4].ob_state = SELECTED;
    draw_all(s.tree);
  });
  vdi::reset_screen(4);
  draw_all(t.tree);
  EXPECT_EQ(vdi::screen().pixels, selected); // the XOR is what a full drawing shows
  objc_change(t.tree, 4, 0, 0, 0, 640, 480, NORMAL, 1);
  EXPECT_EQ(vdi::screen().pixels, before);

  // Only inside the clip; without redraw only the state changes.
  objc_change(t.tree, 4, 0, 0, 0, 70, 480, SELECTED, 1);
  EXPECT_EQ(px(69, 55), BLACK);
  EXPECT_NE(px(70, 55), BLACK);
  std::vector<std::uint8_t> now = vdi::screen().pixels;
  objc_change(t.tree, 1, 0, 0, 0, 640, 480, DISABLED, 0);
  EXPECT_EQ(t.tree[1].ob_state, DISABLED);
  EXPECT_EQ(vdi::screen().pixels, now);
}

TEST_F(Objects, OtherChangesRedrawTheObjectOverWhatWasThere) {
  // A selected, checked menu item in its drop-down box goes back to normal: the redraw
  // must repaint the inverted background behind the transparent string.
  auto menu = [](int state) {
    std::vector<OBJECT> tree = {
        object(-1, 1, 2, G_BOX, 0, 0, box_spec(-1, 0x1100), 40, 40, 96, 32),
        object(2, -1, -1, G_STRING, 0, state, addr("  Nyt"), 0, 0, 96, 16),
        object(0, -1, -1, G_STRING, LASTOB, 0, addr("  Slet"), 0, 16, 96, 16),
    };
    return tree;
  };
  auto normal = picture([&] {
    auto tree = menu(NORMAL);
    draw_all(tree.data());
  });
  auto tree = menu(SELECTED | CHECKED);
  draw_all(tree.data());
  EXPECT_EQ(px(40, 40), BLACK);
  objc_change(tree.data(), 1, 0, 0, 0, 640, 480, NORMAL, 1);
  EXPECT_EQ(vdi::screen().pixels, normal);

  // Removing an outline paints the parent back where the frame was.
  std::vector<OBJECT> dialog = {
      object(-1, 1, 1, G_BOX, 0, 0, box_spec(1, 0x1100), 0, 0, 200, 100),
      object(0, -1, -1, G_BUTTON, SELECTABLE | LASTOB, OUTLINED, addr("OK"), 50, 40, 64, 16),
  };
  auto plain = picture([&] {
    auto d = dialog;
    d[1].ob_state = NORMAL;
    draw_all(d.data());
  });
  draw_all(dialog.data());
  EXPECT_EQ(px(47, 37), BLACK);
  objc_change(dialog.data(), 1, 0, 0, 0, 640, 480, NORMAL, 1);
  EXPECT_EQ(vdi::screen().pixels, plain);
}

TEST_F(Objects, MonochromeScreenDrawsColoursAsBlack) {
  vdi::reset_screen(1);
  char text[] = "AB";
  TEDINFO ted = tedinfo(text, "", "", IBM, 0, 0x1071, 0, 3, 1); // white on solid black
  OBJECT tree[1] = {object(-1, -1, -1, G_BOXTEXT, LASTOB, 0, addr(&ted), 8, 8, 32, 16)};
  draw_all(tree);
  for (std::uint8_t p : vdi::screen().pixels)
    ASSERT_LE(p, 1);
  EXPECT_EQ(px(8, 8), BLACK);
  EXPECT_EQ(px(39, 23), BLACK);
}

} // namespace
