// The four modal dialogs as they stand on the screen, over the window that opened them:
// the whole box with its outline, compared pixel for pixel with tests/golden/dialogs.
// MIRVO_UPDATE_GOLDEN=1 writes the pictures anew; a mismatch leaves NAME-ACTUAL.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/gem/vdi.h"
#include "platform/host/formats/png.h"
#include "resource/resource.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

fs::path golden_dir() {
  return fs::path(MIRVO_SOURCE_DIR) / "tests" / "golden" / "dialogs";
}

void expect_golden(const std::string &name, const IndexedImage &actual) {
  const fs::path path = golden_dir() / (name + ".png");
  const fs::path actual_path = golden_dir() / (name + "-ACTUAL.png");
  const char *update = std::getenv("MIRVO_UPDATE_GOLDEN");
  std::string error;
  if ((update && std::string(update) == "1") || !fs::exists(path)) {
    fs::create_directories(golden_dir());
    ASSERT_TRUE(write_png(path.string(), actual, &error)) << error;
    if (!update) FAIL() << "no picture " << path << " yet: written, look at it and commit it";
    return;
  }
  IndexedImage expected;
  ASSERT_TRUE(read_png(path.string(), expected, &error)) << error;
  if (expected.width != actual.width || expected.height != actual.height ||
      expected.pixels != actual.pixels) {
    write_png(actual_path.string(), actual);
    FAIL() << name << " differs from " << path << "; see " << actual_path;
  }
  fs::remove(actual_path);
}

struct DialogCase {
  const char *name;
  const char *tool; // the Desk entry that opens the window first
  std::function<void(harness::Session &)> open;
};

class DialogOnScreen : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogOnScreen, IsDrawnWholeWhereFormCenterPutsIt) {
  const DialogCase &c = GetParam();
  harness::Session s;
  s.start();
  s.desk(c.tool);
  c.open(s);
  ASSERT_TRUE(s.dialog_up()) << c.name;
  const OBJECT *tree = s.form().tree;
  ASSERT_TRUE(tree[ROOT].ob_state & OUTLINED) << c.name;
  const GRECT root{tree[ROOT].ob_x, tree[ROOT].ob_y, tree[ROOT].ob_width, tree[ROOT].ob_height};

  // Centred as form_center centres, with x on the 16-pixel grid less the outline's room.
  EXPECT_EQ(root.g_y, 19 + (400 - 19 - root.g_h) / 2) << c.name;
  EXPECT_EQ((root.g_x - 8) % 16, 0) << c.name;
  EXPECT_LE(std::abs(root.g_x + root.g_w / 2 - 320), 16) << c.name;

  // The outline: a black line 3 pixels outside the box on all four sides, white inside it.
  const int left = root.g_x - 3, top = root.g_y - 3;
  const int right = root.g_x + root.g_w + 2, bottom = root.g_y + root.g_h + 2;
  for (int x = left; x <= right; x += 7) {
    EXPECT_EQ(s.pixel(x, top), BLACK) << c.name << " top at " << x;
    EXPECT_EQ(s.pixel(x, bottom), BLACK) << c.name << " bottom at " << x;
    if (x > left && x < right) {
      EXPECT_EQ(s.pixel(x, top + 1), WHITE) << c.name << " inside the top at " << x;
    }
  }
  for (int y = top; y <= bottom; y += 5) {
    EXPECT_EQ(s.pixel(left, y), BLACK) << c.name << " left at " << y;
    EXPECT_EQ(s.pixel(right, y), BLACK) << c.name << " right at " << y;
    if (y > top && y < bottom) {
      EXPECT_EQ(s.pixel(left + 1, y), WHITE) << c.name << " inside the left at " << y;
    }
  }

  // The picture: the box with its outline and the 8 pixels around it that form_dial
  // gets back, over the window beneath.
  expect_golden(c.name, screen_image(vdi::screen(), GRECT{static_cast<WORD>(root.g_x - 8),
                                                          static_cast<WORD>(root.g_y - 8),
                                                          static_cast<WORD>(root.g_w + 16),
                                                          static_cast<WORD>(root.g_h + 16)}));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogOnScreen,
    ::testing::Values(DialogCase{"information", "  Redozevu",
                                 [](harness::Session &s) { s.menu("Desk", "Redozevu Info"); }},
                      DialogCase{"card-title", "  Redozevu",
                                 [](harness::Session &s) {
                                   s.menu("Kort", "Nyt");
                                   s.type("Anna");
                                 }},
                      DialogCase{"new-file-name", "  Duzaveze",
                                 [](harness::Session &s) { s.menu("Filer", "Nyt"); }},
                      // 17 May 1990: the first of May is a Tuesday.
                      DialogCase{"day-page", "  Duzaveze",
                                 [](harness::Session &s) {
                                   s.click_object("calendar-window-form", 10 + 1 + 17);
                                 }}),
    [](const ::testing::TestParamInfo<DialogCase> &p) {
      std::string n = p.param.name;
      for (char &ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

} // namespace
