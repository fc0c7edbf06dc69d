// The calendar window and the day page as a user works them: typing a day page, stepping
// from day to day, setting the clock and the daily alarm with two digits, the toggles.
#include "calendar/dates.h"
#include "calendar/objects.h"
#include "calendar/window.h"
#include "platform/core/clock.h"
#include "shell/shell.h"
#include "tests/calendar/calendar_fixture.h"

using namespace shell;
using namespace calendar;

namespace {

using namespace caltest;

// Form names that click_object takes to find an object. The calendar window and the day page
// number their objects separately, so an object number means nothing without the right name.
constexpr const char *kWindow = "calendar-window-form";
constexpr const char *kDayPage = "day-page-dialog";

// Shared steps for the tests below. They act through clicks and keys, then read the result from
// form texts, program state, the DOS clock or the files on disk.
class CalendarWindow : public CalendarSession {
protected:
  void click_window(WORD object) { session->click_object(kWindow, object); }
  void click_page(WORD object) { session->click_object(kDayPage, object); }
  std::string date_line() const { return harness::utf8(dialog_text(calobj::kDateLine).c_str()); }
  // The cell of `day` in the month the grid shows.
  static WORD cell_of(int day) {
    // Weekdays count from Monday as 0 and the first grid cell is object 11. For 7 January 1987 the
    // month begins on a Thursday, so the cell is 10 + 3 + 7 = 20. The result holds only for the
    // month laid out at the time of the call, so call this again after each change of month.
    return static_cast<WORD>(10 + g_dates.first_weekday[g_dates.shown_month] + day);
  }
};

// With the calendar window closed only the object changes.
TEST(CalendarBoxChar, KeepsBorderAndBoxColoursAndSetsTheState) {
  const WORD window = g_shell.calendar_window;
  g_shell.calendar_window = 0;
  struct Case {
    WORD character, colour, state;
    std::uintptr_t ob_value;
  } cases[] = {
      {'B', 7, SELECTED, 0x4202'1734},
      {0x0D4E, 0x1F, NORMAL, 0x4E02'1F34}, // only the low byte and the low four bits count
  };
  for (const Case &c : cases) {
    OBJECT objects[2] = {
        OBJECT{-1, 1, 1, G_BOX, 0, 0, 0x1100, 0, 0, 100, 40},
        OBJECT{0, -1, -1, G_BOXCHAR, LASTOB, DISABLED | OUTLINED, 0x4102'1234, 8, 8, 16, 16}};
    obj_boxchar_set(objects, 1, c.character, c.colour, c.state);
    EXPECT_EQ(objects[1].ob_spec & 0xFFFF'FFFF, c.ob_value) << std::hex << c.ob_value;
    EXPECT_EQ(objects[1].ob_state, c.state);
  }
  g_shell.calendar_window = window;
}

TEST_F(CalendarWindow, ADayPageIsTypedStoredAndReloaded) {
  start_at({1987, 1, 7, 10, 0, 0, 0});
  open_calendar();
  click_window(cell_of(7));
  ASSERT_TRUE(session->dialog_up());
  EXPECT_EQ(date_line(), "Onsdag,  7.Januar 1987");
  session->type("Moede med Hansen"); // the first appointment line takes the keys
  // The alarm line has to be clicked first, because keys go to the line being edited. Without the
  // click the digits would land in the appointment text.
  click_page(calobj::kFirstAlarm + 6);
  session->type("1355");
  click_page(calobj::kFirstNote);
  session->type("Husk papirerne");
  click_page(calobj::kDayPageExit);
  ASSERT_FALSE(session->dialog_up());
  // The name carries agenda 1, then month 01 and year 87. Months are zero-based in the program but
  // one-based in file names.
  EXPECT_TRUE(exists("01990187"));
  // Today's page is back in the dialog and its alarms are in today's table.
  EXPECT_EQ(g_window.today[0].time[6], 13 * 256 + 55);

  // The same day is opened again after restart(), so the texts must come back from what was
  // stored, not from fields still filled in.
  restart();
  open_calendar();
  click_window(cell_of(7));
  ASSERT_TRUE(session->dialog_up());
  EXPECT_EQ(dialog_text(calobj::kFirstAppointment), "Moede med Hansen");
  EXPECT_EQ(dialog_text(calobj::kFirstAlarm + 6), "1355");
  EXPECT_EQ(dialog_text(calobj::kFirstNote), "Husk papirerne");
  // This slot time was never typed. The defaults run hourly from " 800", so the seventh line shows
  // 8 + 6 = 14 hours.
  EXPECT_EQ(dialog_text(calobj::kFirstSlotTime + 6), "1400");
  click_page(calobj::kDayPageExit);
}

TEST_F(CalendarWindow, DaySteppingCrossesMonthsAndYears) {
  // The clock's month counts from 1 but shown_month counts from 0, so January is 1 in one and 0 in
  // the other. The cases cover a month's end, a leap day reached backwards, and the last year.
  // There the step wraps to 1 January of 9999 itself, which is also a Friday because a 365-day
  // year begins and ends on the same weekday.
  struct Case {
    mclock::DateTime clock;
    int shown_year, shown_month, day; // the day clicked
    WORD button;
    const char *before, *after, *month_behind;
  } cases[] = {
      {{1987, 1, 31, 9, 0, 0, 0},
       1987,
       0,
       31,
       calobj::kNextDay,
       "L\u00f8rsdag, 31.Januar 1987",
       "S\u00f8ndag,  1.Februar 1987",
       "Februar"},
      {{1988, 3, 1, 9, 0, 0, 0},
       1988,
       2,
       1,
       calobj::kPreviousDay,
       "Tirsdag,  1.Marts 1988",
       "Mandag, 29.Februar 1988",
       "Februar"},
      {{1990, 5, 17, 9, 0, 0, 0},
       9999,
       11,
       31,
       calobj::kNextDay,
       "Fredag, 31.December 9999",
       "Fredag,  1.Januar 9999",
       "Januar"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    start_at(c.clock);
    open_calendar();
    // The month is set directly, since the last case lies far from the clock's date. The layout
    // must run before cell_of is called below, which reads the shown month and its first weekday.
    session->run([&] {
      g_dates.shown_year = static_cast<WORD>(c.shown_year);
      g_dates.shown_month = static_cast<WORD>(c.shown_month);
      layout_month_grid(g_dates.shown_year);
    });
    click_window(cell_of(c.day));
    ASSERT_TRUE(session->dialog_up());
    EXPECT_EQ(date_line(), c.before);
    session->type("skrevet"); // stored before the step
    click_page(c.button);
    ASSERT_TRUE(session->dialog_up());
    EXPECT_EQ(date_line(), c.after);
    // An empty line here shows that the text of the day just left was not carried over to the new
    // page.
    EXPECT_EQ(dialog_text(calobj::kFirstAppointment), "");
    EXPECT_EQ(form_text(calobj::kMonthName), c.month_behind);
    click_page(calobj::kDayPageExit);
    ASSERT_FALSE(session->dialog_up());
    // The last argument 1 loads and 0 stores. Loading the day that was left, by its own date,
    // shows that the text was filed there and not under the day stepped to.
    session->run([&] {
      access_day_page(static_cast<WORD>(c.shown_year), static_cast<WORD>(c.shown_month),
                      static_cast<WORD>(c.day), 1, 1);
      EXPECT_EQ(std::string(page_text(calobj::kFirstAppointment)), "skrevet");
    });
  }
}

TEST_F(CalendarWindow, TwoDigitsSetTheClockAndRefusedValuesRingTheBell) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  // Each pair lies just outside its field's range: hours end at 23, minutes at 59, and days and
  // months start at 1.
  struct Refused {
    WORD field;
    const char *digits;
  } refused[] = {{calobj::kHour, "24"}, {calobj::kMinute, "60"}, {calobj::kDay, "00"},
                 {calobj::kDay, "32"},  {calobj::kMonth, "13"},  {calobj::kMonth, "00"}};
  int bells_before = bells();
  for (const Refused &r : refused) {
    click_window(r.field);
    session->type(r.digits);
  }
  // One bell for each refused pair: the first digit alone does not ring.
  EXPECT_EQ(bells() - bells_before, 6);
  mclock::DateTime now = mclock::dos_now();
  // The date is packed into one number so that one comparison covers all three parts: 1990 * 10000
  // + 5 * 100 + 17 = 19900517.
  EXPECT_EQ(now.year * 10000 + now.month * 100 + now.day, 19900517);
  EXPECT_EQ(now.hour, 10);

  // Digits before a field is clicked, a single digit and a third digit change nothing.
  session->type("07");
  click_window(calobj::kHour);
  // The lone 8 is dropped when another field is clicked. Of "301" the first two digits set the
  // minute to 30, and the 1 finds no field waiting.
  session->type("8");
  click_window(calobj::kMinute);
  session->type("301");
  now = mclock::dos_now();
  EXPECT_EQ(now.hour, 10);
  EXPECT_EQ(now.minute, 30);

  click_window(calobj::kHour);
  session->type("08");
  EXPECT_EQ(mclock::dos_now().hour, 8);
  EXPECT_EQ(mclock::dos_now().minute, 30);
  click_window(calobj::kDay);
  session->type("03");
  EXPECT_EQ(mclock::dos_now().day, 3);
  EXPECT_EQ(form_text(calobj::kDay), " 3");
  EXPECT_EQ(g_dates.current_day, 3);
  click_window(calobj::kMonth);
  session->type("02");
  EXPECT_EQ(mclock::dos_now().month, 2);
  // Two digits stand for a year from 1985 to 2084: 84 gives 2084, 85 gives 1985 and 00 gives 2000.
  // The field is clicked anew before each pair, because a completed pair ends the entry.
  click_window(calobj::kYear2);
  session->type("84");
  EXPECT_EQ(mclock::dos_now().year, 2084);
  EXPECT_EQ(form_text(calobj::kYear), "2084");
  click_window(calobj::kYear2);
  session->type("85");
  EXPECT_EQ(mclock::dos_now().year, 1985);
  click_window(calobj::kYear2);
  session->type("00");
  EXPECT_EQ(mclock::dos_now().year, 2000);
  // Still the six bells from the refused pairs, so neither the ignored digits nor the accepted
  // values rang.
  EXPECT_EQ(bells() - bells_before, 6);
  EXPECT_EQ(session->windows().back().title, " STANDARD ");
}

TEST_F(CalendarWindow, TogglesWriteTheSettingsAndTheAlarmTimeIsTyped) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  // Switching the alarm on raises an alert, which needs an answer before the test can go on.
  session->auto_answer(1);
  OBJECT *form = g_trees.calendar_window_form;
  // The toggle shows its setting through DISABLED: set means the alarm is off, clear means it is
  // on.
  EXPECT_TRUE(form[calobj::kAlarmToggle].ob_state & DISABLED);
  click_window(calobj::kAlarmToggle);
  ASSERT_TRUE(exists("00000100"));
  // Byte 6 is the low byte of the enabled word in the settings file.
  EXPECT_EQ(read("00000100")[6], 1);
  EXPECT_FALSE(form[calobj::kAlarmToggle].ob_state & DISABLED);
  // The daily alarm (00:00 by default) has passed: switched on, it sounds at once.
  ASSERT_EQ(session->alerts().size(), 1u);
  click_window(calobj::kAlarmToggle);
  EXPECT_EQ(read("00000100")[6], 0);
  EXPECT_TRUE(form[calobj::kAlarmToggle].ob_state & DISABLED);

  click_window(calobj::kDisplayToggle);
  EXPECT_EQ(g_window.display_mode, 1);
  EXPECT_EQ(ob_box_char(form[calobj::kDisplayToggle]), 10);
  // With the display switched over, the same two fields set the daily alarm instead of the clock,
  // which is why the DOS hour is still 10 further down.
  click_window(calobj::kHour);
  session->type("07");
  click_window(calobj::kMinute);
  session->type("45");
  Bytes settings = read("00000100");
  // The alarm time is a little-endian word with the hour in its high byte, so 07:45 is 0x072D and
  // the minute comes first in the file.
  EXPECT_EQ(settings[0], 45);
  EXPECT_EQ(settings[1], 7);
  EXPECT_EQ(settings[4], 0); // re-armed
  EXPECT_EQ(mclock::dos_now().hour, 10);
  EXPECT_EQ(form_text(calobj::kHour), " 7"); // the clock box shows the alarm time
  EXPECT_EQ(form_text(calobj::kMinute), "45");
}

// Setting the clock lays today's month out again; the window must then show that month,
// not keep the picture of the month the arrows had stepped to.
TEST_F(CalendarWindow, SettingTheClockFromAnotherMonthShowsTodaysMonthAgain) {
  start_at({1987, 1, 7, 10, 0, 0, 0});
  open_calendar();
  // The pixels of the month name and the day grid as the screen shows them.
  auto grid_picture = [&] {
    std::vector<std::uint8_t> picture;
    session->run([&] {
      for (WORD object : {calobj::kMonthName, calobj::kDayBox}) {
        WORD x = 0, y = 0;
        OBJECT *form = g_trees.calendar_window_form;
        // An object's own position is relative to its parent, so objc_offset is needed to get the
        // screen coordinates that pixel() reads.
        objc_offset(form, object, &x, &y);
        for (int py = y; py < y + form[object].ob_height; ++py)
          for (int px = x; px < x + form[object].ob_width; ++px)
            picture.push_back(session->pixel(px, py));
      }
    });
    return picture;
  };
  // True when the screen already shows what drawing the whole form would show.
  auto screen_is_current = [&] {
    // The picture must be taken before the redraw. Taken afterwards, it would be compared with
    // itself and a stale screen would pass. The redraw also leaves the screen current for the next
    // case.
    std::vector<std::uint8_t> shown = grid_picture();
    session->run([] {
      const GRECT &r = g_shell.calendar_work_rect;
      redraw_window_area(g_shell.calendar_window, g_trees.calendar_window_form, 0, r.g_x, r.g_y,
                         r.g_w, r.g_h);
    });
    return shown == grid_picture();
  };
  struct Case {
    WORD field;
    const char *digits;
  } cases[] = {{calobj::kHour, "08"}, {calobj::kMinute, "30"}, {calobj::kDay, "09"}};
  // Each case starts in January, steps to February and is brought back by the clock setting, so
  // the next one can step again. The form text and the pixels are checked separately, because the
  // text can change without being drawn.
  for (const Case &c : cases) {
    click_window(calobj::kDownArrow);
    ASSERT_EQ(form_text(calobj::kMonthName), "Februar");
    click_window(c.field);
    session->type(c.digits);
    EXPECT_EQ(form_text(calobj::kMonthName), "Januar");
    EXPECT_TRUE(screen_is_current()) << c.digits;
  }
}

TEST_F(CalendarWindow, TheGridNumbersItsWeeksAndMarksTodayOnlyInTodaysMonth) {
  start_at({2012, 12, 31, 12, 0, 0, 0});
  open_calendar();
  OBJECT *form = g_trees.calendar_window_form;
  // These numbers fit a count where the week holding 1 January is week 1. In 2012 that day was a
  // Sunday, so week 2 began on 2 January and Monday 31 December, 52 weeks later, falls in week 54.
  const char *weeks[] = {"49", "50", "51", "52", "53", "54"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(form_text(static_cast<WORD>(calobj::kFirstWeekNumber + i)), weeks[i]);
  // 1 December 2012 is a Saturday: the 1st in cell 5, the 31st in the last column.
  EXPECT_EQ(form_text(calobj::kFirstCell + 4), "  ");
  EXPECT_EQ(form_text(calobj::kFirstCell + 5), " 1");
  EXPECT_EQ(form_text(calobj::kFirstCell + 35), "31");
  EXPECT_EQ(form[calobj::kFirstCell + 35].ob_state, SELECTED);
  EXPECT_EQ(form_text(calobj::kDay), "31");
  EXPECT_EQ(form_text(calobj::kMonth), "12");
  EXPECT_EQ(form_text(calobj::kYear2), "12");

  click_window(calobj::kDownArrow); // January 2013: week 1 in the first column
  EXPECT_EQ(form_text(calobj::kFirstWeekNumber), " 1");
  EXPECT_EQ(form_text(calobj::kYear), "2013");
  // January also has a 31st, so a mark placed by day number alone would show up here. All 42
  // cells, six weeks of seven days, must be unmarked.
  for (WORD k = 0; k < 42; ++k)
    EXPECT_EQ(form[calobj::kFirstCell + k].ob_state & SELECTED, 0) << k;
}

TEST_F(CalendarWindow, TheClockBoxBlanksTheHoursLeadingZero) {
  struct Case {
    int hour, minute;
    const char *hours, *minutes;
  } cases[] = {{9, 5, " 9", "05"}, {0, 0, " 0", "00"}, {23, 59, "23", "59"}};
  // Only a leading zero of the hour is blanked: midnight keeps its second zero and minutes keep
  // both digits. The clocks start at second 0, so the one-second wait does not carry 23:59 over to
  // the next day.
  for (const Case &c : cases) {
    start_at({1990, 5, 17, c.hour, c.minute, 0, 0});
    open_calendar();
    session->wait_ms(1000);
    EXPECT_EQ(form_text(calobj::kHour), c.hours);
    EXPECT_EQ(form_text(calobj::kMinute), c.minutes);
  }
}

TEST_F(CalendarWindow, ArrowsStepMonthsOrYearsAndOnlyRealCellsOpenADay) {
  start_at({1990, 5, 17, 10, 15, 0, 0});
  open_calendar();
  click_window(calobj::kUpArrow);
  EXPECT_EQ(form_text(calobj::kMonthName), "April");
  // Clicking the year makes the arrows step years, and clicking the month name below turns them
  // back to months. The month stays April while the year changes.
  click_window(calobj::kYear);
  click_window(calobj::kDownArrow);
  EXPECT_EQ(form_text(calobj::kYear), "1991");
  EXPECT_EQ(form_text(calobj::kMonthName), "April");
  click_window(calobj::kMonthName);
  click_window(calobj::kDownArrow);
  EXPECT_EQ(form_text(calobj::kMonthName), "Maj");
  EXPECT_EQ(mclock::dos_now().year, 1990); // the system date stays

  // May 1991 begins on a Wednesday: cells 11 and 12 are blank.
  click_window(calobj::kFirstCell);
  EXPECT_FALSE(session->dialog_up());
  click_window(calobj::kFirstWeekNumber);
  EXPECT_FALSE(session->dialog_up());
  // 1 May 1991 has two blank weekdays before it, so its object is 10 + 2 + 1 = 13, the third cell.
  click_window(static_cast<WORD>(calobj::kFirstCell + 2));
  EXPECT_TRUE(session->dialog_up());
  EXPECT_EQ(date_line(), "Onsdag,  1.Maj 1991");
  click_page(calobj::kDayPageExit);
}

} // namespace
