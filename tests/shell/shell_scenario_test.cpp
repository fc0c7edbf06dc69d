// The accessory's spine as a user meets it: Desk entries, windows, menu bars, messages,
// the minute timer and the information dialog's tune.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "cards/browser.h"
#include "cards/cards.h"
#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/gem/aes/manager.h"
#include "resource/resource.h"
#include "shell/helpers.h"
#include "shell/shell.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace {

constexpr std::uint16_t kReturn = 0x1C0D;

const gem::WindowInfo *window_titled(const harness::Session &s, const std::string &utf8_part,
                                     std::vector<gem::WindowInfo> &storage) {
  storage = s.windows();
  for (const auto &w : storage)
    if (harness::utf8(w.title.c_str()).find(utf8_part) != std::string::npos) return &w;
  return nullptr;
}

TEST(MinuteTimeout, WakesOneSecondAfterTheNextFullMinute) {
  struct Case {
    int second;
    std::uint32_t ms;
  } cases[] = {{0, 61000}, {59, 2000}, {30, 31000}};
  for (const Case &c : cases) {
    harness::Options options;
    options.clock = {1990, 5, 17, 10, 15, c.second, 0};
    harness::Session s(options);
    std::uint32_t timeout = 0;
    s.start([&] { timeout = minute_timeout(); });
    EXPECT_EQ(timeout, c.ms) << "second " << c.second;
  }
}

TEST(StartUp, BothDeskEntriesAndTheDataPathsOnTheCurrentDrive) {
  harness::Session s;
  s.start();
  auto entries = s.desk_entries_utf8();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], "  Redozevu");
  EXPECT_EQ(entries[1], "  Duzaveze");
  s.run([] {
    EXPECT_EQ(g_card_store.directory[0], 'C');
    EXPECT_EQ(g_calendar.agenda_path[0], 'C');
    // Started in May 1990: the purge pattern names January 1990.
    EXPECT_STREQ(g_calendar.agenda_path + 20, "????0190.???");
  });
  EXPECT_EQ(s.mouse_form(), ARROW);
}

TEST(StartUp, PurgePatternWrapsIntoTheYearBefore) {
  struct Case {
    int month;
    const char *name;
  } cases[] = {{4, "????1289.???"}, {12, "????0890.???"}, {1, "????0989.???"}};
  for (const Case &c : cases) {
    harness::Options options;
    options.clock = {1990, c.month, 3, 9, 0, 0, 0};
    harness::Session s(options);
    s.start();
    s.run([&] { EXPECT_STREQ(g_calendar.agenda_path + 20, c.name) << c.month; });
  }
}

// The start deletes the appointment files of the month four months back, of every agenda,
// and no others.
TEST(StartUp, DeletesTheAgendaFilesOfTheMonthFourMonthsBack) {
  harness::Session s; // 17 May 1990
  const char *names[] = {"ST000190", "XY120190", "ST000290", "ST001289", "ST000191"};
  for (const char *name : names)
    std::ofstream(s.file(std::string("ZODIREDE\\AGENDAS\\") + name), std::ios::binary) << 'x';
  s.start();
  for (const char *name : names) {
    bool january_1990 = std::string(name).substr(4) == "0190";
    EXPECT_EQ(std::filesystem::exists(s.file(std::string("ZODIREDE\\AGENDAS\\") + name)),
              !january_1990)
        << name;
  }
  EXPECT_FALSE(s.dialog_up());
  EXPECT_EQ(s.mouse_form(), ARROW);
}

TEST(Windows, EachEntryOpensOneWindowAndAgainOnlyTopsIt) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  ASSERT_EQ(s.windows().size(), 1u);
  EXPECT_EQ(s.menu_bar_role(), "card-menu-bar");
  int card = s.top_window();

  s.desk("  Duzaveze");
  ASSERT_EQ(s.windows().size(), 2u);
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
  int calendar = s.top_window();
  EXPECT_NE(card, calendar);

  s.desk("  Redozevu");
  EXPECT_EQ(s.windows().size(), 2u);
  EXPECT_EQ(s.top_window(), card);
  EXPECT_EQ(s.menu_bar_role(), "card-menu-bar");

  s.desk("  Duzaveze");
  EXPECT_EQ(s.windows().size(), 2u);
  EXPECT_EQ(s.top_window(), calendar);
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
}

TEST(Windows, ClosingOneWindowPutsTheOtherToolsBarUp) {
  harness::Session s;
  s.start();
  s.desk("  Duzaveze");
  s.desk("  Redozevu");
  std::vector<gem::WindowInfo> storage;
  const gem::WindowInfo *card = window_titled(s, "Redozevu", storage);
  ASSERT_NE(card, nullptr);
  s.click(card->outer.g_x + 9, card->outer.g_y + 9); // the closer
  EXPECT_EQ(s.windows().size(), 1u);
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
  s.run([] { EXPECT_EQ(g_shell.card_window, 0); });

  const gem::WindowInfo calendar = s.windows().front();
  s.click(calendar.outer.g_x + 9, calendar.outer.g_y + 9);
  EXPECT_TRUE(s.windows().empty());
  EXPECT_EQ(s.menu_bar_role(), "card-menu-bar");
  s.run([] { EXPECT_EQ(g_shell.calendar_window, 0); });
}

TEST(Windows, CardWindowCloserWithoutCalendarLeavesTheCalendarBarUp) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  const gem::WindowInfo card = s.windows().front();
  s.click(card.outer.g_x + 9, card.outer.g_y + 9);
  EXPECT_TRUE(s.windows().empty());
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
}

TEST(Windows, MovedWindowSnapsToTheSixteenPixelGridLessOne) {
  struct Case {
    int to_x, placed_x;
  } cases[] = {{99, 95}, {100, 111}};
  for (const Case &c : cases) {
    harness::Session s;
    s.start();
    s.desk("  Duzaveze");
    const gem::WindowInfo before = s.windows().front();
    int grab_x = before.outer.g_x + 60, grab_y = before.outer.g_y + 9;
    s.drag(grab_x, grab_y, grab_x + (c.to_x - before.outer.g_x), grab_y + 20);
    const gem::WindowInfo after = s.windows().front();
    EXPECT_EQ(after.outer.g_x, c.placed_x) << c.to_x;
    EXPECT_EQ(after.outer.g_y, before.outer.g_y + 20);
    s.run([&] {
      EXPECT_EQ(g_shell.calendar_window_rect.g_x, c.placed_x);
      EXPECT_EQ(g_trees.calendar_window_form[0].ob_x, g_shell.calendar_work_rect.g_x);
      EXPECT_EQ(g_trees.calendar_window_form[0].ob_y, g_shell.calendar_work_rect.g_y);
    });
    // It opens again where it was last.
    s.click(after.outer.g_x + 9, after.outer.g_y + 9);
    s.desk("  Duzaveze");
    EXPECT_EQ(s.windows().front().outer.g_x, c.placed_x);
  }
}

// Messages handed to the shell directly: the changes to the current card before the
// refresh clamps them.
TEST(Messages, ArrowAndSliderMoveTheCurrentCardUnclamped) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.run([] {
    auto send = [](WORD type, WORD word4) {
      WORD *m = g_shell.message_buffer;
      m[0] = type;
      m[3] = g_shell.card_window;
      m[4] = word4;
      handle_message();
    };
    struct ArrowCase {
      WORD start, action, result;
    } arrows[] = {{3, WA_UPPAGE, 10},
                  {1, WA_DNLINE, 0},
                  {8, WA_DNPAGE, 1},
                  {4, WA_UPLINE, 5},
                  {4, WA_LFLINE, 4},
                  {4, WA_RTPAGE, 4},
                  // Past the largest position: it stays there instead of wrapping to card 1.
                  {32765, WA_UPPAGE, 32767},
                  {32767, WA_UPLINE, 32767}};
    for (const ArrowCase &c : arrows) {
      cards::refresh_if_requested();
      g_browser.current_card = c.start;
      send(WM_ARROWED, c.action);
      EXPECT_EQ(g_browser.current_card, c.result) << c.action;
      EXPECT_TRUE(cards::refresh_requested());
    }
    struct SliderCase {
      WORD cards, position, result;
    } sliders[] = {{50, 0, 50}, {50, 500, 25},     {50, 1000, 0},    {50, 1, 50},
                   {0, 300, 0}, {32767, 0, 32767}, {32767, 1000, 32}};
    WORD saved = g_card_store.card_count;
    for (const SliderCase &c : sliders) {
      g_card_store.card_count = c.cards;
      send(WM_VSLID, c.position);
      EXPECT_EQ(g_browser.current_card, c.result) << c.cards << "/" << c.position;
    }
    g_card_store.card_count = saved;
    g_browser.current_card = 1;
    // Messages for another window change nothing.
    WORD *m = g_shell.message_buffer;
    m[0] = WM_ARROWED;
    m[3] = 99;
    m[4] = WA_UPPAGE;
    handle_message();
    EXPECT_EQ(g_browser.current_card, 1);
  });
}

TEST(Keys, GoOnlyToTheAccessoryWindowOnTop) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.menu("Kort", "Nyt");
  s.type("Anna");
  s.key(kReturn);
  s.desk("  Duzaveze");
  s.key(kReturn); // the calendar is on top: the card index sees nothing
  s.run([] { EXPECT_EQ(g_browser.line_editing, 0); });
  s.desk("  Redozevu");
  s.key(kReturn);
  s.run([] { EXPECT_EQ(g_browser.line_editing, 1); });
}

TEST(InformationDialog, LogoPlaysTheTuneAndOnlyOkCloses) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.menu("Desk", "Redozevu Info");
  ASSERT_TRUE(s.dialog_up());
  EXPECT_EQ(s.form().tree, g_trees.information_dialog);
  sound::clear_log();
  std::int64_t before = mclock::now_ms();
  s.click_object(g_trees.information_dialog, 7);
  EXPECT_EQ(mclock::now_ms() - before, 2810);
  ASSERT_TRUE(s.dialog_up()) << "the logo keeps the dialog open";
  const auto &notes = sound::log();
  ASSERT_EQ(notes.size(), 15u); // 14 notes, then the speaker off as the last wait ends
  EXPECT_EQ(notes[0].freq_hz, 196);
  EXPECT_EQ(notes[0].at_ms - before, 200);
  EXPECT_EQ(notes[7].freq_hz, 20000);
  EXPECT_EQ(notes[14].kind, sound::Event::Silence);
  EXPECT_EQ(notes[14].at_ms - before, 2810);
  s.click_object(g_trees.information_dialog, 5);
  EXPECT_FALSE(s.dialog_up());
  EXPECT_EQ(g_trees.information_dialog[5].ob_state & SELECTED, 0);
}

TEST(Windows, NoFreeWindowGivesTheAlertAndKeepsTheHandleZero) {
  harness::Options options;
  options.max_windows = 1;
  harness::Session s(options);
  s.auto_answer(1);
  s.start();
  s.desk("  Redozevu");
  s.desk("  Duzaveze");
  ASSERT_FALSE(s.alerts().empty());
  EXPECT_EQ(s.alerts().back().text_utf8, "[3][Alle vinduer er brugt!][ Fortryd ]");
  EXPECT_EQ(s.windows().size(), 1u);
  EXPECT_EQ(s.mouse_form(), ARROW);
  s.run([] { EXPECT_EQ(g_shell.calendar_window, 0); });
}

} // namespace

namespace {

TEST(ObjectStrings, StringSetStopsAtTheResourceBuffer) {
  harness::Session s;
  s.start();
  s.run([] {
    OBJECT *page = g_trees.day_page_dialog;
    obj_string_set(page, 52, "ABCDEFGHIJKL"); // the agenda name: 8 characters
    EXPECT_STREQ(ob_string(page[52]), "ABCDEFGH");
    obj_string_set_number(g_trees.calendar_window_form, 63, 7, 2, 1);
    EXPECT_STREQ(ob_string(g_trees.calendar_window_form[63]), " 7");
  });
}

} // namespace

namespace {

// The application under the accessory ends (its windows go, AC_CLOSE comes): the line
// being typed is on disk afterwards, and typing goes nowhere.
TEST(AccessoryClose, TheLineBeingTypedIsWrittenAndEditingEnds) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.menu("Kort", "Nyt");
  s.type("Anna");
  s.key(0x1C0D);
  s.key(0x1C0D); // edit line 1
  s.type("Kastanievej");
  s.run([] { ASSERT_EQ(g_browser.line_editing, 1); });
  s.run([] { gem::detail::end_application(); });
  EXPECT_TRUE(s.windows().empty());
  s.run([] {
    EXPECT_EQ(g_shell.card_window, 0);
    EXPECT_EQ(g_browser.line_editing, 0);
  });
  std::ifstream data(s.file("ZODIREDE\\KARTOTEK\\STANDARD.DTA"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("Kastanievej"), std::string::npos);
}

} // namespace

namespace {

// A press on the calendar and a key, both made while the accessory held the screen, reach
// it in one pass: the message is handled first (the calendar comes on top), and the key
// goes to the card window, which was on top before the message.
TEST(EventPass, MessageFirstThenTheKeyToTheWindowOnTopBefore) {
  harness::Session s;
  s.start();
  s.desk("  Redozevu");
  s.menu("Kort", "Nyt");
  s.type("Anna");
  s.key(kReturn);
  s.desk("  Duzaveze");
  const int calendar = s.top_window();
  gem::WindowInfo cal = s.windows().back();
  s.drag(cal.outer.g_x + 60, cal.outer.g_y + 9, cal.outer.g_x + 60, cal.outer.g_y + 9 + 140);
  s.desk("  Redozevu");
  const int card = s.top_window();
  ASSERT_NE(card, calendar);
  cal = s.windows().front();
  ASSERT_EQ(cal.handle, calendar);
  const int below_card_y = cal.outer.g_y + cal.outer.g_h - 10; // under the card window
  ASSERT_GT(below_card_y, s.windows().back().outer.g_y + s.windows().back().outer.g_h);

  s.run([] { wind_update(BEG_UPDATE); });
  s.press(cal.outer.g_x + 40, below_card_y);
  s.key(kReturn);
  s.run([] { wind_update(END_UPDATE); });
  s.release(cal.outer.g_x + 40, below_card_y);

  EXPECT_EQ(s.top_window(), calendar);
  s.run([] { EXPECT_EQ(g_browser.line_editing, 1) << "the key went to the card window"; });
}

// The desktop's own bar is up at the start only: once the accessory has put one of its
// bars up, a click on the grey desktop leaves it, and closing a window puts the other
// tool's bar up, never the desktop's.
TEST(DesktopBar, ComesBackNeitherByAClickOnTheDesktopNorByClosingAWindow) {
  harness::Session s;
  s.start();
  EXPECT_EQ(s.menu_bar_role(), "desktop");
  s.desk("  Redozevu");
  EXPECT_EQ(s.menu_bar_role(), "card-menu-bar");
  s.click(630, 470);
  EXPECT_EQ(s.menu_bar_role(), "card-menu-bar");
  s.menu("Filer", "Afslut");
  EXPECT_TRUE(s.windows().empty());
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
  s.click(630, 470);
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
}

} // namespace
