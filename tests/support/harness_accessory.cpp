// The parts of the harness that know the accessory: its start and its trees by role.
// Kept apart so that tests of the stand-in alone link without the accessory.
#include "resource/resource.h"
#include "shell/shell.h"
#include "tests/support/harness.h"

namespace harness {
namespace {

OBJECT *resolve(const std::string &role) {
  for (int i = 0; i < TREE_COUNT; ++i)
    if (role == tree_role_name(i)) return tree_pointer(i);
  return nullptr;
}

void install_resolver() {
  static const char *roles[TREE_COUNT];
  for (int i = 0; i < TREE_COUNT; ++i)
    roles[i] = tree_role_name(i);
  gem::set_tree_resolver(resolve, roles, TREE_COUNT);
}

} // namespace

void Session::start() {
  install_resolver();
  accessory_reset();
  start([] { accessory_main(); });
}

void Session::click_object(const std::string &role, int object) {
  install_resolver();
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree) throw Error("click_object: no tree \"" + role + "\"");
  click_object(tree, object);
}

std::string Session::menu_bar_role() const {
  install_resolver();
  return gem::role_of_tree(gem::menu_bar_tree());
}

} // namespace harness
