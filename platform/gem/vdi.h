// The VDI calls of our GEM stand-in, and the raster operations that the AES draws with.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gem/gem_types.h"

using WORD = std::int16_t;

// [SECTION] VDI calls used by the accessory
void v_opnvwk(WORD *work_in, WORD *handle, WORD *work_out);
void vr_trnfm(WORD handle, MFDB *src, MFDB *dst);
void v_sound(WORD handle, WORD frequency, WORD duration);

namespace vdi {

inline constexpr int kScreenW = 640;
inline constexpr int kScreenH = 480;
inline constexpr int kCharW = 8;
inline constexpr int kCharH = 16; // system font; the small font is 8 x 8

// Writing modes.
enum Mode { MD_REPLACE = 1, MD_TRANS = 2, MD_XOR = 3 };

// The screen: one VDI colour index per pixel; 4 planes (16 colours) or 1 plane (2).
struct Screen {
  int planes = 4;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenW * kScreenH, 0);
  GRECT dirty{}; // union of what changed since the front end last presented
};
Screen &screen();
void reset_screen(int planes); // a new, white screen
// Whether raster operations write pixels (the default). Without, every operation still
// clips and marks the area it would change, and the screen stays white: for runs that
// exercise the drawing code but never look at the picture. Kept through reset_screen.
void keep_pixels(bool kept);
std::uint32_t palette_rgb(int colour); // 0xRRGGBB of a VDI colour index

// Clipping: every raster operation below draws only inside the clip rectangle.
void set_clip(const GRECT &clip);
void clear_clip(); // the whole screen
GRECT clip();

// Filled rectangle with GEM's object fill patterns 0..7 (0 hollow = white, 7 solid).
void fill_rect(const GRECT &r, int colour, int pattern, Mode mode = MD_REPLACE);
// Solid XOR of a rectangle (selection, cursor, rubber bands).
void xor_rect(const GRECT &r);
// A border of t pixels: t > 0 inside the rectangle, t < 0 outside it.
void border(const GRECT &r, int thickness, int colour);
void hline(int x1, int x2, int y, int colour, Mode mode = MD_REPLACE);
// Dotted outline drawn in XOR (graf_movebox, dragging): drawing it twice removes it.
void xor_outline(const GRECT &r);

// Text in the system font (IBM, 8 x 16) or the small font (SMALL, 8 x 8), 8-bit
// bytes shown through code page 865. Replace mode paints the cells white behind.
void text(int x, int y, const char *s, int font, int colour, Mode mode);
void glyph(int x, int y, std::uint8_t ch, int font, int colour, Mode mode);
int font_height(int font);

// A 1-plane device-form bitmap (bytes, leftmost pixel in the MSB), 1-bits in colour.
void bitmap(int x, int y, const std::uint8_t *data, int w_px, int h, int bytes_per_line, int colour,
            Mode mode = MD_TRANS);

// Save and restore a screen area (alerts and menus put back what was beneath).
std::vector<std::uint8_t> save_area(const GRECT &r);
void restore_area(const GRECT &r, const std::vector<std::uint8_t> &saved);

} // namespace vdi
