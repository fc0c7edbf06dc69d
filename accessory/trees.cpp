/*
 * Maps role names to the accessory's trees through their indexes below TREE_COUNT, and hands that
 * lookup to the GEM layer along with the menu bar test and the fresh fix-up.
 */
#include "accessory/trees.h"

#include "resource/resource.h"

namespace {

bool is_menu_bar(int role) {
  return role == TREE_CARD_MENU_BAR || role == TREE_CALENDAR_MENU_BAR;
}

void fresh_fix_up(int planes, int vdi_handle) {
  resource_reset();
  resource_fixup(static_cast<WORD>(planes), static_cast<WORD>(vdi_handle));
}

} // namespace

const gem::NamedTrees &accessory_trees() {
  static const gem::NamedTrees trees{TREE_COUNT, tree_role_name, tree_pointer, is_menu_bar,
                                     fresh_fix_up};
  return trees;
}

// The pointers are looked up at each use, so they are the fixed-up trees.
OBJECT *tree_for_role(const std::string &role) {
  for (int i = 0; i < TREE_COUNT; ++i)
    if (role == tree_role_name(i)) return tree_pointer(i);
  return nullptr;
}

void install_tree_names() {
  // Static, so that the array passed by pointer to set_tree_resolver outlives this call.
  static const char *roles[TREE_COUNT];
  for (int i = 0; i < TREE_COUNT; ++i)
    roles[i] = tree_role_name(i);
  gem::set_tree_resolver(tree_for_role, roles, TREE_COUNT);
}
