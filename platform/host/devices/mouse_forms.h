// The GEM mouse forms as 16 x 16 pictures of our own: ARROW, TEXT_CRSR, BUSY_BEE,
// POINT_HAND, FLAT_HAND, THIN_CROSS, THICK_CROSS, OUTLN_CROSS.
#pragma once

#include <array>
#include <cstdint>

namespace host {

inline constexpr int kMouseFormSize = 16;

// One pixel of a mouse form.
enum class MousePixel : std::uint8_t { Clear, Black, White };

struct MouseForm {
  int hot_x = 0, hot_y = 0;
  std::array<std::array<MousePixel, kMouseFormSize>, kMouseFormSize> pixels{};
};

// The picture of a graf_mouse form (ARROW for USER_DEF and unknown numbers). Black shapes
// get a white edge, so the pointer shows on black as on white.
const MouseForm &mouse_form_picture(int form);

} // namespace host
