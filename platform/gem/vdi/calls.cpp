// The VDI calls of the accessory: the virtual workstation, the bit-image transform and
// the sound call.
#include <cstring>

#include "platform/core/sound.h"
#include "platform/gem/vdi.h"

namespace {

// Handles of virtual workstations count up from 2 (GEM's physical screen is 1).
WORD g_next_virtual_handle = 2;

} // namespace

void v_opnvwk(WORD *work_in, WORD *handle, WORD *work_out) {
  (void)work_in; // defaults throughout, raster coordinates: nothing to choose
  if (handle) *handle = g_next_virtual_handle++;
  if (!work_out) return;
  const bool colour = vdi::screen().planes >= 4;
  WORD out[57] = {};
  out[0] = vdi::kScreenW - 1; // largest x
  out[1] = vdi::kScreenH - 1; // largest y
  out[2] = 0;                 // exact scaling
  out[3] = 372;               // pixel width and height in microns: square VGA pixels
  out[4] = 372;
  out[5] = 1;                // character heights
  out[6] = 7;                // line types
  out[7] = 1;                // line widths
  out[8] = 6;                // marker types
  out[9] = 1;                // marker sizes
  out[10] = 1;               // faces
  out[11] = 24;              // patterns
  out[12] = 12;              // hatch styles
  out[13] = colour ? 16 : 2; // colours at once
  out[14] = 10;              // generalized drawing primitives
  for (int k = 0; k < 10; ++k)
    out[15 + k] = static_cast<WORD>(k + 1);
  out[35] = colour ? 1 : 0;  // colour capability
  out[36] = 0;               // no text rotation
  out[37] = 1;               // fill areas
  out[38] = 0;               // no cell arrays
  out[39] = colour ? 64 : 2; // palette size (EGA)
  out[40] = 2;               // locator devices
  out[41] = 1;               // valuator devices
  out[42] = 1;               // choice devices
  out[43] = 1;               // string devices
  out[44] = 2;               // input and output
  out[45] = vdi::kCharW;     // smallest character width and height (the small font)
  out[46] = 8;
  out[47] = vdi::kCharW; // largest (the system font)
  out[48] = vdi::kCharH;
  out[49] = 1; // line widths 1..1
  out[51] = 1;
  out[53] = 15; // marker sizes
  out[54] = 11;
  out[55] = 120;
  out[56] = 88;
  std::memcpy(work_out, out, sizeof out);
}

// Standard form keeps each line as 16-bit words with the leftmost pixel in bit 15; the
// PC display's device form is byte-oriented with the leftmost pixel in the first byte's
// MSB. On this little-endian machine the two differ by the byte order of every word, in
// either direction, so the transform swaps bytes and flips fd_stand.
void vr_trnfm(WORD handle, MFDB *src, MFDB *dst) {
  (void)handle;
  if (!src || !dst || !src->fd_addr || !dst->fd_addr) return;
  const int planes = src->fd_nplanes > 0 ? src->fd_nplanes : 1;
  const long words = static_cast<long>(src->fd_wdwidth) * src->fd_h * planes;
  if (words <= 0) return;
  const auto *in = static_cast<const std::uint8_t *>(src->fd_addr);
  auto *out = static_cast<std::uint8_t *>(dst->fd_addr);
  for (long k = 0; k < words; ++k) {
    std::uint8_t lo = in[2 * k], hi = in[2 * k + 1];
    out[2 * k] = hi;
    out[2 * k + 1] = lo;
  }
  const WORD stand = src->fd_stand ? 0 : 1;
  if (dst != src) {
    dst->fd_w = src->fd_w;
    dst->fd_h = src->fd_h;
    dst->fd_wdwidth = src->fd_wdwidth;
    dst->fd_nplanes = src->fd_nplanes;
  }
  dst->fd_stand = stand;
}

// A new tone replaces the one sounding; one of no frequency or no length turns the speaker
// off.
void v_sound(WORD handle, WORD frequency, WORD duration) {
  (void)handle;
  if (frequency <= 0 || (duration & 0xFF) == 0)
    sound::silence();
  else
    sound::note(frequency, duration);
}
