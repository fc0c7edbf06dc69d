// The parts of the harness that know the accessory: its start and its trees by role.
// Kept apart so that tests of the stand-in alone link without the accessory.
#include "accessory/accessory.h"
#include "accessory/trees.h"
#include "tests/support/harness.h"

namespace harness {

void Session::start() {
  install_tree_names();
  accessory_reset();
  start([] { accessory_main(); });
}

void Session::click_object(const std::string &role, int object) {
  install_tree_names();
  OBJECT *tree = gem::tree_by_role(role);
  if (!tree) throw Error("click_object: no tree \"" + role + "\"");
  act("click_object", [&] { return host::object_target(tree, object, role); });
}

} // namespace harness
