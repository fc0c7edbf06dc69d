/*
 * Turns mouse pointers drawn as text into pixel pictures. The first call of mouse_form_picture
 * runs picture_of over the whole kArt table and keeps the results in a static array; later calls
 * just search and return a reference into it. The two arrays run in parallel, so an index found in
 * kArt picks the matching picture.
 */
#include "platform/host/devices/mouse_forms.h"

#include "platform/gem/gem_types.h"

namespace host {
namespace {

// Each drawing needs kMouseFormSize rows of at least that many characters, since picture_of reads
// them by index without checking lengths. The hot spot is a column and a row counted from 0 at the
// top left; ARROW's 1, 1 is the black tip of its drawing.
struct Art {
  int form, hot_x, hot_y;
  // '#' black, 'o' white, ' ' clear; black pixels get a white edge where clear.
  const char *rows[kMouseFormSize];
};

// ARROW has to stay first, because the fallback for unknown forms returns the first picture. The
// order of the others does not matter, as they are found by their form number.
constexpr Art kArt[] = {
    {ARROW,
     1,
     1,
     {"                ", " #              ", " ##             ", " ###            ",
      " ####           ", " #####          ", " ######         ", " #######        ",
      " ########       ", " #########      ", " ######         ", " ### ##         ",
      " ##   ##        ", " #    ##        ", "       ##       ", "                "}},
    {TEXT_CRSR,
     7,
     8,
     {"                ", "   ####  ####   ", "       ##       ", "       ##       ",
      "       ##       ", "       ##       ", "       ##       ", "       ##       ",
      "       ##       ", "       ##       ", "       ##       ", "       ##       ",
      "       ##       ", "       ##       ", "   ####  ####   ", "                "}},
    {BUSY_BEE,
     8,
     8,
     {"      ###  ###  ", "     #ooo##ooo# ", "     #oooo#ooo# ", "      #ooo#oo#  ",
      " # #   ##o##    ", "  #  ########   ", " ### ##oo##oo## ", "####o#oo##oo### ",
      "#####o#oo##oo###", "####o#oo##oo### ", " ### ##oo##oo## ", "      ########  ",
      "       #  #  #  ", "                ", "                ", "                "}},
    {POINT_HAND,
     6,
     1,
     {"                ", "      ##        ", "     #oo#       ", "     #oo#       ",
      "     #oo#       ", "     #oo###     ", "     #oo#oo###  ", "  ## #oo#oo#oo# ",
      " #oo##oo#oo#oo# ", " #oo#ooooooooo# ", "  #oooooooooo#  ", "  #oooooooooo#  ",
      "   #oooooooo#   ", "    #ooooooo#   ", "    #########   ", "                "}},
    {FLAT_HAND,
     7,
     7,
     {"                ", "    ## ## ##    ", "   #oo#oo#oo#   ", "   #oo#oo#oo# # ",
      "   #oo#oo#oo##o#", "   #oo#oo#oo#oo#", " ##oooooooooooo#", "#oo#ooooooooooo#",
      "#ooooooooooooo# ", " #oooooooooooo# ", "  #ooooooooooo# ", "   #oooooooooo# ",
      "    #ooooooooo# ", "     #########  ", "                ", "                "}},
    {THIN_CROSS,
     7,
     7,
     {"       #        ", "       #        ", "       #        ", "       #        ",
      "       #        ", "       #        ", "       #        ", "############### ",
      "       #        ", "       #        ", "       #        ", "       #        ",
      "       #        ", "       #        ", "       #        ", "                "}},
    {THICK_CROSS,
     7,
     7,
     {"      ###       ", "      ###       ", "      ###       ", "      ###       ",
      "      ###       ", "      ###       ", "############### ", "############### ",
      "############### ", "      ###       ", "      ###       ", "      ###       ",
      "      ###       ", "      ###       ", "      ###       ", "                "}},
    {OUTLN_CROSS,
     7,
     7,
     {"     #####      ", "     #ooo#      ", "     #ooo#      ", "     #ooo#      ",
      "     #ooo#      ", "######ooo###### ", "#ooooooooooooo# ", "#ooooooooooooo# ",
      "#ooooooooooooo# ", "######ooo###### ", "     #ooo#      ", "     #ooo#      ",
      "     #ooo#      ", "     #ooo#      ", "     #####      ", "                "}},
};

// Works in two passes: the first translates characters to pixels, the second adds the edge to a
// copy while reading the untouched translation.
MouseForm picture_of(const Art &art) {
  MouseForm f;
  f.hot_x = art.hot_x;
  f.hot_y = art.hot_y;
  for (int y = 0; y < kMouseFormSize; ++y)
    for (int x = 0; x < kMouseFormSize; ++x) {
      const char c = art.rows[y][x];
      // Any character other than '#' and 'o' becomes clear, not just a blank.
      f.pixels[y][x] = c == '#'   ? MousePixel::Black
                       : c == 'o' ? MousePixel::White
                                  : MousePixel::Clear;
    }
  // The white edge around black shapes.
  MouseForm edged = f;
  for (int y = 0; y < kMouseFormSize; ++y)
    for (int x = 0; x < kMouseFormSize; ++x) {
      // Drawn pixels keep their colour; the edge can only fill clear ones.
      if (f.pixels[y][x] != MousePixel::Clear) continue;
      // Looks at all eight neighbours, diagonals included, so ARROW's tip at 1, 1 also whitens the
      // corner 0, 0. The pixel itself is visited too, which changes nothing because it is clear.
      // Since only black neighbours count, the edge is one pixel wide and does not spread from
      // white areas.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // The bounds come first so that no pixel outside the picture is read. A shape touching
          // the border gets no edge on that side: THIN_CROSS starts in column 0 and has none to
          // its left, but gets one in the blank column 15.
          if (nx >= 0 && ny >= 0 && nx < kMouseFormSize && ny < kMouseFormSize &&
              f.pixels[ny][nx] == MousePixel::Black)
            edged.pixels[y][x] = MousePixel::White;
        }
    }
  return edged;
}

} // namespace

// The reference points into static storage and stays valid after the call, so callers need not
// copy the picture.
const MouseForm &mouse_form_picture(int form) {
  static const auto kPictures = [] {
    // The size follows kArt, so a new drawing needs no change here.
    std::array<MouseForm, sizeof kArt / sizeof kArt[0]> p{};
    for (std::size_t i = 0; i < p.size(); ++i)
      p[i] = picture_of(kArt[i]);
    return p;
  }();
  for (std::size_t i = 0; i < kPictures.size(); ++i)
    if (kArt[i].form == form) return kPictures[i];
  return kPictures[0];
}

} // namespace host
