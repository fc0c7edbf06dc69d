// The program's one clock: calendar helpers, the virtual clock and the DOS offset.
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

// Expected weekdays follow the Gregorian rules carried back to year 1, whose first day is a
// Monday. The 1 March rows for 1900 and 2100 come right after a February of 28 days, so treating
// every fourth year as leap would put them one day out.
TEST(ClockCalendar, Weekdays) {
  struct Case {
    int year, month, day, weekday; // 0 = Sunday
  };
  const Case cases[] = {
      {1970, 1, 1, 4}, {2000, 1, 1, 6}, {1990, 5, 17, 4},  {1583, 1, 1, 6}, {1900, 3, 1, 4},
      {2100, 3, 1, 1}, {1986, 1, 1, 3}, {9999, 12, 31, 5}, {1, 1, 1, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(mclock::weekday_sunday0(c.year, c.month, c.day), c.weekday)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(ClockCalendar, ValidDates) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 and 2100 do
  // not. Zero and negative days or months must be refused, not wrapped into the previous month or
  // year.
  const Case cases[] = {
      {2000, 2, 29, true},  {1900, 2, 29, false}, {2100, 2, 29, false}, {2024, 2, 29, true},
      {2023, 2, 29, false}, {2023, 2, 28, true},  {1990, 4, 31, false}, {1990, 12, 31, true},
      {1990, 0, 1, false},  {1990, 13, 1, false}, {1990, 1, 0, false},  {1990, 1, -1, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(mclock::valid_date(c.year, c.month, c.day), c.valid)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(ClockCalendar, MillisecondsRoundTrip) {
  EXPECT_EQ(mclock::to_ms({1970, 1, 2, 0, 0, 0, 0}), 86400000);
  EXPECT_EQ(mclock::to_ms({1583, 1, 1, 0, 0, 0, 0}), -12212553600000LL);
  // Hundredths count as 10 ms each, so 99 of them end 10 ms short of the next second.
  EXPECT_EQ(mclock::to_ms({2099, 12, 31, 23, 59, 59, 99}), 4102444799990LL);
  // The 1969 sample lies at -10 ms. Splitting a negative count into fields has to round down to
  // the earlier day; rounding towards zero would land in 1970.
  const mclock::DateTime samples[] = {
      {1583, 1, 1, 0, 0, 0, 0},      {1969, 12, 31, 23, 59, 59, 99}, {1980, 1, 1, 0, 0, 0, 0},
      {2000, 2, 29, 12, 34, 56, 78}, {2099, 12, 31, 23, 59, 59, 99}, {9999, 12, 31, 0, 0, 0, 1},
  };
  for (const auto &t : samples) {
    mclock::DateTime back = mclock::from_ms(mclock::to_ms(t));
    EXPECT_EQ(back.year, t.year);
    EXPECT_EQ(back.month, t.month);
    EXPECT_EQ(back.day, t.day);
    EXPECT_EQ(back.hour, t.hour);
    EXPECT_EQ(back.minute, t.minute);
    EXPECT_EQ(back.second, t.second);
    EXPECT_EQ(back.hundredths, t.hundredths);
  }
}

class Clock : public ::testing::Test {
protected:
  // The clock is shared by the whole process, so a virtual time left on would freeze it for tests
  // that run later.
  void TearDown() override { mclock::use_host_time(); }
};

TEST_F(Clock, VirtualTimeMovesOnlyWhenTold) {
  mclock::use_virtual_time({1990, 5, 17, 10, 15, 0, 0});
  EXPECT_TRUE(mclock::is_virtual());
  // The virtual timer counts from the start of virtual time, not from 1970, while the DOS date
  // carries the calendar value.
  EXPECT_EQ(mclock::now_ms(), 0);
  EXPECT_EQ(mclock::to_ms(mclock::dos_now()), mclock::to_ms({1990, 5, 17, 10, 15, 0, 0}));
  mclock::advance_ms(0);
  mclock::advance_ms(-5000); // time never runs back
  EXPECT_EQ(mclock::now_ms(), 0);
  // 61 seconds carry into the minutes: 10:15:00 becomes 10:16:01.
  mclock::advance_ms(61000);
  EXPECT_EQ(mclock::now_ms(), 61000);
  mclock::DateTime t = mclock::dos_now();
  EXPECT_EQ(t.minute, 16);
  EXPECT_EQ(t.second, 1);
}

TEST_F(Clock, DosOffsetFollowsTheClockAndIsForgotten) {
  mclock::use_virtual_time({1990, 5, 17, 10, 15, 0, 0});
  mclock::set_dos_now({2001, 1, 1, 0, 0, 0, 0});
  mclock::advance_ms(90000);
  EXPECT_EQ(mclock::to_ms(mclock::dos_now()), mclock::to_ms({2001, 1, 1, 0, 1, 30, 0}));
  EXPECT_EQ(mclock::now_ms(), 90000); // timers are not moved by setting the date
  // Only the shift made by setting the date goes; the 90 seconds already advanced stay, giving
  // 10:16:30.
  mclock::reset_offset();
  EXPECT_EQ(mclock::to_ms(mclock::dos_now()), mclock::to_ms({1990, 5, 17, 10, 16, 30, 0}));
  // A fresh virtual start forgets the offset too.
  mclock::set_dos_now({2050, 1, 1, 0, 0, 0, 0});
  mclock::use_virtual_time({1995, 3, 3, 3, 3, 3, 0});
  EXPECT_EQ(mclock::dos_now().year, 1995);
}

TEST_F(Clock, HostTimeIsLocalTimeAndIgnoresAdvance) {
  mclock::use_host_time();
  EXPECT_FALSE(mclock::is_virtual());
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  mclock::DateTime t = mclock::dos_now();
  std::int64_t expected = mclock::to_ms({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                         local.tm_hour, local.tm_min, local.tm_sec, 0});
  // std::time gives whole seconds and the clock is read slightly later, hence a tolerance instead
  // of equality.
  EXPECT_LT(std::llabs(mclock::to_ms(t) - expected), 3000);
  std::int64_t before = mclock::now_ms();
  mclock::advance_ms(3600000);
  EXPECT_LT(mclock::now_ms() - before, 1000);
}

} // namespace
