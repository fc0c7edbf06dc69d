// Screenshots of the X screen as RGB pictures, and comparing them with what the program
// draws, for the tests of the real window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes; // 3 per pixel
};

// Any PNG (a palette one too) as RGB; false when it cannot be read.
bool read_rgb(const std::string &path, Rgb &out);

// Pixels of `expected` that differ from the screenshot at (x, y); all of them when it does
// not fit there.
long differing_pixels(const Rgb &expected, const Rgb &shot, int x, int y);

// The area (x, y, w, h) of a screenshot as a picture of its own (empty when it does not fit).
Rgb crop(const Rgb &shot, int x, int y, int w, int h);

// Whether `part` appears anywhere inside the area (x, y, w, h) of `shot`.
bool shows(const Rgb &shot, const Rgb &part, int x, int y, int w, int h);

} // namespace hosttest
