// Dates and the clock.
#include "calendar/dates.h"

#include <type_traits>

#include "platform/core/charset.h"
#include "platform/dos/dos.h"

namespace calendar {

// Works out weekdays, week numbers and month lengths, and passes clock reads and changes on to
// DOS. The layout results stay in g_dates: days_before_year sets February's length, then
// month_layout adds up the months, so first_weekday and month_length belong to the last year laid
// out. The step functions change only the shown month and year, and the month must be laid out
// again after them.
DateState g_dates;
static_assert(std::is_trivially_copyable_v<DateState>);

namespace {

constexpr WORD kFirstYear = 1583;
constexpr WORD kLastYear = 9999;

} // namespace

WORD is_leap_year(WORD year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

std::uint32_t days_before_year(WORD year) {
  g_dates.month_length[1] = is_leap_year(year) ? 29 : 28;
  std::uint32_t d = static_cast<std::uint32_t>(year - 1);
  // Example: 2024 gives d = 2023 and 738395 + 505 - 20 + 5 = 738885, which 7 divides, so 1 January
  // 2024 is a Monday.
  return 365 * d + d / 4 - d / 100 + d / 400;
}

WORD month_layout(WORD year, WORD month, WORD &first_weekday) {
  // This call comes first because it also sets the February length that the loop adds.
  g_dates.day_count = days_before_year(year);
  WORD days_so_far = 0;
  for (int j = 0; j <= month; ++j) {
    g_dates.first_weekday[j] = static_cast<WORD>(g_dates.day_count % 7);
    g_dates.day_count += static_cast<std::uint32_t>(g_dates.month_length[j]);
    days_so_far = static_cast<WORD>(days_so_far + g_dates.month_length[j]);
  }
  // Week 1 holds 1 January whatever its weekday; every Monday starts the next week.
  WORD day_of_year = static_cast<WORD>(days_so_far - g_dates.month_length[month]);
  first_weekday = g_dates.first_weekday[month];
  // February 2015 has 31 days before it and starts on a Sunday (6): (31 - 6 + 13) / 7 = 5. In
  // January the sum runs from 13 down to 7, so the result is 1 whatever the weekday.
  return static_cast<WORD>((day_of_year - first_weekday + 13) / 7);
}

void step_year_back() {
  if (g_dates.shown_year > kFirstYear) --g_dates.shown_year;
}

void step_year_forward() {
  if (g_dates.shown_year < kLastYear) ++g_dates.shown_year;
}

void step_month_back() {
  // The month wraps before the year steps, and the year stops at its limit.
  if (--g_dates.shown_month < 0) {
    g_dates.shown_month = 11;
    step_year_back();
  }
}

void step_month_forward() {
  if (++g_dates.shown_month > 11) {
    g_dates.shown_month = 0;
    step_year_forward();
  }
}

const char *weekday_name(WORD weekday) {
  static const char *const names[7] = {
      DK("Mandag, "), DK("Tirsdag, "), DK("Onsdag, "), DK("Torsdag, "),
      DK("Fredag, "), DK("Lørsdag, "), DK("Søndag, "),
  };
  return names[weekday % 7];
}

const char *month_name(WORD month) {
  static const char *const names[12] = {
      "Januar", "Februar", "Marts",     "April",   "Maj",      "Juni",
      "Juli",   "August",  "September", "Oktober", "November", "December",
  };
  return names[month % 12];
}

// [SECTION] The DOS clock

ClockDate read_date() {
  std::uint16_t year = 0, month_day = 0;
  dos::dos_get_date(year, month_day);
  return ClockDate{static_cast<WORD>(year), static_cast<WORD>(month_day >> 8),
                   static_cast<WORD>(month_day & 0xFF)};
}

// With the hour in the high byte, two times compare as plain numbers.
std::uint16_t time_of_day() {
  std::uint16_t hour_minute = 0, second_hundredths = 0;
  dos::dos_get_time(hour_minute, second_hundredths);
  return hour_minute;
}

std::uint16_t date_stamp_today() {
  std::uint16_t year = 0, month_day = 0;
  dos::dos_get_date(year, month_day);
  return month_day;
}

// DOS refuses a date that does not exist; the caller reads the clock again afterwards,
// so a refusal simply shows the unchanged date.
void set_clock_hour(WORD hour) {
  dos::dos_set_hour(hour);
}
void set_clock_minute(WORD minute) {
  dos::dos_set_minute(minute);
}
void set_clock_day(WORD day) {
  dos::dos_set_day(day);
}
void set_clock_month(WORD month) {
  dos::dos_set_month(month);
}
void set_clock_year(WORD year) {
  dos::dos_set_year(year);
}

WORD expand_two_digit_year(WORD two_digits) {
  return static_cast<WORD>(two_digits >= 85 ? 1900 + two_digits : 2000 + two_digits);
}

} // namespace calendar
