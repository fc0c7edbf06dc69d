// The screen of colour indices and the raster operations that the AES draws with.
//
// [SECTION] State and colours
// [SECTION] Rectangles and clipping
// [SECTION] Fills, borders and lines
// [SECTION] Text and bitmaps
// [SECTION] Saving and restoring areas
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/gem/vdi.h"
#include "platform/gem/vdi/font.h"
#include "platform/gem/vdi/raster.h"

namespace vdi {
namespace {

// [SECTION] State and colours

struct RasterState {
  Screen screen;
  GRECT clip{0, 0, kScreenW, kScreenH};
  bool keep = true; // false: operations clip and mark, and write no pixel
};

// One screen for the whole program; a namespace-scope object rather than a function's
// static, as the drawing loops reach it for every line.
RasterState g_raster;

inline RasterState &state() {
  return g_raster;
}

inline bool keep() {
  return g_raster.keep;
}

// The standard VDI colours as the EGA/VGA palette shows them.
constexpr std::uint32_t kPalette[16] = {
    0xFFFFFF, 0x000000, 0xFF5555, 0x55FF55, 0x5555FF, 0x55FFFF, 0xFFFF55, 0xFF55FF,
    0xAAAAAA, 0x555555, 0xAA0000, 0x00AA00, 0x0000AA, 0x00AAAA, 0xAA5500, 0xAA00AA,
};

// The VGA pen (the bits in the four planes) that shows each VDI colour, and back.
constexpr std::uint8_t kPenOfColour[16] = {15, 0, 12, 10, 9, 11, 14, 13, 7, 8, 4, 2, 1, 3, 6, 5};
constexpr std::uint8_t kColourOfPen[16] = {1, 12, 11, 13, 10, 15, 14, 8, 9, 4, 3, 5, 2, 7, 6, 0};

// Object fill patterns 1..6: four rows repeating, aligned to the screen.
constexpr std::uint16_t kPatterns[8][4] = {
    {0x0000, 0x0000, 0x0000, 0x0000}, {0x0000, 0x4444, 0x0000, 0x1111},
    {0x0000, 0x5555, 0x0000, 0x5555}, {0x8888, 0x5555, 0x2222, 0x5555},
    {0xAAAA, 0x5555, 0xAAAA, 0x5555}, {0xAAAA, 0xDDDD, 0xAAAA, 0x7777},
    {0xAAAA, 0xFFFF, 0xAAAA, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

std::uint8_t *row(int y) {
  return state().screen.pixels.data() + y * kScreenW;
}

// The drawable part of r: inside the clip rectangle and the screen, as [x0, x1) x [y0, y1).
struct Span {
  int x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span clipped(int x, int y, int w, int h) {
  const GRECT &c = state().clip;
  Span s{std::max<int>(x, c.g_x), std::max<int>(y, c.g_y), std::min<int>(x + w, c.g_x + c.g_w),
         std::min<int>(y + h, c.g_y + c.g_h)};
  s.x0 = std::max(s.x0, 0);
  s.y0 = std::max(s.y0, 0);
  s.x1 = std::min(s.x1, kScreenW);
  s.y1 = std::min(s.y1, kScreenH);
  return s;
}

void mark_dirty(const Span &s) {
  if (s.empty()) return;
  GRECT &d = state().screen.dirty;
  GRECT r{static_cast<std::int16_t>(s.x0), static_cast<std::int16_t>(s.y0),
          static_cast<std::int16_t>(s.x1 - s.x0), static_cast<std::int16_t>(s.y1 - s.y0)};
  if (d.g_w <= 0 || d.g_h <= 0) {
    d = r;
    return;
  }
  int x0 = std::min<int>(d.g_x, r.g_x), y0 = std::min<int>(d.g_y, r.g_y);
  int x1 = std::max<int>(d.g_x + d.g_w, r.g_x + r.g_w);
  int y1 = std::max<int>(d.g_y + d.g_h, r.g_y + r.g_h);
  d = GRECT{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
            static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0)};
}

// The four lines of a fill pattern, made in colours when first needed.
struct PatternLines {
  // Indexed by screen x; 16 bytes spare so whole periods can be copied up to the end.
  alignas(16) std::uint8_t line[4][kScreenW + 16];
  std::uint16_t bits_of[4] = {};
  bool made[4] = {false, false, false, false};

  const std::uint8_t *of(int phase, std::uint16_t bits, int colour, int x0, int x1) {
    if (made[phase]) return line[phase];
    for (int k = 0; k < 4; ++k) // pattern lines often repeat (50 % grey has two)
      if (made[k] && bits_of[k] == bits) return line[k];
    std::uint8_t period[16];
    for (int k = 0; k < 16; ++k)
      period[k] = static_cast<std::uint8_t>(((bits >> (15 - k)) & 1) ? colour : WHITE);
    for (int x = x0 & ~15; x < x1; x += 16)
      std::memcpy(&line[phase][x], period, 16);
    made[phase] = true;
    bits_of[phase] = bits;
    return line[phase];
  }
};

// Each bit of a glyph line as a byte mask, leftmost pixel at the lowest address.
constexpr std::array<std::uint64_t, 256> make_expand() {
  std::array<std::uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int c = 0; c < 8; ++c)
      if (b & (0x80 >> c)) t[b] |= std::uint64_t{0xFF} << (8 * c);
  return t;
}
constexpr std::array<std::uint64_t, 256> kExpand = make_expand();

// Writes one pixel that is known to be inside the clip.
inline void put(std::uint8_t &px, int colour, Mode mode, bool set) {
  if (set) {
    px = static_cast<std::uint8_t>(mode == MD_XOR ? xor_colour(px, state().screen.planes) : colour);
  } else if (mode == MD_REPLACE) {
    px = WHITE;
  }
}

} // namespace

Screen &screen() {
  return state().screen;
}

void reset_screen(int planes) {
  RasterState &s = state();
  // The pixel buffer is kept and whitened: a new program gets a new screen, not new memory.
  // Without pixels it is white already.
  const std::size_t size = static_cast<std::size_t>(kScreenW) * kScreenH;
  if (s.keep || s.screen.pixels.size() != size) s.screen.pixels.assign(size, 0);
  s.screen.planes = planes == 1 ? 1 : 4;
  s.screen.dirty = GRECT{0, 0, kScreenW, kScreenH};
  s.clip = GRECT{0, 0, kScreenW, kScreenH};
}

void keep_pixels(bool kept) {
  RasterState &s = state();
  // From now on nothing is written: the screen is white from here.
  if (s.keep && !kept) std::fill(s.screen.pixels.begin(), s.screen.pixels.end(), WHITE);
  s.keep = kept;
}

std::uint32_t palette_rgb(int colour) {
  return kPalette[colour & 15];
}

int device_colour(int c) {
  // A monochrome screen shows every colour but white as black.
  if (state().screen.planes == 1) return c == WHITE ? WHITE : BLACK;
  return c & 15;
}

int xor_colour(int c, int planes) {
  if (planes == 1) return c == WHITE ? BLACK : WHITE;
  return kColourOfPen[15 - kPenOfColour[c & 15]];
}

// [SECTION] Rectangles and clipping

GRECT intersect(const GRECT &a, const GRECT &b) {
  int x0 = std::max<int>(a.g_x, b.g_x), y0 = std::max<int>(a.g_y, b.g_y);
  int x1 = std::min<int>(a.g_x + a.g_w, b.g_x + b.g_w);
  int y1 = std::min<int>(a.g_y + a.g_h, b.g_y + b.g_h);
  if (x1 <= x0 || y1 <= y0)
    return GRECT{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), 0, 0};
  return GRECT{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
               static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0)};
}

bool is_empty(const GRECT &r) {
  return r.g_w <= 0 || r.g_h <= 0;
}

GRECT grow(const GRECT &r, int by) {
  return GRECT{static_cast<std::int16_t>(r.g_x - by), static_cast<std::int16_t>(r.g_y - by),
               static_cast<std::int16_t>(r.g_w + 2 * by),
               static_cast<std::int16_t>(r.g_h + 2 * by)};
}

void set_clip(const GRECT &c) {
  GRECT s = intersect(c, GRECT{0, 0, kScreenW, kScreenH});
  if (is_empty(s)) s = GRECT{0, 0, 0, 0};
  state().clip = s;
}

void clear_clip() {
  state().clip = GRECT{0, 0, kScreenW, kScreenH};
}

GRECT clip() {
  return state().clip;
}

// [SECTION] Fills, borders and lines

std::uint16_t pattern_row(int pattern, int y) {
  return kPatterns[std::clamp(pattern, 0, 7)][y & 3];
}

namespace {

// The pixels of a fill, kept apart from the clipping so that a screen without pixels does not
// set up the pattern lines' buffer at every call.
[[gnu::noinline]] void fill_span(const Span &s, int colour, int pattern, Mode mode) {
  const int c = device_colour(colour);
  const int planes = state().screen.planes;
  PatternLines lines;
  for (int y = s.y0; y < s.y1; ++y) {
    std::uint16_t bits = pattern_row(pattern, y);
    std::uint8_t *p = row(y);
    if (mode == MD_REPLACE && (bits == 0xFFFF || bits == 0)) {
      std::memset(p + s.x0, bits ? c : WHITE, static_cast<std::size_t>(s.x1 - s.x0));
      continue;
    }
    if (mode == MD_TRANS && bits == 0) continue;
    if (mode == MD_XOR) {
      for (int x = s.x0; x < s.x1; ++x)
        if ((bits >> (15 - (x & 15))) & 1)
          p[x] = static_cast<std::uint8_t>(xor_colour(p[x], planes));
      continue;
    }
    if (mode == MD_REPLACE) {
      // The pattern repeats every four lines: each line is made once, then copied.
      const std::uint8_t *line = lines.of(y & 3, bits, c, s.x0, s.x1);
      std::memcpy(p + s.x0, line + s.x0, static_cast<std::size_t>(s.x1 - s.x0));
    } else {
      for (int x = s.x0; x < s.x1; ++x)
        if ((bits >> (15 - (x & 15))) & 1) p[x] = static_cast<std::uint8_t>(c);
    }
  }
}

} // namespace

void fill_rect(const GRECT &r, int colour, int pattern, Mode mode) {
  Span s = clipped(r.g_x, r.g_y, r.g_w, r.g_h);
  if (s.empty()) return;
  mark_dirty(s);
  if (keep()) fill_span(s, colour, pattern, mode);
}

void xor_rect(const GRECT &r) {
  fill_rect(r, BLACK, 7, MD_XOR);
}

void border(const GRECT &r, int thickness, int colour) {
  if (thickness == 0) return;
  if (thickness < 0) {
    border(grow(r, -thickness), -thickness, colour);
    return;
  }
  const int t = thickness;
  if (2 * t >= r.g_w || 2 * t >= r.g_h) {
    fill_rect(r, colour, 7);
    return;
  }
  auto w16 = [](int v) { return static_cast<std::int16_t>(v); };
  fill_rect(GRECT{r.g_x, r.g_y, r.g_w, w16(t)}, colour, 7);
  fill_rect(GRECT{r.g_x, w16(r.g_y + r.g_h - t), r.g_w, w16(t)}, colour, 7);
  fill_rect(GRECT{r.g_x, w16(r.g_y + t), w16(t), w16(r.g_h - 2 * t)}, colour, 7);
  fill_rect(GRECT{w16(r.g_x + r.g_w - t), w16(r.g_y + t), w16(t), w16(r.g_h - 2 * t)}, colour, 7);
}

void hline(int x1, int x2, int y, int colour, Mode mode) {
  if (x2 < x1) std::swap(x1, x2);
  fill_rect(GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y),
                  static_cast<std::int16_t>(x2 - x1 + 1), 1},
            colour, 7, mode);
}

void line(int x1, int y1, int x2, int y2, int colour, Mode mode) {
  const int c = device_colour(colour);
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    Span s = clipped(x1, y1, 1, 1);
    if (!s.empty()) {
      if (keep()) put(row(y1)[x1], c, mode, true);
      mark_dirty(s);
    }
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void xor_outline(const GRECT &r) {
  if (r.g_w <= 0 || r.g_h <= 0) return;
  const int planes = state().screen.planes;
  // Every other pixel of an edge (those with x + y even), one clipped span per edge.
  auto edge = [&](int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    Span s = clipped(x, y, w, h);
    if (s.empty()) return;
    if (h == 1) { // a row: its dots from first to last
      const int first = s.x0 + ((s.x0 + y) & 1), last = s.x1 - 1 - ((s.x1 - 1 + y) & 1);
      if (first > last) return;
      mark_dirty(Span{first, y, last + 1, y + 1});
      if (!keep()) return;
      for (int px = first; px <= last; px += 2)
        row(y)[px] = static_cast<std::uint8_t>(xor_colour(row(y)[px], planes));
    } else { // a column
      const int first = s.y0 + ((s.y0 + x) & 1), last = s.y1 - 1 - ((s.y1 - 1 + x) & 1);
      if (first > last) return;
      mark_dirty(Span{x, first, x + 1, last + 1});
      if (!keep()) return;
      for (int py = first; py <= last; py += 2)
        row(py)[x] = static_cast<std::uint8_t>(xor_colour(row(py)[x], planes));
    }
  };
  const int x0 = r.g_x, y0 = r.g_y, x1 = r.g_x + r.g_w - 1, y1 = r.g_y + r.g_h - 1;
  edge(x0, y0, r.g_w, 1);
  if (y1 != y0) edge(x0, y1, r.g_w, 1);
  edge(x0, y0 + 1, 1, r.g_h - 2);
  if (x1 != x0) edge(x1, y0 + 1, 1, r.g_h - 2);
}

// [SECTION] Text and bitmaps

void bitmap_part(int x, int y, const std::uint8_t *data, int src_x, int src_y, int w_px, int h,
                 int bytes_per_line, int colour, Mode mode) {
  if (!data || w_px <= 0 || h <= 0) return;
  Span s = clipped(x, y, w_px, h);
  if (s.empty()) return;
  mark_dirty(s);
  if (!keep()) return;
  const int c = device_colour(colour);
  for (int py = s.y0; py < s.y1; ++py) {
    const std::uint8_t *src = data + static_cast<std::ptrdiff_t>(src_y + py - y) * bytes_per_line;
    std::uint8_t *p = row(py);
    for (int px = s.x0; px < s.x1; ++px) {
      int bx = src_x + px - x;
      put(p[px], c, mode, (src[bx >> 3] >> (7 - (bx & 7))) & 1);
    }
  }
}

void bitmap(int x, int y, const std::uint8_t *data, int w_px, int h, int bytes_per_line, int colour,
            Mode mode) {
  bitmap_part(x, y, data, 0, 0, w_px, h, bytes_per_line, colour, mode);
}

namespace {

// A glyph whose cell is wholly visible, eight pixels at a time (not XOR).
void whole_glyph(int x, int y, const std::uint8_t *rows, int h, std::uint64_t fg, Mode mode) {
  for (int r = 0; r < h; ++r) {
    std::uint8_t *p = row(y + r) + x;
    const std::uint64_t mask = kExpand[rows[r]];
    std::uint64_t v;
    if (mode == MD_REPLACE) {
      v = fg & mask; // the 0-bits are white, colour 0
    } else {
      if (!mask) continue;
      std::memcpy(&v, p, 8);
      v = (v & ~mask) | (fg & mask);
    }
    std::memcpy(p, &v, 8);
  }
}

constexpr bool kFastGlyphs = std::endian::native == std::endian::little;

std::uint64_t spread(int colour) {
  return 0x0101010101010101ull * static_cast<std::uint8_t>(device_colour(colour));
}

} // namespace

void glyph(int x, int y, std::uint8_t ch, int font, int colour, Mode mode) {
  const std::uint8_t *rows = glyph_rows(font, ch);
  const int h = font_height(font);
  Span s = clipped(x, y, 8, h);
  bool whole = s.x0 == x && s.y0 == y && s.x1 == x + 8 && s.y1 == y + h;
  if (!whole || mode == MD_XOR || !kFastGlyphs) {
    bitmap_part(x, y, rows, 0, 0, 8, h, 1, colour, mode);
    return;
  }
  mark_dirty(s);
  if (keep()) whole_glyph(x, y, rows, h, spread(colour), mode);
}

void text(int x, int y, const char *s, int font, int colour, Mode mode) {
  if (!s) return;
  const int h = font_height(font);
  const int n = static_cast<int>(std::strlen(s));
  Span all = clipped(x, y, n * kCharW, h);
  if (all.empty()) return;
  const bool fast = mode != MD_XOR && kFastGlyphs && all.y0 == y && all.y1 == y + h;
  if (fast) mark_dirty(all);
  const std::uint64_t fg = spread(colour);
  for (int k = 0; k < n; ++k) {
    const int cx = x + k * kCharW;
    if (cx + kCharW <= all.x0 || cx >= all.x1) continue;
    const auto ch = static_cast<std::uint8_t>(s[k]);
    // Wholly visible cells go eight pixels at a time, the clipped ones pixel by pixel.
    if (fast && cx >= all.x0 && cx + kCharW <= all.x1) {
      if (keep()) whole_glyph(cx, y, glyph_rows(font, ch), h, fg, mode);
    } else
      glyph(cx, y, ch, font, colour, mode);
  }
}

// [SECTION] Saving and restoring areas

std::vector<std::uint8_t> save_area(const GRECT &r) {
  std::vector<std::uint8_t> out;
  if (r.g_w <= 0 || r.g_h <= 0 || !keep()) return out;
  out.assign(static_cast<std::size_t>(r.g_w) * r.g_h, WHITE);
  for (int y = 0; y < r.g_h; ++y) {
    int sy = r.g_y + y;
    if (sy < 0 || sy >= kScreenH) continue;
    for (int x = 0; x < r.g_w; ++x) {
      int sx = r.g_x + x;
      if (sx >= 0 && sx < kScreenW) out[static_cast<std::size_t>(y) * r.g_w + x] = row(sy)[sx];
    }
  }
  return out;
}

void restore_area(const GRECT &r, const std::vector<std::uint8_t> &saved) {
  if (r.g_w <= 0 || r.g_h <= 0) return;
  if (keep() && saved.size() != static_cast<std::size_t>(r.g_w) * r.g_h) return;
  int x0 = std::max<int>(r.g_x, 0), y0 = std::max<int>(r.g_y, 0);
  int x1 = std::min<int>(r.g_x + r.g_w, kScreenW), y1 = std::min<int>(r.g_y + r.g_h, kScreenH);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; keep() && y < y1; ++y)
    std::memcpy(row(y) + x0, &saved[static_cast<std::size_t>(y - r.g_y) * r.g_w + (x0 - r.g_x)],
                static_cast<std::size_t>(x1 - x0));
  mark_dirty(Span{x0, y0, x1, y1});
}

} // namespace vdi
