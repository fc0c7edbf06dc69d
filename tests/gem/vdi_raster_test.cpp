// The VDI raster: patterns, writing modes, borders, clipping, fonts, bitmaps, areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gem/vdi.h"
#include "platform/gem/vdi/font.h"
#include "platform/gem/vdi/raster.h"

namespace {

int px(int x, int y) {
  return vdi::screen().pixels[static_cast<std::size_t>(y) * vdi::kScreenW + x];
}

GRECT rect(int x, int y, int w, int h) {
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

// Counts the pixels of colour c in a rectangle.
int count(const GRECT &r, int c) {
  int n = 0;
  for (int y = r.g_y; y < r.g_y + r.g_h; ++y)
    for (int x = r.g_x; x < r.g_x + r.g_w; ++x)
      n += px(x, y) == c;
  return n;
}

// The glyph as drawn on the screen at (x, y), one string of '#' and '.' per line.
std::vector<std::string> drawn(int x, int y, int h) {
  std::vector<std::string> out;
  for (int r = 0; r < h; ++r) {
    std::string line;
    for (int c = 0; c < 8; ++c)
      line += px(x + c, y + r) == WHITE ? '.' : '#';
    out.push_back(line);
  }
  return out;
}

std::uint8_t reversed(std::uint8_t b) {
  std::uint8_t out = 0;
  for (int k = 0; k < 8; ++k)
    out |= ((b >> k) & 1) << (7 - k);
  return out;
}

class Raster : public ::testing::Test {
protected:
  void SetUp() override { vdi::reset_screen(4); }
};

TEST_F(Raster, FillPatternsFollowTheDitherRowsAlignedToTheScreen) {
  struct Case {
    int pattern;
    std::uint16_t rows[4];
  } cases[] = {
      {0, {0x0000, 0x0000, 0x0000, 0x0000}}, {1, {0x0000, 0x4444, 0x0000, 0x1111}},
      {2, {0x0000, 0x5555, 0x0000, 0x5555}}, {3, {0x8888, 0x5555, 0x2222, 0x5555}},
      {4, {0xAAAA, 0x5555, 0xAAAA, 0x5555}}, {5, {0xAAAA, 0xDDDD, 0xAAAA, 0x7777}},
      {6, {0xAAAA, 0xFFFF, 0xAAAA, 0xFFFF}}, {7, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pattern);
    vdi::reset_screen(4);
    vdi::fill_rect(rect(0, 0, 640, 480), GREEN, 7); // background that replace must paint over
    // An odd origin: the pattern still follows screen x mod 16 and y mod 4.
    GRECT r = rect(37, 21, 40, 9);
    vdi::fill_rect(r, RED, c.pattern);
    for (int y = r.g_y; y < r.g_y + r.g_h; ++y)
      for (int x = r.g_x; x < r.g_x + r.g_w; ++x) {
        bool set = (c.rows[y & 3] >> (15 - (x & 15))) & 1;
        ASSERT_EQ(px(x, y), set ? RED : WHITE) << x << "," << y;
      }
    EXPECT_EQ(px(36, 21), GREEN);
    EXPECT_EQ(px(77, 29), GREEN);
  }
}

TEST_F(Raster, WritingModes) {
  vdi::fill_rect(rect(0, 0, 32, 4), BLUE, 7);
  vdi::fill_rect(rect(0, 0, 32, 4), RED, 4, vdi::MD_TRANS); // 0-bits leave the blue
  EXPECT_EQ(px(0, 0), RED);
  EXPECT_EQ(px(1, 0), BLUE);
  EXPECT_EQ(px(0, 1), BLUE);
  EXPECT_EQ(px(1, 1), RED);

  // XOR inverts the device pen: white <-> black, each colour <-> its complement; twice
  // restores the picture exactly.
  vdi::reset_screen(4);
  for (int c = 0; c < 16; ++c)
    vdi::fill_rect(rect(c, 0, 1, 1), c, 7);
  std::vector<std::uint8_t> before = vdi::screen().pixels;
  vdi::xor_rect(rect(0, 0, 16, 1));
  EXPECT_EQ(px(WHITE, 0), BLACK);
  EXPECT_EQ(px(BLACK, 0), WHITE);
  EXPECT_EQ(px(LWHITE, 0), LBLACK);
  EXPECT_EQ(px(RED, 0), LCYAN);
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(vdi::xor_colour(vdi::xor_colour(c, 4), 4), c);
  vdi::xor_rect(rect(0, 0, 16, 1));
  EXPECT_EQ(vdi::screen().pixels, before);
}

TEST_F(Raster, MonochromeShowsEveryColourButWhiteAsBlack) {
  vdi::reset_screen(1);
  vdi::fill_rect(rect(0, 0, 8, 1), RED, 7);
  vdi::fill_rect(rect(8, 0, 8, 1), LBLUE, 7);
  EXPECT_EQ(px(0, 0), BLACK);
  EXPECT_EQ(px(8, 0), BLACK);
  vdi::xor_rect(rect(0, 0, 16, 2));
  EXPECT_EQ(px(0, 0), WHITE);
  EXPECT_EQ(px(0, 1), BLACK);
  EXPECT_EQ(vdi::palette_rgb(WHITE), 0xFFFFFFu);
  EXPECT_EQ(vdi::palette_rgb(BLACK), 0x000000u);
}

TEST_F(Raster, PaletteIsTheEgaPalette) {
  const std::uint32_t want[16] = {0xFFFFFF, 0x000000, 0xFF5555, 0x55FF55, 0x5555FF, 0x55FFFF,
                                  0xFFFF55, 0xFF55FF, 0xAAAAAA, 0x555555, 0xAA0000, 0x00AA00,
                                  0x0000AA, 0x00AAAA, 0xAA5500, 0xAA00AA};
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(vdi::palette_rgb(c), want[c]) << c;
}

TEST_F(Raster, BordersInsideAndOutside) {
  GRECT r = rect(100, 100, 20, 10);
  vdi::border(r, 2, RED);
  EXPECT_EQ(px(100, 100), RED);
  EXPECT_EQ(px(101, 105), RED);
  EXPECT_EQ(px(102, 105), WHITE); // inside the band
  EXPECT_EQ(px(119, 109), RED);
  EXPECT_EQ(px(99, 100), WHITE); // nothing outside
  EXPECT_EQ(count(r, RED), 20 * 10 - 16 * 6);

  vdi::reset_screen(4);
  vdi::border(r, -3, BLUE);
  EXPECT_EQ(px(97, 97), BLUE);
  EXPECT_EQ(px(99, 104), BLUE);
  EXPECT_EQ(px(96, 104), WHITE);
  EXPECT_EQ(px(100, 104), WHITE); // the rectangle itself stays untouched
  EXPECT_EQ(px(122, 112), BLUE);
  EXPECT_EQ(px(123, 112), WHITE);
  EXPECT_EQ(count(r, BLUE), 0);
  EXPECT_EQ(count(vdi::grow(r, 3), BLUE), 26 * 16 - 20 * 10);

  // A band thicker than half the rectangle fills it.
  vdi::reset_screen(4);
  vdi::border(rect(10, 10, 4, 4), 3, RED);
  EXPECT_EQ(count(rect(10, 10, 4, 4), RED), 16);
}

TEST_F(Raster, EverythingStaysInsideTheClipAndTheScreen) {
  vdi::set_clip(rect(50, 40, 30, 20));
  vdi::fill_rect(rect(0, 0, 640, 480), BLACK, 7);
  vdi::text(40, 45, "ABCDEFGH", IBM, RED, vdi::MD_REPLACE);
  vdi::line(0, 0, 639, 479, GREEN);
  vdi::border(rect(45, 35, 40, 30), -4, BLUE);
  std::uint8_t bits[2] = {0xFF, 0xFF};
  vdi::bitmap(70, 55, bits, 16, 1, 2, RED, vdi::MD_REPLACE);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (x < 50 || x >= 80 || y < 40 || y >= 60) {
        ASSERT_EQ(px(x, y), WHITE) << x << "," << y;
      }
  EXPECT_EQ(vdi::clip().g_w, 30);

  // Off the screen: clipped, no write out of bounds (ASan watches).
  vdi::clear_clip();
  vdi::fill_rect(rect(-100, -100, 120, 110), RED, 7);
  vdi::fill_rect(rect(630, 470, 100, 100), RED, 7);
  vdi::text(-20, -5, "\x91\x9B\x86", IBM, BLACK, vdi::MD_REPLACE);
  vdi::text(600, 475, "xyz", SMALL, BLACK, vdi::MD_REPLACE);
  vdi::line(-50, -50, 700, 500, BLACK);
  vdi::xor_outline(rect(-10, -10, 700, 500));
  EXPECT_EQ(px(19, 9), RED);
  EXPECT_EQ(px(20, 10), WHITE);
  EXPECT_EQ(px(639, 479), RED);

  // A clip outside the screen draws nothing.
  vdi::reset_screen(4);
  vdi::set_clip(rect(700, 10, 50, 50));
  vdi::fill_rect(rect(0, 0, 640, 480), BLACK, 7);
  EXPECT_EQ(count(rect(0, 0, 640, 480), BLACK), 0);
}

TEST_F(Raster, DirtyRectangleIsTheUnionOfWhatChanged) {
  vdi::screen().dirty = GRECT{};
  vdi::fill_rect(rect(10, 20, 5, 5), RED, 7);
  vdi::glyph(100, 200, 'A', IBM, BLACK, vdi::MD_TRANS);
  GRECT d = vdi::screen().dirty;
  EXPECT_EQ(d.g_x, 10);
  EXPECT_EQ(d.g_y, 20);
  EXPECT_EQ(d.g_x + d.g_w, 108);
  EXPECT_EQ(d.g_y + d.g_h, 216);
  // Clipped drawing marks only the clipped part.
  vdi::screen().dirty = GRECT{};
  vdi::set_clip(rect(0, 0, 12, 12));
  vdi::fill_rect(rect(5, 5, 100, 100), RED, 7);
  EXPECT_EQ(vdi::screen().dirty.g_w, 7);
  EXPECT_EQ(vdi::screen().dirty.g_h, 7);
}

TEST_F(Raster, SystemFontShowsDanishLettersThroughCodePage865) {
  const std::vector<std::string> ae = {"........", "........", "........", "........",
                                       "........", "##..##..", ".###.##.", "..##.##.",
                                       ".######.", "##.##...", "##.##...", ".##.###.",
                                       "........", "........", "........", "........"};
  const std::vector<std::string> o_slash = {"........", "........", "........", "........",
                                            "........", ".####.#.", "##...#..", "##..###.",
                                            "##.#.##.", "###..##.", ".#...##.", "#.####..",
                                            "........", "........", "........", "........"};
  const std::vector<std::string> a_ring = {"........", "..###...", ".##.##..", "..###...",
                                           "........", ".####...", "....##..", ".#####..",
                                           "##..##..", "##..##..", "##..##..", ".###.##.",
                                           "........", "........", "........", "........"};
  struct Case {
    std::uint8_t byte;
    const std::vector<std::string> *want;
  } cases[] = {{0x91, &ae}, {0xB4, &ae}, {0x9B, &o_slash}, {0x86, &a_ring}};
  for (const Case &c : cases) {
    vdi::reset_screen(4);
    vdi::glyph(16, 32, c.byte, IBM, BLACK, vdi::MD_TRANS);
    EXPECT_EQ(drawn(16, 32, 16), *c.want) << std::hex << int(c.byte);
  }
  // Æ, Ø and Å are distinct capitals of their own.
  for (std::uint8_t b : {0x92, 0x9D, 0x8F}) {
    EXPECT_NE(std::memcmp(vdi::glyph_rows(IBM, b), vdi::glyph_rows(IBM, 'A'), 16), 0);
    EXPECT_NE(std::memcmp(vdi::glyph_rows(IBM, b), vdi::glyph_rows(IBM, 0x91), 16), 0);
  }
}

TEST_F(Raster, TextInBothFontsWithReplaceAndTransparentWriting) {
  EXPECT_EQ(vdi::font_height(IBM), 16);
  EXPECT_EQ(vdi::font_height(SMALL), 8);
  vdi::fill_rect(rect(0, 0, 640, 480), GREEN, 7);
  vdi::text(8, 0, "H\x86", SMALL, RED, vdi::MD_REPLACE);
  // Replace: every pixel of the two 8 x 8 cells is the text colour or white; below the
  // small cells the background remains.
  GRECT cells = rect(8, 0, 16, 8);
  EXPECT_EQ(count(cells, RED) + count(cells, WHITE), 16 * 8);
  EXPECT_GT(count(cells, RED), 10);
  EXPECT_EQ(count(rect(8, 8, 16, 8), GREEN), 16 * 8);
  // The small glyphs are the small font's, not the system font's.
  std::vector<std::string> h = drawn(8, 0, 8);
  for (int r = 0; r < 8; ++r) {
    std::uint8_t bits = vdi::glyph_rows(SMALL, 'H')[r], got = 0;
    for (int c = 0; c < 8; ++c)
      got |= (h[r][c] == '#') << (7 - c);
    EXPECT_EQ(got, bits) << r;
  }
  // Transparent: the cell's 0-bits keep the background.
  vdi::text(100, 100, "W", IBM, BLUE, vdi::MD_TRANS);
  GRECT cell = rect(100, 100, 8, 16);
  EXPECT_EQ(count(cell, BLUE) + count(cell, GREEN), 8 * 16);
  EXPECT_EQ(count(cell, WHITE), 0);
  EXPECT_GT(count(cell, BLUE), 10);
}

TEST_F(Raster, OwnGlyphsExistInBothFonts) {
  for (std::uint8_t g : {vdi::GLYPH_UP, vdi::GLYPH_DOWN, vdi::GLYPH_RIGHT, vdi::GLYPH_LEFT,
                         vdi::GLYPH_CLOSER, vdi::GLYPH_SIZER, vdi::GLYPH_FULLER, vdi::GLYPH_CHECK,
                         vdi::GLYPH_CLOCK, vdi::GLYPH_BELL, vdi::GLYPH_NOTE, vdi::GLYPH_NOTE_OFF}) {
    for (int font : {IBM, SMALL}) {
      int bits = 0;
      for (int r = 0; r < vdi::font_height(font); ++r)
        bits += __builtin_popcount(vdi::glyph_rows(font, g)[r]);
      EXPECT_GT(bits, 8) << int(g) << " font " << font;
    }
  }
  // The arrows point their ways: up is the vertical mirror of down, left of right.
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(vdi::glyph_rows(IBM, 1)[r], vdi::glyph_rows(IBM, 2)[15 - r]) << r;
    EXPECT_EQ(vdi::glyph_rows(IBM, 3)[r], reversed(vdi::glyph_rows(IBM, 4)[r])) << r;
  }
  EXPECT_NE(std::memcmp(vdi::glyph_rows(IBM, 0x0B), vdi::glyph_rows(IBM, 0x0E), 16), 0);
  // Control bytes without a picture stay blank; the NUL too.
  for (std::uint8_t b : {0x00, 0x10, 0x1F}) {
    int bits = 0;
    for (int r = 0; r < 16; ++r)
      bits |= vdi::glyph_rows(IBM, b)[r];
    EXPECT_EQ(bits, 0) << int(b);
  }
}

TEST_F(Raster, BitmapsAreMostSignificantBitFirst) {
  const std::uint8_t data[4] = {0x80, 0x01, 0x40, 0x00}; // two lines of 16 pixels
  vdi::fill_rect(rect(0, 0, 40, 4), GREEN, 7);
  vdi::bitmap(10, 1, data, 16, 2, 2, RED, vdi::MD_TRANS);
  EXPECT_EQ(px(10, 1), RED);
  EXPECT_EQ(px(11, 1), GREEN);
  EXPECT_EQ(px(25, 1), RED);
  EXPECT_EQ(px(11, 2), RED);
  EXPECT_EQ(px(10, 2), GREEN);
  vdi::bitmap(10, 1, data, 16, 2, 2, RED, vdi::MD_REPLACE);
  EXPECT_EQ(px(11, 1), WHITE);
  // A source offset starts inside the image.
  vdi::reset_screen(4);
  vdi::bitmap_part(0, 0, data, 1, 1, 15, 1, 2, BLACK, vdi::MD_TRANS);
  EXPECT_EQ(px(0, 0), BLACK);
  EXPECT_EQ(count(rect(0, 0, 16, 2), BLACK), 1);
}

TEST_F(Raster, SavedAreasComeBackExactlyAlsoAtTheScreenEdge) {
  for (int c = 0; c < 16; ++c)
    vdi::fill_rect(rect(600 + c, 440, 1, 40), c, 7);
  GRECT area = rect(590, 430, 80, 80); // reaches past the right and bottom edges
  std::vector<std::uint8_t> saved = vdi::save_area(area);
  ASSERT_EQ(saved.size(), 80u * 80u);
  std::vector<std::uint8_t> before = vdi::screen().pixels;
  vdi::fill_rect(area, BLACK, 7);
  vdi::set_clip(rect(0, 0, 10, 10)); // restoring is not subject to the clip
  vdi::restore_area(area, saved);
  EXPECT_EQ(vdi::screen().pixels, before);
  // A buffer of the wrong size is refused rather than read out of bounds.
  vdi::restore_area(rect(0, 0, 100, 100), saved);
  EXPECT_EQ(vdi::screen().pixels, before);
}

TEST_F(Raster, XorOutlineDrawnTwiceDisappears) {
  std::vector<std::uint8_t> before = vdi::screen().pixels;
  vdi::xor_outline(rect(10, 10, 50, 1));
  vdi::xor_outline(rect(100, 100, 33, 17));
  EXPECT_GT(count(rect(100, 100, 33, 17), BLACK), 20);
  EXPECT_EQ(count(rect(101, 101, 31, 15), BLACK), 0); // only the outline
  vdi::xor_outline(rect(100, 100, 33, 17));
  vdi::xor_outline(rect(10, 10, 50, 1));
  EXPECT_EQ(vdi::screen().pixels, before);
}

// The outline's dots are the pixels of its edges with x + y even, also where the clip and the
// screen edge cut it, and nowhere else.
TEST_F(Raster, XorOutlineDotsEveryOtherEdgePixelInsideTheClip) {
  struct Case {
    GRECT r, clip;
  };
  const Case cases[] = {
      {rect(100, 100, 33, 17), rect(0, 0, 640, 480)},
      {rect(101, 100, 32, 16), rect(0, 0, 640, 480)},
      {rect(10, 10, 50, 1), rect(0, 0, 640, 480)},
      {rect(10, 10, 1, 40), rect(0, 0, 640, 480)},
      {rect(5, 5, 3, 3), rect(0, 0, 640, 480)},
      {rect(-10, -7, 700, 500), rect(0, 0, 640, 480)},
      {rect(100, 100, 80, 60), rect(117, 90, 31, 45)},
      {rect(3, 3, 2, 2), rect(0, 0, 640, 480)},
  };
  for (const Case &c : cases) {
    vdi::reset_screen(4);
    vdi::screen().dirty = GRECT{};
    vdi::set_clip(c.clip);
    vdi::xor_outline(c.r);
    const int x0 = c.r.g_x, y0 = c.r.g_y, x1 = x0 + c.r.g_w - 1, y1 = y0 + c.r.g_h - 1;
    int lo_x = 640, lo_y = 480, hi_x = -1, hi_y = -1;
    for (int y = 0; y < vdi::kScreenH; ++y)
      for (int x = 0; x < vdi::kScreenW; ++x) {
        const bool on_edge = ((y == y0 || y == y1) && x >= x0 && x <= x1) ||
                             ((x == x0 || x == x1) && y >= y0 && y <= y1);
        const bool in_clip = x >= c.clip.g_x && x < c.clip.g_x + c.clip.g_w && y >= c.clip.g_y &&
                             y < c.clip.g_y + c.clip.g_h;
        const bool dot = on_edge && in_clip && (x + y) % 2 == 0;
        ASSERT_EQ(px(x, y), dot ? BLACK : WHITE)
            << "at " << x << "," << y << " of the outline at " << x0 << "," << y0;
        if (dot) {
          lo_x = std::min(lo_x, x), lo_y = std::min(lo_y, y);
          hi_x = std::max(hi_x, x), hi_y = std::max(hi_y, y);
        }
      }
    const GRECT d = vdi::screen().dirty;
    if (hi_x < 0) { // wholly outside the clip or the screen
      EXPECT_EQ(d.g_w, 0);
      continue;
    }
    EXPECT_EQ(d.g_x, lo_x);
    EXPECT_EQ(d.g_y, lo_y);
    EXPECT_EQ(d.g_x + d.g_w - 1, hi_x);
    EXPECT_EQ(d.g_y + d.g_h - 1, hi_y);
  }
  vdi::clear_clip();
}

// A screen without its pixels: every operation marks what it would have changed, exactly as
// with them, and the screen stays white; a saved area restores without a buffer.
TEST_F(Raster, WithoutPixelsEveryOperationStillMarksWhatItWouldChange) {
  auto draw = [] {
    std::vector<GRECT> marks;
    auto mark = [&] {
      marks.push_back(vdi::screen().dirty);
      vdi::screen().dirty = GRECT{};
    };
    vdi::screen().dirty = GRECT{};
    vdi::set_clip(rect(20, 30, 300, 200));
    vdi::fill_rect(rect(0, 0, 100, 100), RED, 4);
    mark();
    vdi::border(rect(50, 60, 40, 30), -2, BLACK);
    mark();
    vdi::text(310, 40, "abc", IBM, BLACK, vdi::MD_REPLACE); // clipped part-way
    mark();
    vdi::text(40, 50, "Redozevu", SMALL, BLUE, vdi::MD_TRANS);
    mark();
    vdi::line(0, 0, 400, 300, GREEN);
    mark();
    vdi::xor_outline(rect(10, 25, 200, 150));
    mark();
    const std::uint8_t bits[2] = {0xA5, 0x5A};
    vdi::bitmap(315, 100, bits, 16, 1, 2, BLACK);
    mark();
    vdi::clear_clip();
    const GRECT area = rect(600, 450, 80, 40);
    std::vector<std::uint8_t> saved = vdi::save_area(area);
    vdi::fill_rect(area, BLACK, 7);
    mark();
    vdi::restore_area(area, saved);
    mark();
    return marks;
  };
  vdi::reset_screen(4);
  const std::vector<GRECT> with = draw();
  vdi::keep_pixels(false);
  vdi::reset_screen(4);
  const std::vector<GRECT> without = draw();
  const bool white = count(rect(0, 0, 640, 480), WHITE) == 640 * 480;
  vdi::keep_pixels(true);
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) {
    EXPECT_GT(with[i].g_w, 0) << "operation " << i;
    EXPECT_EQ(std::memcmp(&with[i], &without[i], sizeof(GRECT)), 0) << "operation " << i;
  }
  EXPECT_TRUE(white);
}

} // namespace
