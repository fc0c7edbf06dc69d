// What a user sees after each action equals a fresh redraw of the whole screen: nothing
// left behind by a drop-down, a dialog, an alert or a moved window, and nothing missing.
// The accessory itself answers the redraw messages, so these run the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi.h"
#include "tests/support/harness.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels pixels() {
  return vdi::screen().pixels;
}

// Where two screens differ, as "x,y w x h (n pixels)", or "" when they are equal.
std::string difference(const Pixels &a, const Pixels &b) {
  int x1 = vdi::kScreenW, y1 = vdi::kScreenH, x2 = -1, y2 = -1, n = 0;
  for (int y = 0; y < vdi::kScreenH; ++y)
    for (int x = 0; x < vdi::kScreenW; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * vdi::kScreenW + x);
      if (a[i] == b[i]) continue;
      ++n;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  if (n == 0) return "";
  char text[80];
  std::snprintf(text, sizeof text, "%d,%d %dx%d (%d pixels)", x1, y1, x2 - x1 + 1, y2 - y1 + 1, n);
  return text;
}

// The screen as it is, against the same screen drawn afresh: the desktop, every frame and
// the menu bar by the screen manager, the work areas by the accessory's redraws.
std::string stale_parts(harness::Session &s) {
  const Pixels shown = pixels();
  s.run([] {
    using namespace gem::detail;
    vdi::clear_clip();
    vdi::fill_rect(kScreen, WHITE, 7);
    draw_bar();
    expose(kScreen);
  });
  return difference(shown, pixels());
}

// One user's session, step by step; after each step the screen is compared with a fresh one.
TEST(RedrawsMatchAFreshScreen, AfterEveryStepOfASession) {
  harness::Session s;
  s.start();
  constexpr std::uint16_t kReturn = 0x1C0D, kEscape = 0x011B;
  struct Step {
    const char *what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"start", [] {}},
      {"card window opened", [&] { s.desk("  Redozevu"); }},
      {"calendar window opened over it", [&] { s.desk("  Duzaveze"); }},
      {"card window topped by its name bar", [&] { s.click(100, 70); }},
      {"drop-down left again",
       [&] {
         s.move(40, 8);
         s.move(300, 300);
       }},
      {"card window dragged", [&] { s.drag(150, 70, 100, 170); }},
      {"card title dialog answered",
       [&] {
         s.menu("  Kort  ", "  Nyt      ");
         s.key(kEscape);
         s.type("Hansen");
         s.key(kReturn);
       }},
      {"alert answered",
       [&] {
         s.menu("  Filer  ", "  Slet     ");
         s.answer_alert(2);
       }},
      {"calendar topped by a click in its work area", [&] { s.click(240, 150); }},
      {"day page left",
       [&] {
         s.click(335, 232);
         s.type("Tandl\xC3\xA6ge");
         s.key(kReturn);
       }},
      {"calendar dragged partly off the screen", [&] { s.drag(300, 150, 420, 400); }},
      {"new agenda dialog answered",
       [&] {
         s.menu("  Filer  ", "  Nyt      ");
         s.type("ferie");
         s.key(kReturn);
       }},
      {"desktop's bar by a click on the desktop", [&] { s.click(620, 100); }},
      {"desktop's about alert answered",
       [&] {
         s.menu(" Desk ", "Om Mirvo...");
         s.answer_alert(1);
       }},
      {"every window closed by the desktop", [&] { s.menu(" Filer ", "Luk alle vinduer"); }},
  };
  for (const Step &step : steps) {
    step.act();
    EXPECT_EQ(stale_parts(s), "") << step.what;
  }
}

} // namespace
