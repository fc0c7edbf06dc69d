// What a user sees after each action equals a fresh redraw of the whole screen: nothing
// left behind by a drop-down, a dialog, an alert or a moved window, and nothing missing.
// The accessory itself answers the redraw messages, so these run the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi.h"
#include "tests/support/harness.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels pixels() {
  return vdi::screen().pixels;
}

// Where two screens differ (inside `area`), as "x,y w x h (n pixels)", or "" when equal.
std::string difference(const Pixels &a, const Pixels &b, const GRECT &area = gem::detail::kScreen) {
  int x1 = vdi::kScreenW, y1 = vdi::kScreenH, x2 = -1, y2 = -1, n = 0;
  for (int y = area.g_y; y < area.g_y + area.g_h; ++y)
    for (int x = area.g_x; x < area.g_x + area.g_w; ++x) {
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
      {"drop-down closed by a click beside it",
       [&] {
         s.move(40, 8);
         s.move(300, 300);
         s.click(300, 300);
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
      {"a click on the desktop", [&] { s.click(620, 100); }},
      {"information dialog answered",
       [&] {
         s.menu(" Desk ", "Duzaveze Info");
         s.key(kReturn);
       }},
      {"calendar closed by its Afslut", [&] { s.menu("Filer", "Afslut"); }},
      {"card window closed by its Afslut", [&] { s.menu("Filer", "Afslut"); }},
  };
  for (const Step &step : steps) {
    step.act();
    EXPECT_EQ(stale_parts(s), "") << step.what;
  }
}

} // namespace

// A card line being edited, a window dragged over it and away again, then the card window
// topped (which ends the editing): neither a lost cursor while editing nor a stray one after.
TEST(RedrawsMatchAFreshScreen, TextCursorThroughARedrawOfItsField) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.menu("  Kort  ", "  Nyt      ");
  s.type("Andersen");
  s.key(0x1C0D);
  s.click_object("card-window-form", 29);
  s.type("Strandvejen");
  const Pixels editing = pixels();
  // The line with room for the cursor, which reaches beyond it.
  OBJECT *form = gem::tree_by_role("card-window-form");
  WORD x = 0, y = 0;
  objc_offset(form, 29, &x, &y);
  const GRECT line{x, static_cast<std::int16_t>(y - 4), form[29].ob_width,
                   static_cast<std::int16_t>(form[29].ob_height + 8)};
  s.desk("  Duzaveze");
  s.drag(300, 150, 450, 200);
  s.drag(450, 200, 100, 150);
  EXPECT_EQ(difference(editing, pixels(), line), "") << "the line and its cursor drawn again";
  s.click(500, 400);
  EXPECT_EQ(stale_parts(s), "") << "card window topped";
}
