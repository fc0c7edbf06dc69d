/*
 * Reads PNG files into tightly packed RGB pictures and compares them by exact bytes, with no
 * tolerance for near colours. The byte of a pixel is found as (row * width + column) * 3, so
 * width, height and bytes must agree in each picture passed in. Places outside the screenshot are
 * answered without reading any pixel.
 */
#include "tests/host/screenshots.h"

#include <png.h>

#include <algorithm>

namespace hosttest {

bool read_rgb(const std::string &path, Rgb &out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Setting the format between the two libpng steps makes the second one convert to RGB.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.bytes.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) != 0;
}

long differing_pixels(const Rgb &expected, const Rgb &shot, int x, int y) {
  // Returns the full count, so a misplaced picture cannot pass as a match.
  if (x < 0 || y < 0 || x + expected.width > shot.width || y + expected.height > shot.height)
    return static_cast<long>(expected.width) * expected.height;
  long differ = 0;
  for (int row = 0; row < expected.height; ++row) {
    const auto *e = &expected.bytes[static_cast<std::size_t>(row * expected.width * 3)];
    const auto *s = &shot.bytes[static_cast<std::size_t>(((y + row) * shot.width + x) * 3)];
    for (int col = 0; col < expected.width * 3; col += 3)
      if (e[col] != s[col] || e[col + 1] != s[col + 1] || e[col + 2] != s[col + 2]) ++differ;
  }
  return differ;
}

Rgb crop(const Rgb &shot, int x, int y, int w, int h) {
  Rgb out;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > shot.width || y + h > shot.height) return out;
  out.width = w;
  out.height = h;
  for (int row = 0; row < h; ++row) {
    const auto *s = &shot.bytes[static_cast<std::size_t>(((y + row) * shot.width + x) * 3)];
    out.bytes.insert(out.bytes.end(), s, s + w * 3);
  }
  return out;
}

bool shows(const Rgb &shot, const Rgb &part, int x, int y, int w, int h) {
  // The area is clipped to the screenshot. An empty part, such as a crop that did not fit, counts
  // as found at the first place tried.
  for (int py = std::max(y, 0); py + part.height <= std::min(y + h, shot.height); ++py)
    for (int px = std::max(x, 0); px + part.width <= std::min(x + w, shot.width); ++px) {
      bool same = true;
      for (int row = 0; same && row < part.height; ++row) {
        const auto *a = &part.bytes[static_cast<std::size_t>(row * part.width * 3)];
        const auto *b = &shot.bytes[static_cast<std::size_t>(((py + row) * shot.width + px) * 3)];
        same = std::equal(a, a + part.width * 3, b);
      }
      if (same) return true;
    }
  return false;
}

} // namespace hosttest
