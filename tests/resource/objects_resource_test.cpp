// Hit testing and positions on the accessory's own trees, fixed up for a VGA screen.
#include <gtest/gtest.h>

#include "accessory/trees.h"
#include "platform/gem/aes.h"
#include "platform/gem/objects/objects.h"
#include "platform/host/launch/render_trees.h"
#include "resource/resource.h"

namespace {

struct Centre {
  WORD x, y;
};

Centre centre_of(OBJECT *tree, int object) {
  WORD x = 0, y = 0;
  objc_offset(tree, static_cast<WORD>(object), &x, &y);
  return Centre{static_cast<WORD>(x + tree[object].ob_width / 2),
                static_cast<WORD>(y + tree[object].ob_height / 2)};
}

class ResourceObjects : public ::testing::Test {
protected:
  void SetUp() override {
    draw_tree_picture(accessory_trees(), TREE_CARD_WINDOW_FORM, 4);
  } // fresh fix-up
};

TEST_F(ResourceObjects, HiddenWarningBoxIsNotFoundUntilShown) {
  OBJECT *tree = tree_pointer(TREE_CARD_WINDOW_FORM);
  tree[ROOT].ob_x = 15;
  tree[ROOT].ob_y = 40;
  WORD x = 0, y = 0;
  // "præcis fundet" (4) sits at 2, 2 in the warning box (2) at 56, 1.
  ASSERT_EQ(objc_offset(tree, 4, &x, &y), 1);
  EXPECT_EQ(x, 15 + 56 * 8 + 2 * 8);
  EXPECT_EQ(y, 40 + 1 * 16 + 2 * 16);
  Centre c = centre_of(tree, 4);
  EXPECT_EQ(objc_find(tree, ROOT, 10, c.x, c.y), ROOT);
  tree[2].ob_flags &= static_cast<std::uint16_t>(~HIDETREE);
  EXPECT_EQ(objc_find(tree, ROOT, 10, c.x, c.y), 4);
  EXPECT_EQ(objc_find(tree, ROOT, 1, c.x, c.y), 2);
  // The title field inside its card box, and a text line of the current card.
  c = centre_of(tree, 11);
  EXPECT_EQ(objc_find(tree, ROOT, 10, c.x, c.y), 11);
  c = centre_of(tree, 33);
  EXPECT_EQ(objc_find(tree, ROOT, 10, c.x, c.y), 33);
  EXPECT_EQ(gem::object_parent(tree, 33), 28);
}

TEST_F(ResourceObjects, CalendarDayCellsAndClockFieldsAreFoundInTheirBoxes) {
  draw_tree_picture(accessory_trees(), TREE_CALENDAR_WINDOW_FORM, 4);
  OBJECT *tree = tree_pointer(TREE_CALENDAR_WINDOW_FORM);
  // Cell 11 + 7c + r at x = 1 + 3c, y = r inside the grid box 10 at 3, 2.
  struct Case {
    int c, r;
  } cases[] = {{0, 0}, {2, 0}, {5, 6}, {3, 5}};
  for (const Case &k : cases) {
    int cell = 11 + 7 * k.c + k.r;
    WORD x = 0, y = 0;
    objc_offset(tree, static_cast<WORD>(cell), &x, &y);
    EXPECT_EQ(x, (3 + 1 + 3 * k.c) * 8) << cell;
    EXPECT_EQ(y, (2 + k.r) * 16) << cell;
    Centre c = centre_of(tree, cell);
    EXPECT_EQ(objc_find(tree, ROOT, 10, c.x, c.y), cell);
  }
  Centre hours = centre_of(tree, 63);
  EXPECT_EQ(objc_find(tree, ROOT, 10, hours.x, hours.y), 63);
  EXPECT_EQ(objc_find(tree, ROOT, 1, hours.x, hours.y), 62);
  // Between two cells of the grid: the grid box itself.
  WORD gx = 0, gy = 0;
  objc_offset(tree, 10, &gx, &gy);
  EXPECT_EQ(objc_find(tree, ROOT, 10, static_cast<WORD>(gx + 3), static_cast<WORD>(gy + 8)), 10);
}

} // namespace
