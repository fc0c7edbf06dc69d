// The mouse forms: each its own picture, visible on black as on white, its hot spot on it.
#include "platform/host/devices/mouse_forms.h"

#include <gtest/gtest.h>

#include "platform/gem/gem_types.h"

namespace host {
namespace {

// USER_DEF is left out because it has no picture of its own: it gives the arrow's, and comparing
// it with ARROW here would fail.
constexpr int kForms[] = {ARROW,     TEXT_CRSR,  BUSY_BEE,    POINT_HAND,
                          FLAT_HAND, THIN_CROSS, THICK_CROSS, OUTLN_CROSS};

TEST(MouseForms, EachFormIsItsOwnPictureAndUnknownFormsAreTheArrow) {
  for (int a : kForms) {
    for (int b : kForms) {
      if (a != b) {
        EXPECT_NE(mouse_form_picture(a).pixels, mouse_form_picture(b).pixels) << a << " " << b;
      }
    }
  }
  // The addresses are compared, so the fallback must be the arrow's own picture and not an equal
  // copy of it.
  EXPECT_EQ(&mouse_form_picture(USER_DEF), &mouse_form_picture(ARROW));
  EXPECT_EQ(&mouse_form_picture(-3), &mouse_form_picture(ARROW));
}

TEST(MouseForms, BlackNeverTouchesTheBackgroundAndTheHotSpotIsOnThePicture) {
  for (int form : kForms) {
    const MouseForm &f = mouse_form_picture(form);
    for (int y = 0; y < kMouseFormSize; ++y)
      for (int x = 0; x < kMouseFormSize; ++x) {
        // A black pixel needs no clear pixel among its eight neighbours, so a white rim keeps it
        // visible on black. Neighbours beyond the picture's edge are skipped.
        if (f.pixels[y][x] != MousePixel::Black) continue;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= kMouseFormSize || ny >= kMouseFormSize) continue;
            EXPECT_NE(f.pixels[ny][nx], MousePixel::Clear)
                << "form " << form << " at " << nx << "," << ny;
          }
      }
    // These stop the test when they fail, because the hot spot is used as an index just below.
    ASSERT_GE(f.hot_x, 0);
    ASSERT_LT(f.hot_x, kMouseFormSize);
    ASSERT_GE(f.hot_y, 0);
    ASSERT_LT(f.hot_y, kMouseFormSize);
    EXPECT_NE(f.pixels[f.hot_y][f.hot_x], MousePixel::Clear) << "form " << form;
  }
}

} // namespace
} // namespace host
