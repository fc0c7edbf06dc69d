// Drawing the two largest forms whole, against filling the same area with one colour.
// Targets: each form under 1 ms, and within 20 times its fill.
#include <benchmark/benchmark.h>

#include "accessory/trees.h"
#include "platform/gem/aes.h"
#include "platform/gem/objects/objects.h"
#include "platform/gem/vdi.h"
#include "platform/host/launch/render_trees.h"
#include "resource/resource.h"

namespace {

// The fixed-up tree, placed on the screen as a window or a dialog would be.
OBJECT *placed_tree(int role, GRECT &area) {
  draw_tree_picture(accessory_trees(), role, 4); // a fresh screen and a freshly fixed-up resource
  OBJECT *tree = tree_pointer(role);
  tree[ROOT].ob_x = 15;
  tree[ROOT].ob_y = 40;
  area = gem::object_extent(tree, ROOT);
  return tree;
}

void draw_form(benchmark::State &state, int role) {
  GRECT area;
  OBJECT *tree = placed_tree(role, area);
  for (auto _ : state) {
    objc_draw(tree, ROOT, MAX_DEPTH, area.g_x, area.g_y, area.g_w, area.g_h);
    benchmark::DoNotOptimize(vdi::screen().pixels.data());
  }
  state.counters["pixels"] = area.g_w * area.g_h;
}

void fill_area(benchmark::State &state, int role) {
  GRECT area;
  placed_tree(role, area);
  for (auto _ : state) {
    vdi::fill_rect(area, LWHITE, 7);
    benchmark::DoNotOptimize(vdi::screen().pixels.data());
  }
  state.counters["pixels"] = area.g_w * area.g_h;
}

void BM_DrawCardWindowForm(benchmark::State &state) {
  draw_form(state, TREE_CARD_WINDOW_FORM);
}
void BM_FillCardWindowArea(benchmark::State &state) {
  fill_area(state, TREE_CARD_WINDOW_FORM);
}
void BM_DrawDayPageDialog(benchmark::State &state) {
  draw_form(state, TREE_DAY_PAGE_DIALOG);
}
void BM_FillDayPageArea(benchmark::State &state) {
  fill_area(state, TREE_DAY_PAGE_DIALOG);
}

BENCHMARK(BM_DrawCardWindowForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillCardWindowArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawDayPageDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillDayPageArea)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
