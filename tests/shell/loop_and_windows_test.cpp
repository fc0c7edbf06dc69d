// The event loop's timer, the windows' start places and their re-opening, today's cell in
// every drawing of the calendar, and what the card index draws while its window is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "cards/browser.h"
#include "cards/cards.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace {

// 17 May 1990, a Thursday; 1 May 1990 was a Tuesday: the cell is 10 + 1 + 17.
constexpr WORD kTodaysCell = 28;

std::vector<std::uint8_t> screen(const harness::Session &s) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      pixels.push_back(s.pixel(x, y));
  return pixels;
}

std::string minute_shown() {
  return ob_string(g_trees.calendar_window_form[65]);
}

// With nothing else happening the loop wakes one second after the next full minute, and
// the calendar's clock follows then, not before.
TEST(EventLoop, TheTimerPassComesOneSecondAfterTheMinute) {
  struct Case {
    int second;
    std::int64_t before_wake_ms; // from the start to half a second before 10:16:01
  } cases[] = {{0, 60500}, {59, 1500}};
  for (const Case &c : cases) {
    harness::Options options;
    options.clock = {1990, 5, 17, 10, 15, c.second, 0};
    harness::Session s(options);
    s.start();
    s.desk("  Duzaveze");
    s.wait_ms(c.before_wake_ms);
    s.run([&] { EXPECT_EQ(minute_shown(), "15") << "second " << c.second; });
    s.wait_ms(1000);
    s.run([&] { EXPECT_EQ(minute_shown(), "16") << "second " << c.second; });
  }
}

// Both windows start centred on the 640 x 480 desktop, their x on the grid less one.
TEST(Windows, StartRectanglesAreCentredWithTheirXOnTheGridLessOne) {
  harness::Session s;
  s.start();
  s.run([] {
    const GRECT &card = g_shell.card_window_rect;
    const GRECT &calendar = g_shell.calendar_window_rect;
    EXPECT_EQ(card.g_x, 15);
    EXPECT_EQ(card.g_y, 62);
    EXPECT_EQ(card.g_w, 628);
    EXPECT_EQ(card.g_h, 374);
    EXPECT_EQ(calendar.g_x, 223);
    EXPECT_EQ(calendar.g_y, 142);
    EXPECT_EQ(calendar.g_w, 202);
    EXPECT_EQ(calendar.g_h, 196);
  });
  s.desk("  Redozevu");
  s.desk("  Duzaveze");
  for (const gem::WindowInfo &w : s.windows()) {
    EXPECT_EQ((w.outer.g_x + 1) % 16, 0) << w.outer.g_x;
    // The form sits in the work area.
    OBJECT *form = w.outer.g_w == 628 ? g_trees.card_window_form : g_trees.calendar_window_form;
    EXPECT_EQ(form[ROOT].ob_x, w.work.g_x);
    EXPECT_EQ(form[ROOT].ob_y, w.work.g_y);
  }
}

// A re-opened calendar shows the current month again, with the month name as the arrows'
// target, whatever it showed when it was closed.
TEST(Windows, CalendarReopensAtTheCurrentMonthWithTheMonthAsArrowTarget) {
  harness::Session s;
  s.start();
  s.desk("  Duzaveze");
  s.run([] {
    OBJECT *form = g_trees.calendar_window_form;
    g_calendar.arrow_target = ARROW_TARGET_YEAR;
    obj_normal(form, ARROW_TARGET_MONTH, 0);
    obj_check(form, ARROW_TARGET_YEAR, 0);
    g_dates.shown_month = 0;
    g_dates.shown_year = 1991;
  });
  const gem::WindowInfo w = s.windows().front();
  s.click(w.outer.g_x + 9, w.outer.g_y + 9); // the closer
  ASSERT_TRUE(s.windows().empty());
  s.desk("  Duzaveze");
  ASSERT_EQ(s.windows().size(), 1u);
  s.run([] {
    OBJECT *form = g_trees.calendar_window_form;
    EXPECT_EQ(g_dates.shown_month, 4);
    EXPECT_EQ(g_dates.shown_year, 1990);
    EXPECT_EQ(g_calendar.arrow_target, ARROW_TARGET_MONTH);
    EXPECT_EQ(form[ARROW_TARGET_MONTH].ob_state, CHECKED);
    EXPECT_EQ(form[ARROW_TARGET_YEAR].ob_state, NORMAL);
    EXPECT_EQ(form[kTodaysCell].ob_state & SELECTED, SELECTED);
  });
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
  EXPECT_EQ(s.mouse_form(), ARROW);
}

// Every drawing of the calendar window marks today's cell while it shows the current month;
// a redraw of the card window leaves the calendar's form alone.
TEST(Redraw, TodaysCellIsMarkedOnlyWhileTheCurrentMonthIsShown) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.desk("  Duzaveze");
  s.run([] {
    OBJECT *calendar = g_trees.calendar_window_form;
    auto redraw = [](WORD window, const GRECT &r) {
      WORD *m = g_shell.message_buffer;
      m[0] = WM_REDRAW;
      m[3] = window;
      m[4] = r.g_x;
      m[5] = r.g_y;
      m[6] = r.g_w;
      m[7] = r.g_h;
      handle_message();
    };
    calendar[kTodaysCell].ob_state = NORMAL;
    cards::refresh_if_requested();
    ASSERT_FALSE(cards::refresh_requested());
    redraw(g_shell.card_window, g_shell.card_work_rect);
    EXPECT_TRUE(cards::refresh_requested()) << "the card window is laid out after it";
    EXPECT_EQ(calendar[kTodaysCell].ob_state, NORMAL) << "a card window redraw";
    redraw(g_shell.calendar_window, g_shell.calendar_work_rect);
    EXPECT_EQ(calendar[kTodaysCell].ob_state, SELECTED);

    const DateState saved = g_dates;
    g_dates.shown_month = 5;
    calendar[kTodaysCell].ob_state = NORMAL;
    redraw(g_shell.calendar_window, g_shell.calendar_work_rect);
    EXPECT_EQ(calendar[kTodaysCell].ob_state, NORMAL) << "another month";
    g_dates.shown_month = saved.shown_month;
    g_dates.shown_year = 1989;
    redraw(g_shell.calendar_window, g_shell.calendar_work_rect);
    EXPECT_EQ(calendar[kTodaysCell].ob_state, NORMAL) << "the same month of another year";
    g_dates = saved;
  });
}

// With the card window closed the card index's hide and show change the form but draw
// nothing on the screen.
TEST(Redraw, CardObjectsHiddenAndShownWhileTheCardWindowIsClosedDrawNothing) {
  harness::Session s;
  s.start();
  s.desk("  Duzaveze");
  const auto before = screen(s);
  s.run([] {
    card_obj_hide(27);
    EXPECT_NE(g_trees.card_window_form[27].ob_flags & HIDETREE, 0);
    card_obj_show(27);
    EXPECT_EQ(g_trees.card_window_form[27].ob_flags & HIDETREE, 0);
  });
  EXPECT_TRUE(screen(s) == before);
}

// The information dialog comes from the Desk menu of either bar.
TEST(InformationDialog, FromTheDeskMenuOfEitherBar) {
  struct Case {
    const char *entry, *item;
  } cases[] = {{"  Redozevu", "Redozevu Info"}, {"  Duzaveze", "Duzaveze Info"}};
  for (const Case &c : cases) {
    harness::Session s;
    s.start();
    s.desk(c.entry);
    s.menu("Desk", c.item);
    ASSERT_TRUE(s.dialog_up()) << c.item;
    EXPECT_EQ(s.form().tree, g_trees.information_dialog);
    // No field is edited: Return answers the default button, "OK".
    s.key(0x1C0D);
    EXPECT_FALSE(s.dialog_up());
    EXPECT_EQ(g_trees.information_dialog[5].ob_state & SELECTED, 0);
  }
}

// No free window for either tool: the alert, the handle stays 0, the other bar stays up.
TEST(Windows, NoFreeWindowForEitherTool) {
  struct Case {
    const char *first, *second, *bar;
  } cases[] = {{"  Redozevu", "  Duzaveze", "card-menu-bar"},
               {"  Duzaveze", "  Redozevu", "calendar-menu-bar"}};
  for (const Case &c : cases) {
    harness::Options options;
    options.max_windows = 1;
    harness::Session s(options);
    s.auto_answer(1);
    s.start();
    s.desk(c.first);
    s.desk(c.second);
    ASSERT_EQ(s.alerts().size(), 1u) << c.second;
    EXPECT_EQ(s.alerts().back().text_utf8, "[3][Alle vinduer er brugt!][ Fortryd ]");
    EXPECT_EQ(s.windows().size(), 1u);
    EXPECT_EQ(s.menu_bar_role(), c.bar);
    EXPECT_EQ(s.mouse_form(), ARROW);
    s.run([] { EXPECT_TRUE(g_shell.card_window == 0 || g_shell.calendar_window == 0); });
  }
}

// A letter item of the card menu bar is copied with the count its callers pass; what lies
// beyond its string is given as NULs.
TEST(ObjectTexts, MenuItemCopyGivesNulsBeyondTheString) {
  harness::Session s;
  s.start();
  s.run([] {
    char buffer[31];
    std::memset(buffer, 0x7E, sizeof buffer);
    obj_text_copy(g_trees.card_menu_bar, 38, buffer, 31); // "  A      "
    EXPECT_STREQ(buffer, "  A      ");
    for (int i = 9; i < 31; ++i)
      EXPECT_EQ(buffer[i], 0) << i;
  });
}

} // namespace

namespace {

// Each tune as the speaker hears it: 200 ms of quiet, then every note for its ticks of
// 30 ms, the accessory standing still meanwhile, and the speaker off when the last wait ends.
TEST(Tunes, PlayedNoteByNoteOnTheClock) {
  static const Note silent[] = {{0, 5}, {440, 3}};
  struct Case {
    const char *name;
    const Note *tune;
    std::size_t notes;
    std::int64_t ms;
  } cases[] = {{"appointment", alarm_rules::kAppointmentTune, 44, 2060},
               {"alarm", alarm_rules::kAlarmTune, 14, 1880},
               {"information", information_tune, 14, 2810},
               {"empty", silent, 0, 200}};
  harness::Session s;
  s.start();
  for (const Case &c : cases) {
    sound::clear_log();
    std::int64_t start = 0, end = 0;
    s.run([&] {
      start = mclock::now_ms();
      play_tune(c.tune);
      end = mclock::now_ms();
    });
    EXPECT_EQ(end - start, c.ms) << c.name;
    const auto &notes = sound::log();
    ASSERT_EQ(notes.size(), c.notes + 1) << c.name;
    EXPECT_EQ(notes.back().kind, sound::Event::Silence) << c.name;
    EXPECT_EQ(notes.back().at_ms, end) << c.name;
    std::int64_t at = start + 200;
    for (std::size_t i = 0; i < c.notes; ++i) {
      EXPECT_EQ(notes[i].kind, sound::Event::Note) << c.name << " " << i;
      EXPECT_EQ(notes[i].freq_hz, c.tune[i].frequency) << c.name << " " << i;
      EXPECT_EQ(notes[i].ticks, c.tune[i].ticks) << c.name << " " << i;
      EXPECT_EQ(notes[i].at_ms, at) << c.name << " " << i;
      at += 30 * notes[i].ticks;
    }
  }
}

} // namespace

namespace {

// The card window moves on the same grid, and its form and remembered place go with it.
TEST(Windows, MovedCardWindowTakesItsFormAlong) {
  struct Case {
    int to_x, placed_x;
  } cases[] = {{99, 95}, {100, 111}, {3, -1}};
  for (const Case &c : cases) {
    harness::Session s;
    s.start();
    s.desk("  Redozevu");
    const gem::WindowInfo before = s.windows().front();
    int grab_x = before.outer.g_x + 300, grab_y = before.outer.g_y + 9;
    s.drag(grab_x, grab_y, grab_x + (c.to_x - before.outer.g_x), grab_y + 10);
    const gem::WindowInfo after = s.windows().front();
    EXPECT_EQ(after.outer.g_x, c.placed_x) << c.to_x;
    s.run([&] {
      EXPECT_EQ(g_shell.card_window_rect.g_x, after.outer.g_x);
      EXPECT_EQ(g_shell.card_window_rect.g_y, after.outer.g_y);
      EXPECT_EQ(g_shell.card_work_rect.g_x, after.work.g_x);
      EXPECT_EQ(g_trees.card_window_form[ROOT].ob_x, after.work.g_x);
      EXPECT_EQ(g_trees.card_window_form[ROOT].ob_y, after.work.g_y);
    });
  }
}

} // namespace
