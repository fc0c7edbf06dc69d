// Dates and the clock: the Gregorian rules for 1583..9999, the month layout with its week
// numbers, the Danish names, stepping the shown month and year, and the DOS clock.
#pragma once

#include <cstdint>

#include "calendar/calendar.h"

namespace calendar {

WORD is_leap_year(WORD year);
// Sets February of g_dates.month_length for `year`; days from 1 January of year 1 (a
// Monday, day 0) to 1 January of `year`.
std::uint32_t days_before_year(WORD year);

// Month layout of `month` (0..11) in `year`: fills g_dates.first_weekday[0..month] and
// g_dates.day_count; gives the week number of the grid's first column and the weekday
// (0 = Monday) of the 1st in `first_weekday`.
WORD month_layout(WORD year, WORD month, WORD &first_weekday);

void step_month_back();
void step_month_forward();
void step_year_back();
void step_year_forward();

// Weekday names of the day page ("Mandag, " ... "Søndag, ") and month names.
const char *weekday_name(WORD weekday);
const char *month_name(WORD month);

// [SECTION] The DOS clock
struct ClockDate {
  WORD year;
  WORD month; // 1..12
  WORD day;
};
ClockDate read_date();
std::uint16_t time_of_day();      // hour * 256 + minute
std::uint16_t date_stamp_today(); // month * 256 + day
void set_clock_hour(WORD hour);
void set_clock_minute(WORD minute);
void set_clock_day(WORD day);
void set_clock_month(WORD month); // 1..12
void set_clock_year(WORD year);
// Two typed digits as a year: 85..99 give 1985..1999, 00..84 give 2000..2084.
WORD expand_two_digit_year(WORD two_digits);

} // namespace calendar
