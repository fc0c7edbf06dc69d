// mirvo_web_icon: an icon of the web app from the program's icon. The icon is pixel art, so
// it is scaled by the largest whole number that fits, each of its pixels a square block,
// and centred on a square of the size asked for.
//
//   mirvo_web_icon IN.png OUT.png SIZE                    the rest of the square clear
//   mirvo_web_icon IN.png OUT.png SIZE --maskable RRGGBB  a maskable icon: the picture
//       inside the middle circle of 80 % of the size, which every mask keeps, on a square
//       filled with the colour RRGGBB
//
// Exit status: 0 written, 1 the picture could not be read or written, 2 a wrong command line.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMinSize_px = 16, kMaxSize_px = 4096;

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels; // width * height * 4 bytes, row by row
};

bool read_rgba(const char *path, Rgba &out, std::string &error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    error = image.message;
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxSize_px ||
      image.height > kMaxSize_px) {
    png_image_free(&image);
    error = "the picture is not between 1 and " + std::to_string(kMaxSize_px) + " pixels a side";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    error = image.message;
    return false;
  }
  return true;
}

bool write_rgba(const char *path, const Rgba &picture, std::string &error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, nullptr)) {
    error = image.message;
    std::remove(path); // no half-written icon is left for the site
    return false;
  }
  return true;
}

// The largest whole scale at which the picture fits the square, or inside the circle of
// diameter 4/5 of the size around its middle (for a maskable icon).
int fitting_scale(const Rgba &picture, int size_px, bool maskable) {
  int scale = size_px / std::max(picture.width, picture.height);
  if (maskable) {
    // The corners of the scaled picture within the circle: 25 k^2 (w^2 + h^2) <= 16 size^2.
    const long long diagonal2 =
        1LL * picture.width * picture.width + 1LL * picture.height * picture.height;
    while (scale > 0 && 25LL * scale * scale * diagonal2 > 16LL * size_px * size_px)
      --scale;
  }
  return scale;
}

Rgba make_icon(const Rgba &picture, int size_px, int scale, const std::uint8_t *fill) {
  Rgba icon;
  icon.width = icon.height = size_px;
  icon.pixels.assign(static_cast<std::size_t>(size_px) * size_px * 4, 0);
  if (fill)
    for (std::size_t i = 0; i < icon.pixels.size(); i += 4) {
      std::memcpy(&icon.pixels[i], fill, 3);
      icon.pixels[i + 3] = 255;
    }
  const int left = (size_px - picture.width * scale) / 2;
  const int top = (size_px - picture.height * scale) / 2;
  for (int y = 0; y < picture.height * scale; ++y)
    for (int x = 0; x < picture.width * scale; ++x) {
      const std::uint8_t *from =
          &picture.pixels[(static_cast<std::size_t>(y / scale) * picture.width + x / scale) * 4];
      std::uint8_t *to = &icon.pixels[(static_cast<std::size_t>(top + y) * size_px + left + x) * 4];
      // The picture over what is there: the fill, or nothing.
      const int a = from[3], under = to[3];
      const int alpha = a + under * (255 - a) / 255;
      for (int c = 0; c < 3; ++c)
        to[c] = static_cast<std::uint8_t>(
            alpha ? (from[c] * a + to[c] * under * (255 - a) / 255) / alpha : 0);
      to[3] = static_cast<std::uint8_t>(alpha);
    }
  return icon;
}

bool parse_colour(std::string_view text, std::uint8_t rgb[3]) {
  if (text.size() != 6) return false;
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    const char *begin = text.data() + 2 * i;
    auto [end, ec] = std::from_chars(begin, begin + 2, value, 16);
    if (ec != std::errc() || end != begin + 2) return false;
    rgb[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: mirvo_web_icon IN.png OUT.png SIZE [--maskable RRGGBB]\n"
               "  SIZE: %d to %d pixels\n",
               kMinSize_px, kMaxSize_px);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 6) return usage();
  int size_px = 0;
  const std::string_view size_text = argv[3];
  auto [end, ec] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size_px);
  if (ec != std::errc() || end != size_text.data() + size_text.size() || size_px < kMinSize_px ||
      size_px > kMaxSize_px)
    return usage();
  std::uint8_t fill[3] = {0, 0, 0};
  const bool maskable = argc == 6;
  if (maskable && (std::string_view(argv[4]) != "--maskable" || !parse_colour(argv[5], fill)))
    return usage();

  Rgba picture;
  std::string error;
  if (!read_rgba(argv[1], picture, error)) {
    std::fprintf(stderr, "mirvo_web_icon: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const int scale = fitting_scale(picture, size_px, maskable);
  if (scale < 1) {
    std::fprintf(stderr, "mirvo_web_icon: %s: %d x %d pixels do not fit a %s icon of %d pixels\n",
                 argv[1], picture.width, picture.height, maskable ? "maskable" : "square", size_px);
    return 1;
  }
  if (!write_rgba(argv[2], make_icon(picture, size_px, scale, maskable ? fill : nullptr), error)) {
    std::fprintf(stderr, "mirvo_web_icon: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
