// `mirvo --render-trees DIR`: every tree the launcher hands over, fixed up for the given
// planes and drawn at its own size, written as DIR/ROLE.png.
#pragma once

#include <string>

#include "platform/gem/gem_types.h"
#include "platform/gem/screen.h"

// Returns 0, or prints a clear error and returns 1.
int render_trees(const gem::NamedTrees &trees, const std::string &dir, int planes);

// Draws tree `index`, freshly fixed up, on a fresh screen of `planes` and returns the
// screen area that holds it. The menu bars are drawn with every drop-down open, the
// drop-downs moved apart as far as needed so that none hides another.
GRECT draw_tree_picture(const gem::NamedTrees &trees, int index, int planes);
