/*
 * Draws GEM object trees on the emulated screen and saves the painted part of it as PNG files. For
 * each picture the screen is reset and the trees are fixed up again, then the tree is drawn either
 * as a menu bar or as a form. Both ways of drawing move objects for the picture and put their
 * coordinates back afterwards. The run stops at the first picture that cannot be written, and
 * those already written stay.
 */
#include "platform/host/launch/render_trees.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/objects/objects.h"
#include "platform/gem/vdi.h"
#include "platform/host/formats/png.h"

namespace {

// The menu bar as menu_bar shows it, then each drop-down below its title; a drop-down
// that would overlap the one before it moves right, one character beyond it.
GRECT draw_menu_bar(OBJECT *tree) {
  const GRECT screen{0, 0, vdi::kScreenW, vdi::kScreenH};
  // A menu tree's root has the bar as its first child and the container of the drop-downs as its
  // last.
  const int bar = tree[ROOT].ob_head;
  const int drops = tree[ROOT].ob_tail;
  objc_draw(tree, static_cast<WORD>(bar), MAX_DEPTH, screen.g_x, screen.g_y, screen.g_w,
            screen.g_h);
  // The line under the bar at gl_hbox - 1.
  vdi::hline(0, vdi::kScreenW - 1, vdi::kCharH + 2, BLACK);

  std::vector<std::pair<int, std::int16_t>> moved; // object, original x
  // Starts far to the left, so that the first drop-down on the screen is not moved.
  int right_edge = -vdi::kScreenW;
  for (int d = tree[drops].ob_head; d >= 0 && d != drops; d = tree[d].ob_next) {
    GRECT extent = gem::object_extent(tree, d);
    // If the last drop-down ended at 200 and a character is 8 wide, one starting at 150 moves by
    // 58 to 208. One that already starts at 208 or beyond stays.
    int shift = std::max(0, right_edge + vdi::kCharW - extent.g_x);
    moved.emplace_back(d, tree[d].ob_x);
    tree[d].ob_x = static_cast<std::int16_t>(tree[d].ob_x + shift);
    right_edge = extent.g_x + shift + extent.g_w;
  }
  objc_draw(tree, static_cast<WORD>(drops), MAX_DEPTH, screen.g_x, screen.g_y, screen.g_w,
            screen.g_h);
  for (auto [object, x] : moved)
    tree[object].ob_x = x;
  return screen;
}

// Works on corners, since widths cannot be merged directly: x 0 with width 10 and x 5 with width
// 15 give x 0 with width 20.
GRECT union_of(const GRECT &a, const GRECT &b) {
  int x0 = std::min(a.g_x, b.g_x), y0 = std::min(a.g_y, b.g_y);
  int x1 = std::max(a.g_x + a.g_w, b.g_x + b.g_w), y1 = std::max(a.g_y + a.g_h, b.g_y + b.g_h);
  return GRECT{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
               static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(y1 - y0)};
}

// Everything that the visible objects from `object` down paint.
GRECT painted_extent(const OBJECT *tree, int object) {
  GRECT area = gem::object_extent(tree, object);
  // The sibling chain leads back to the parent, which ends the loop. A hidden child is skipped
  // with all below it, but the object passed in is measured even if it is hidden itself.
  for (int c = tree[object].ob_head; c >= 0 && c != object; c = tree[c].ob_next)
    if (!(tree[c].ob_flags & HIDETREE)) area = union_of(area, painted_extent(tree, c));
  return area;
}

// A dialog or window form: its root moved so that everything it paints (outside borders,
// outlines, shadows, children reaching over the edge) starts at the screen's corner.
GRECT draw_form(OBJECT *tree) {
  const std::int16_t x = tree[ROOT].ob_x, y = tree[ROOT].ob_y;
  // With the root at 0,0 the extent shows how far painting reaches past it: a left edge at -3 puts
  // the root at 3.
  tree[ROOT].ob_x = 0;
  tree[ROOT].ob_y = 0;
  GRECT extent = painted_extent(tree, ROOT);
  tree[ROOT].ob_x = static_cast<std::int16_t>(-extent.g_x);
  tree[ROOT].ob_y = static_cast<std::int16_t>(-extent.g_y);
  GRECT area{0, 0, extent.g_w, extent.g_h};
  objc_draw(tree, ROOT, MAX_DEPTH, area.g_x, area.g_y, area.g_w, area.g_h);
  tree[ROOT].ob_x = x;
  tree[ROOT].ob_y = y;
  return area;
}

void fix_up_trees(const gem::NamedTrees &trees, int planes) {
  // The reset comes before the workstation is opened, and fix_up needs the handle from that
  // opening.
  vdi::reset_screen(planes);
  WORD work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  WORD work_out[57] = {};
  WORD handle = 1;
  v_opnvwk(work_in, &handle, work_out);
  trees.fix_up(planes, handle);
}

} // namespace

GRECT draw_tree_picture(const gem::NamedTrees &trees, int index, int planes) {
  fix_up_trees(trees, planes);
  OBJECT *tree = trees.tree(index);
  // An index without a tree gives an empty rectangle, with the screen already reset.
  if (!tree) return GRECT{};
  return trees.is_menu_bar(index) ? draw_menu_bar(tree) : draw_form(tree);
}

int render_trees(const gem::NamedTrees &trees, const std::string &dir, int planes) {
  if (planes != 1 && planes != 4) {
    std::fprintf(stderr, "mirvo: --planes must be 1 or 4, not %d\n", planes);
    return 1;
  }
  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "mirvo: cannot make the folder %s for the pictures%s%s\n", dir.c_str(),
                 ec ? ": " : "", ec ? ec.message().c_str() : "");
    return 1;
  }
  for (int index = 0; index < trees.count; ++index) {
    GRECT area = draw_tree_picture(trees, index, planes);
    // The role names the file, so roles have to differ or a later picture replaces an earlier one.
    const std::string path =
        (std::filesystem::path(dir) / (std::string(trees.role(index)) + ".png")).string();
    std::string error;
    if (!write_png(path, vdi::screen(), area, &error)) {
      std::fprintf(stderr, "mirvo: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
