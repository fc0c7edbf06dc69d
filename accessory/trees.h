// The accessory's trees by role name ("card-menu-bar"), for the launcher, scripts, tests
// and the tree pictures.
#pragma once

#include <string>

#include "platform/gem/screen.h"

// The nine trees as a whole: role names, menu bars, and a fresh fix-up of the resource.
const gem::NamedTrees &accessory_trees();
// The fixed-up tree of a role name as it is now; nullptr for none.
OBJECT *tree_for_role(const std::string &role);
// Makes GEM's tree lookups by role (scripts, tests) see the accessory's trees.
void install_tree_names();
