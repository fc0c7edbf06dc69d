/*
 * Converts between calendar dates and milliseconds, and tells the time from either the host or a
 * count moved by hand. One shared state picks the source, and switching modes replaces it whole,
 * which also drops any DOS offset. Wall time and timer time are separate values, so changing the
 * DOS date leaves running timers undisturbed.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <ctime>

namespace mclock {
namespace {

struct ClockState {
  bool virtual_mode = false;
  std::int64_t virtual_local_ms = 0; // virtual local time
  std::int64_t virtual_steady_ms = 0;
  std::int64_t offset_ms = 0; // DOS clock minus local time
};
ClockState g_clock;

std::int64_t host_local_ms() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  auto ms_part = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // Adding the zone's offset gives local wall time on a scale without time zones, so from_ms can
  // split it like a UTC value.
  return (static_cast<std::int64_t>(secs) + local.tm_gmtoff) * 1000 + ms_part;
}

std::int64_t local_ms() {
  return g_clock.virtual_mode ? g_clock.virtual_local_ms : host_local_ms();
}

} // namespace

std::int64_t days_from_civil(int y, int m, int d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // For 1970-01-01 the year is now 1969, so doy is 306, doe is 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int &y, int &m, int &d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

void use_host_time() {
  g_clock = ClockState{};
}

void use_virtual_time(const DateTime &start) {
  g_clock = ClockState{};
  g_clock.virtual_mode = true;
  g_clock.virtual_local_ms = to_ms(start);
}

bool is_virtual() {
  return g_clock.virtual_mode;
}

std::int64_t now_ms() {
  if (g_clock.virtual_mode) return g_clock.virtual_steady_ms;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void advance_ms(std::int64_t ms) {
  // Zero and negative steps are dropped, so virtual timers never run backwards.
  if (!g_clock.virtual_mode || ms <= 0) return;
  g_clock.virtual_local_ms += ms;
  g_clock.virtual_steady_ms += ms;
}

DateTime dos_now() {
  return from_ms(local_ms() + g_clock.offset_ms);
}

void set_dos_now(const DateTime &when) {
  // Measured against local time without the old offset, so a second call replaces the first
  // instead of adding to it.
  g_clock.offset_ms = to_ms(when) - local_ms();
}

void reset_offset() {
  g_clock.offset_ms = 0;
}

bool valid_date(int year, int month, int day) {
  static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int length = kLength[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= length;
}

int weekday_sunday0(int year, int month, int day) {
  std::int64_t days = days_from_civil(year, month, day); // 1970-01-01 was a Thursday
  // The remainder is negative before 1970, hence the + 7: day -1 gives (-1 + 7 + 4) % 7 = 3, a
  // Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

std::int64_t to_ms(const DateTime &t) {
  std::int64_t days = days_from_civil(t.year, t.month, t.day);
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.hundredths * 10;
}

DateTime from_ms(std::int64_t ms) {
  // Rounds down, also below zero, so that rest stays within one day: -1 ms becomes day -1 with
  // rest 86399999, which is 23:59:59.99.
  std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  std::int64_t rest = ms - days * 86400000;
  DateTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest % 1000 / 10);
  return t;
}

} // namespace mclock
