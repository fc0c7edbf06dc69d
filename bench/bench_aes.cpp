// The screen manager's costs: one evnt_multi round trip with a message already waiting
// (target under 20 microseconds), and a whole-screen redraw with two overlapping windows,
// the desktop, both frames and the application's drawing through the rectangle lists
// (target under 2 ms).
#include <benchmark/benchmark.h>

#include "platform/core/clock.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"

namespace {

// A front end that never has input; the benchmarks never wait for it.
struct Quiet : gem::FrontEnd {
  bool wait_input(gem::InputEvent &, std::int64_t deadline, bool) override {
    mclock::advance_ms(deadline - mclock::now_ms());
    return false;
  }
};

void fresh_gem(Quiet &front_end) {
  mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 0, 0});
  gem::start(gem::Options{}, &front_end);
  appl_init();
}

void BM_EvntMultiWithAMessageWaiting(benchmark::State &state) {
  Quiet front_end;
  fresh_gem(front_end);
  WORD msg[8], mx, my, mb, ks, key, clicks;
  for (auto _ : state) {
    gem::detail::post(gem::detail::kAccessoryApp, WM_ARROWED, 1, WA_DNLINE);
    WORD mask = evnt_multi(MU_KEYBD | MU_BUTTON | MU_MESAG | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, msg, 60000, 0, &mx, &my, &mb, &ks, &key, &clicks);
    benchmark::DoNotOptimize(mask);
  }
  gem::start(gem::Options{}, nullptr);
}
BENCHMARK(BM_EvntMultiWithAMessageWaiting);

// What the application does with a WM_REDRAW: fill each visible piece that meets it.
void answer_redraws() {
  WORD msg[8], mx, my, mb, ks, key, clicks;
  while (evnt_multi(MU_MESAG | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, 0, &mx, &my,
                    &mb, &ks, &key, &clicks) &
         MU_MESAG) {
    if (msg[0] != WM_REDRAW) continue;
    GRECT area{msg[4], msg[5], msg[6], msg[7]};
    WORD x, y, w, h;
    wind_get(msg[3], WF_FIRSTXYWH, &x, &y, &w, &h);
    while (w && h) {
      int x1 = std::max<int>(x, area.g_x), y1 = std::max<int>(y, area.g_y);
      int x2 = std::min(x + w, area.g_x + area.g_w), y2 = std::min(y + h, area.g_y + area.g_h);
      if (x2 > x1 && y2 > y1) {
        GRECT clip{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                   static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
        vdi::set_clip(clip);
        vdi::fill_rect(clip, WHITE, 0);
        vdi::text(clip.g_x + 8, clip.g_y + 8, "Kort og aftaler", IBM, BLACK, vdi::MD_TRANS);
        vdi::clear_clip();
      }
      wind_get(msg[3], WF_NEXTXYWH, &x, &y, &w, &h);
    }
  }
}

void BM_WholeScreenRedrawWithTwoOverlappingWindows(benchmark::State &state) {
  Quiet front_end;
  fresh_gem(front_end);
  static char card[] = " GEM Redozevu: STANDARD ";
  static char calendar[] = " STANDARD ";
  WORD a = wind_create(0x0FCB, 15, 19, 625, 461);
  wind_set(a, WF_NAME, card);
  wind_open(a, 15, 60, 625, 380);
  WORD b = wind_create(0x000B, 15, 19, 625, 461);
  wind_set(b, WF_NAME, calendar);
  wind_open(b, 223, 140, 204, 210);
  answer_redraws();
  for (auto _ : state) {
    gem::redraw_under(GRECT{0, 19, 640, 461});
    answer_redraws();
  }
  gem::start(gem::Options{}, nullptr);
}
BENCHMARK(BM_WholeScreenRedrawWithTwoOverlappingWindows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
