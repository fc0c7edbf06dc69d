// Dates: the Gregorian rules, weekdays, the grid's week numbers and the stepping bounds,
// checked against std::chrono's proleptic Gregorian calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "calendar/calendar.h"
#include "calendar/dates.h"

using namespace calendar;

namespace {

using namespace std::chrono;

// The calendar functions keep their results in the global g_dates, so the fixture replaces it
// before each test; otherwise a month length or shown month left by one test could satisfy or
// upset the next.
class Dates : public ::testing::Test {
protected:
  void SetUp() override { g_dates = DateState{}; }
};

// 0 = Monday ... 6 = Sunday.
int monday_weekday(int y, int m, int d) {
  // iso_encoding() counts Monday as 1 up to Sunday as 7, so subtracting 1 gives the numbering
  // above.
  weekday wd{sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}};
  return static_cast<int>(wd.iso_encoding()) - 1;
}

// Week 1 holds 1 January; each Monday begins the next week.
int week_of(int y, int m, int d) {
  sys_days jan1{year{y} / January / 1};
  sys_days date{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
  int day_of_year = static_cast<int>((date - jan1).count());
  // Adding the weekday of 1 January counts the days from the Monday on or before it, so dividing
  // by 7 gives whole Monday-based weeks. For 1 March 1900: day 59, 1 January a Monday (0), 59 / 7
  // + 1 = 9.
  return (day_of_year + monday_weekday(y, 1, 1)) / 7 + 1;
}

int month_days(int y, int m) {
  return static_cast<int>(unsigned{(year{y} / month{static_cast<unsigned>(m)} / last).day()});
}

TEST_F(Dates, WeekdayOfEveryFirstOfJanuary) {
  // The count starts at 1 January of year 1: 1985 * 365 = 724525, plus 496 - 19 + 4 = 481 leap
  // days, makes 725006.
  EXPECT_EQ(days_before_year(1986), 725006u);
  for (int y = 1583; y <= 9999; ++y) {
    // No weekday is -1, so a call that left w unset would fail the comparison below.
    WORD w = -1;
    WORD week = month_layout(static_cast<WORD>(y), 0, w);
    ASSERT_EQ(w, monday_weekday(y, 1, 1)) << y;
    ASSERT_EQ(week, 1) << "January of " << y << " begins in week 1";
    // February's length must follow the year even though only January was asked for.
    ASSERT_EQ(g_dates.month_length[1], month_days(y, 2)) << y;
  }
}

TEST_F(Dates, WeekNumbersAndFirstWeekdaysOfManyMonths) {
  // The fixed seed repeats the same years on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(1986);
  std::uniform_int_distribution<int> any_year(1583, 9999);
  for (int n = 0; n < 400; ++n) {
    int y = n < 24 ? 1986 + n / 12 : any_year(random);
    int m = n % 12; // every month in turn: of 1986 and 1987, then of random years
    WORD w = -1;
    WORD week = month_layout(static_cast<WORD>(y), static_cast<WORD>(m), w);
    ASSERT_EQ(w, monday_weekday(y, m + 1, 1)) << y << "-" << m + 1;
    ASSERT_EQ(week, week_of(y, m + 1, 1)) << y << "-" << m + 1;
    // Laying out month m must also give the first weekdays of the months before it; later months
    // are not checked here.
    for (int j = 0; j <= m; ++j)
      ASSERT_EQ(g_dates.first_weekday[j], monday_weekday(y, j + 1, 1)) << y << "-" << j + 1;
    ASSERT_EQ(g_dates.month_length[m], month_days(y, m + 1)) << y << "-" << m + 1;
  }
}

TEST_F(Dates, EdgeCasesOfTheCalendar) {
  // The expected values are literals, independent of the chrono helpers. December 2012, for
  // example: 1 December is day 335, 1 January a Sunday (6), (335 + 6) / 7 + 1 = 49.
  struct Case {
    int year, month; // month 0..11
    int first_weekday, first_week;
  } cases[] = {
      {1583, 0, 5, 1},   // 1 January 1583 a Saturday
      {1900, 0, 0, 1},   // a Monday
      {2000, 0, 5, 1},   // a Saturday
      {9999, 0, 4, 1},   // a Friday
      {1900, 2, 3, 9},   // 1 March 1900 a Thursday
      {1986, 0, 2, 1},   // a Wednesday: weeks 1 to 6
      {1986, 11, 0, 49}, // December 1986 begins on a Monday, in week 49
      {2012, 11, 5, 49}, // December 2012: weeks 49 to 54
  };
  for (const Case &c : cases) {
    WORD w = -1;
    EXPECT_EQ(month_layout(static_cast<WORD>(c.year), static_cast<WORD>(c.month), w), c.first_week)
        << c.year << "-" << c.month + 1;
    EXPECT_EQ(w, c.first_weekday) << c.year << "-" << c.month + 1;
  }
  // 31 December 2012 sits in cell w + 30, column (w + 30) / 7 = 5: week 49 + 5 = 54.
  EXPECT_EQ((5 + 30) / 7, 5);

  struct Leap {
    int year;
    int february;
  } leaps[] = {{1900, 28}, {2100, 28}, {2000, 29}, {1988, 29}, {1987, 28}, {1600, 29}};
  for (const Leap &l : leaps) {
    // Called for its side effect: it sets February's length in g_dates for that year, which the
    // next line reads. The returned count is not needed.
    days_before_year(static_cast<WORD>(l.year));
    EXPECT_EQ(g_dates.month_length[1], l.february) << l.year;
    EXPECT_EQ(is_leap_year(static_cast<WORD>(l.year)), l.february == 29 ? 1 : 0) << l.year;
  }
}

TEST_F(Dates, SteppingWrapsMonthsAndStopsYearsAtTheBounds) {
  enum Op { MonthBack, MonthForward, YearBack, YearForward };
  struct Case {
    int month, year;
    Op op;
    int want_month, want_year;
  } cases[] = {
      {0, 1583, MonthBack, 11, 1583}, // the month wraps, the year stays at its bound
      {11, 9999, MonthForward, 0, 9999}, {0, 1987, MonthBack, 11, 1986},
      {11, 1987, MonthForward, 0, 1988}, {5, 1987, MonthBack, 4, 1987},
      {5, 1987, MonthForward, 6, 1987},  {3, 1583, YearBack, 3, 1583},
      {3, 1584, YearBack, 3, 1583},      {3, 9999, YearForward, 3, 9999},
      {3, 9998, YearForward, 3, 9999},
  };
  for (const Case &c : cases) {
    // Each case sets both fields itself, because SetUp runs once per test, not once per case.
    g_dates.shown_month = static_cast<WORD>(c.month);
    g_dates.shown_year = static_cast<WORD>(c.year);
    switch (c.op) {
      case MonthBack:
        step_month_back();
        break;
      case MonthForward:
        step_month_forward();
        break;
      case YearBack:
        step_year_back();
        break;
      case YearForward:
        step_year_forward();
        break;
    }
    EXPECT_EQ(g_dates.shown_month, c.want_month) << c.month << "/" << c.year << " op " << c.op;
    EXPECT_EQ(g_dates.shown_year, c.want_year) << c.month << "/" << c.year << " op " << c.op;
  }
}

TEST_F(Dates, TwoDigitYearsAndNames) {
  // The century turns between 84 and 85: 0 to 84 fall in the 2000s, 85 to 99 in the 1900s.
  EXPECT_EQ(expand_two_digit_year(84), 2084);
  EXPECT_EQ(expand_two_digit_year(85), 1985);
  EXPECT_EQ(expand_two_digit_year(99), 1999);
  EXPECT_EQ(expand_two_digit_year(0), 2000);
  // The comma and space belong to the returned weekday name. The hex escape ends at the "r", which
  // is no hex digit.
  EXPECT_STREQ(weekday_name(5), "L\x9Brsdag, ");
  EXPECT_STREQ(weekday_name(6), "S\x9Bndag, ");
  EXPECT_STREQ(month_name(8), "September");
}

} // namespace
