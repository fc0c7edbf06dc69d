// The nine resource trees drawn on 4 and 1 planes, compared pixel for pixel with the
// pictures under tests/golden/trees. MIRVO_UPDATE_GOLDEN=1 writes them anew for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accessory/trees.h"
#include "platform/host/formats/png.h"
#include "platform/host/launch/render_trees.h"
#include "resource/resource.h"

namespace {

namespace fs = std::filesystem;

fs::path golden_dir() {
  return fs::path(MIRVO_SOURCE_DIR) / "tests" / "golden" / "trees";
}

// Only the exact value 1 switches to writing; unset, empty or any other text leaves the test
// comparing.
bool updating() {
  const char *v = std::getenv("MIRVO_UPDATE_GOLDEN");
  return v && std::string(v) == "1";
}

// Where two pictures first differ, for the failure message.
std::string first_difference(const IndexedImage &want, const IndexedImage &got) {
  if (want.width != got.width || want.height != got.height)
    return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " instead of " +
           std::to_string(want.width) + "x" + std::to_string(want.height);
  // The sizes are equal from here on, so one index serves both pictures. Rows follow each other in
  // the pixels: in a picture 640 wide, k = 1285 is x 5, y 2.
  int count = 0, first = -1;
  for (std::size_t k = 0; k < want.pixels.size(); ++k)
    if (want.pixels[k] != got.pixels[k]) {
      if (first < 0) first = static_cast<int>(k);
      ++count;
    }
  return std::to_string(count) + " pixels differ, the first at " +
         std::to_string(first % want.width) + "," + std::to_string(first / want.width);
}

class TreePictures : public ::testing::TestWithParam<int> {};

// Renders every tree into a scratch folder, reads each picture back from its PNG and holds it
// against its reference, so the PNG writer and reader are exercised along with the drawing.
TEST_P(TreePictures, MatchTheGoldenPictures) {
  const int planes = GetParam();
  const fs::path out = fs::path(::testing::TempDir()) / ("mirvo-trees-" + std::to_string(planes));
  // Pictures of an earlier run must go first, or a tree that was not written this time would be
  // read back from its old file.
  fs::remove_all(out);
  ASSERT_EQ(render_trees(accessory_trees(), out.string(), planes), 0);
  for (int role = 0; role < TREE_COUNT; ++role) {
    const std::string name = std::string(tree_role_name(role)) + "-" + std::to_string(planes);
    SCOPED_TRACE(name);
    IndexedImage got;
    std::string error;
    // render_trees names a picture by its role alone; the plane count is added only in the golden
    // folder, where both sets lie side by side.
    ASSERT_TRUE(
        read_png((out / (std::string(tree_role_name(role)) + ".png")).string(), got, &error))
        << error;
    // Four planes give 2^4 = 16 colours, one plane gives 2.
    EXPECT_EQ(got.colours, planes == 4 ? 16 : 2);
    const fs::path reference = golden_dir() / (name + ".png");
    const fs::path actual = golden_dir() / (name + "-ACTUAL.png");
    if (updating() || !fs::exists(reference)) {
      fs::create_directories(golden_dir());
      ASSERT_TRUE(write_png(reference.string(), got, &error)) << error;
      // A missing reference is written but still fails the run, so a new picture cannot pass
      // unseen. Only a requested update passes without comparing.
      if (!updating())
        ADD_FAILURE() << "no reference " << reference << " yet: written; look at it and commit it";
      continue;
    }
    IndexedImage want;
    ASSERT_TRUE(read_png(reference.string(), want, &error)) << error;
    // Size and pixel indices decide; the palette is not compared.
    if (want.width != got.width || want.height != got.height || want.pixels != got.pixels) {
      write_png(actual.string(), got);
      ADD_FAILURE() << name << ": " << first_difference(want, got) << "; see " << actual;
    } else {
      // A picture left by an earlier mismatch is stale once the trees match. Removing a file that
      // is not there is no error.
      fs::remove(actual);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Planes, TreePictures, ::testing::Values(4, 1),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::to_string(i.param) + "_planes";
                         });

// Drawing the same trees twice gives the same pictures: nothing depends on what was drawn
// before or on the order of the trees.
TEST(TreePictures, AreDeterministic) {
  for (int role : {TREE_DAY_PAGE_DIALOG, TREE_CARD_MENU_BAR}) {
    GRECT a = draw_tree_picture(accessory_trees(), role, 4);
    IndexedImage first = screen_image(vdi::screen(), a);
    // Another tree on another number of planes comes between the two drawings, so state left over
    // from it would show in the second picture.
    draw_tree_picture(accessory_trees(), TREE_CALENDAR_WINDOW_FORM, 1);
    GRECT b = draw_tree_picture(accessory_trees(), role, 4);
    IndexedImage second = screen_image(vdi::screen(), b);
    EXPECT_EQ(first.pixels, second.pixels) << tree_role_name(role);
  }
}

TEST(TreePictures, RenderReportsAFolderItCannotMake) {
  // A plain file stands where the parent folder should be, so "sub" cannot be created beneath it.
  const fs::path file = fs::path(::testing::TempDir()) / "mirvo-not-a-folder";
  {
    std::FILE *f = std::fopen(file.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_trees(accessory_trees(), (file / "sub").string(), 4), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot make the folder"), std::string::npos) << err;
  // This folder exists, as the file was just created in it, so the 1 answers the plane count of 3.
  EXPECT_EQ(render_trees(accessory_trees(), fs::path(::testing::TempDir()).string(), 3), 1);
  fs::remove(file);
}

} // namespace
