// Raster helpers of the VDI beyond the calls of vdi.h, for the AES's object drawing.
#pragma once

#include <cstdint>

#include "platform/gem/gem_types.h"
#include "platform/gem/vdi.h"

namespace vdi {

// The colour index that XOR writing turns c into on a screen of `planes` planes: the
// device pen's bits are inverted, so white and black swap and each colour meets its
// complement (red <-> dark cyan, light grey <-> dark grey, ...). XOR twice restores.
int xor_colour(int c, int planes);

// A line of one pixel width from (x1, y1) to (x2, y2), both ends included.
void line(int x1, int y1, int x2, int y2, int colour, Mode mode = MD_REPLACE);

// A 1-plane device-form bitmap drawn from pixel (src_x, src_y) of the source.
void bitmap_part(int x, int y, const std::uint8_t *data, int src_x, int src_y, int w_px, int h,
                 int bytes_per_line, int colour, Mode mode);

// The 16-bit row of fill pattern `pattern` (0..7) at screen line y (bit 15 leftmost).
std::uint16_t pattern_row(int pattern, int y);

GRECT intersect(const GRECT &a, const GRECT &b); // empty (w = h = 0) when they miss
bool is_empty(const GRECT &r);
GRECT grow(const GRECT &r, int by); // by < 0 shrinks

// The colour index that a drawing in colour c leaves on the current screen.
int device_colour(int c);

} // namespace vdi
