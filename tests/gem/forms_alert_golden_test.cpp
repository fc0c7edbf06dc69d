// Alert boxes as the user sees them, compared pixel for pixel with the pictures in
// tests/golden/alerts/. MIRVO_UPDATE_GOLDEN=1 writes the pictures anew; a mismatch leaves
// NAME-ACTUAL.png beside the picture for review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/charset.h"
#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/vdi.h"
#include "platform/host/formats/png.h"

namespace {

using namespace gem::forms;

std::filesystem::path golden_dir() {
  return std::filesystem::path(MIRVO_SOURCE_DIR) / "tests" / "golden" / "alerts";
}

// Draws the alert on a fresh screen as form_alert places and draws it, and gives the
// picture of the area form_alert saves and restores.
IndexedImage render_alert(const char *text, int default_button) {
  // Each picture starts from a reset screen, so nothing drawn by an earlier case can show up in
  // the rectangle cut out below.
  vdi::reset_screen(4);
  AlertTree alert;
  build_alert(alert, parse_alert(text), default_button);
  OBJECT *tree = alert.objects.data();
  WORD x = 0, y = 0, w = 0, h = 0;
  // form_center fills in x, y, w and h, which then serve both as the clip for objc_draw and as the
  // area copied out, so the picture's size follows the alert's own size.
  form_center(tree, &x, &y, &w, &h);
  objc_draw(tree, ROOT, MAX_DEPTH, x, y, w, h);
  return screen_image(vdi::screen(), GRECT{x, y, w, h});
}

// Returns void because ASSERT_TRUE and FAIL leave the function with a plain return. With the
// update variable at "1", or with no picture on disk, the actual image is written and nothing is
// compared; otherwise the stored picture is read back and matched.
void expect_golden(const std::string &name, const IndexedImage &actual) {
  const auto path = golden_dir() / (name + ".png");
  const auto actual_path = golden_dir() / (name + "-ACTUAL.png");
  const char *update = std::getenv("MIRVO_UPDATE_GOLDEN");
  if ((update && std::string(update) == "1") || !std::filesystem::exists(path)) {
    std::filesystem::create_directories(golden_dir());
    std::string error;
    ASSERT_TRUE(write_png(path.string(), actual, &error)) << error;
    if (!update) FAIL() << "no picture " << path << " yet: written, look at it and commit it";
    return;
  }
  IndexedImage expected;
  std::string error;
  ASSERT_TRUE(read_png(path.string(), expected, &error)) << error;
  // Width and height are compared as well as the pixels, since images of 40 by 20 and 20 by 40
  // both hold 800 pixels.
  const bool same = expected.width == actual.width && expected.height == actual.height &&
                    expected.pixels == actual.pixels;
  if (!same) {
    write_png(actual_path.string(), actual);
    FAIL() << name << " differs from " << path << "; see " << actual_path;
  }
  // Reached only on a match, so it clears the picture left by an earlier failing run; remove does
  // not throw when there is no such file.
  std::filesystem::remove(actual_path);
}

struct GoldenCase {
  // Serves as both the file stem and the test name suffix, so it must be unique and keep to
  // letters, digits and underscores.
  const char *name;
  const char *text;
  // Counts buttons from 1, so 2 makes "Fortryd" the default in "[ OK | Fortryd]"; 0 means no
  // default.
  int default_button;
};

class AlertPictures : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(AlertPictures, MatchTheGoldenPicture) {
  const GoldenCase &c = GetParam();
  expect_golden(c.name, render_alert(c.text, c.default_button));
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, AlertPictures,
    ::testing::Values(
        GoldenCase{"one_line_no_icon", "[0][Hej med dig][ OK ]", 1},
        GoldenCase{"exclamation_two_lines", "[1][Et navn skal indeholde |mindst eet bogstav !][OK]",
                   1},
        GoldenCase{"stop_three_lines_two_buttons",
                   "[3][ A D V A R S E L !!! |Redozevu STANDARD |vil blive slettet][ OK | Fortryd]",
                   2},
        GoldenCase{"question_four_lines_three_buttons",
                   "[2][Fire linjer|med tekst|og tre|knapper][Ja|Nej|Fortryd]", 1},
        GoldenCase{"five_lines_no_default", "[3][En|To|Tre|Fire|Fem][ OK ]", 0},
        GoldenCase{"widest", "[1][1234567890123456789012345678901234567890][12345678901234567890]",
                   1},
        GoldenCase{"malformed", "[2][Ingen knapper|og ingen slut", 1}),
    [](const ::testing::TestParamInfo<GoldenCase> &p) { return std::string(p.param.name); });

TEST(AlertPictures, DefaultButtonIsDrawnThicker) {
  // The same alert with and without a default differs only around the first button.
  IndexedImage plain = render_alert("[0][Hej][ OK ]", 0);
  IndexedImage thick = render_alert("[0][Hej][ OK ]", 1);
  // Equal sizes are required first, because the black counts can only be compared over the same
  // area.
  ASSERT_EQ(plain.pixels.size(), thick.pixels.size());
  int black_plain = 0, black_thick = 0;
  for (auto p : plain.pixels)
    black_plain += p == BLACK;
  for (auto p : thick.pixels)
    black_thick += p == BLACK;
  EXPECT_GT(black_thick, black_plain);
}

} // namespace
