// The VDI's two bitmap fonts: the system font (8 x 16, te_font 3) and the small font
// (8 x 8, te_font 5). Both are 8 pixels wide, one byte per line, bit 7 leftmost.
#pragma once

#include <cstdint>

namespace vdi {

namespace fontdata {
// Generated at build time from the console fonts, indexed by the accessory's bytes.
extern const std::uint8_t kSystemFont[256][16];
extern const std::uint8_t kSmallFont[256][8];
} // namespace fontdata

// Glyphs 0x01-0x0F are our own: window gadgets, check mark and the calendar's symbols.
enum OwnGlyph : std::uint8_t {
  GLYPH_UP = 0x01,
  GLYPH_DOWN = 0x02,
  GLYPH_RIGHT = 0x03,
  GLYPH_LEFT = 0x04,
  GLYPH_CLOSER = 0x05,
  GLYPH_SIZER = 0x06,
  GLYPH_FULLER = 0x07,
  GLYPH_CHECK = 0x08,
  GLYPH_CLOCK = 0x09,
  GLYPH_BELL = 0x0A,
  GLYPH_NOTE = 0x0B,
  GLYPH_NOTE_OFF = 0x0E,
};

// The lines of a glyph: 16 of them for the system font, 8 for the small font.
const std::uint8_t *glyph_rows(int font, std::uint8_t ch);

} // namespace vdi
