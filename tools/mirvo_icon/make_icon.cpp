// mirvo_make_icon: draws the desktop icon of Mirvo from the logo of the built-in resource,
// as a 64 x 64 palette PNG: a card with a calendar's blue band, the logo across it and
// three ruled lines.
//
//   mirvo_make_icon OUT.png
#include <cstdio>

#include "platform/host/formats/png.h"
#include "resource/resource_tables.h"

namespace {

constexpr int kSize_px = 64;
constexpr int kWhite = 0, kBlack = 1, kBlue = 4, kGrey = 8;

IndexedImage draw_icon() {
  IndexedImage image;
  image.width = image.height = kSize_px;
  image.pixels.assign(static_cast<std::size_t>(kSize_px * kSize_px), kWhite);
  auto set = [&](int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < kSize_px && y < kSize_px)
      image.pixels[static_cast<std::size_t>(y * kSize_px + x)] = static_cast<std::uint8_t>(colour);
  };
  // The card: a black frame with cut corners, a blue band with two binder rings.
  for (int i = 2; i < kSize_px - 2; ++i) {
    set(i, 0, kBlack);
    set(i, kSize_px - 1, kBlack);
    set(0, i, kBlack);
    set(kSize_px - 1, i, kBlack);
  }
  for (int c : {1, kSize_px - 2}) {
    set(1, c, kBlack);
    set(kSize_px - 2, c, kBlack);
  }
  for (int y = 1; y < 14; ++y)
    for (int x = 1; x < kSize_px - 1; ++x)
      if (!((y == 1) && (x == 1 || x == kSize_px - 2))) set(x, y, kBlue);
  for (int ring_x : {16, 44})
    for (int y = 4; y < 10; ++y)
      for (int x = ring_x; x < ring_x + 4; ++x)
        set(x, y, kWhite);
  // The logo: 64 x 16 pixels, one plane in GEM's standard form (the leftmost pixel in the
  // top bit of each word), drawn in blue.
  const auto &logo = rsc::stored_resource().image;
  constexpr int kWordsPerRow = kSize_px / 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < kSize_px; ++x) {
      const std::uint16_t word = logo[static_cast<std::size_t>(y * kWordsPerRow + x / 16)];
      if (word & (0x8000 >> (x % 16))) set(x, 22 + y, kBlue);
    }
  // Ruled lines, as on a card.
  for (int y : {44, 50, 56})
    for (int x = 8; x < kSize_px - 8; ++x)
      set(x, y, kGrey);
  return image;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirvo_make_icon OUT.png\n");
    return 2;
  }
  std::string error;
  if (!write_png(argv[1], draw_icon(), &error)) {
    std::fprintf(stderr, "mirvo_make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
