// The DOS date and time (2Ah-2Dh) on the program's clock, and the bell (02h).
#include "platform/core/sound.h"
#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using DosClock = DosTest;

// Takes two calls, date first and then time, each packing two fields into a register: dx 0x0511
// from the date call is month 5, day 17. The parts belong to one moment only if the clock does not
// pass midnight between the calls, which a virtual clock guarantees.
mclock::DateTime read_clock() {
  std::uint16_t cx, dx;
  mclock::DateTime t;
  dos::dos_get_date(cx, dx);
  t.year = cx;
  t.month = dx >> 8;
  t.day = dx & 0xFF;
  dos::dos_get_time(cx, dx);
  t.hour = cx >> 8;
  t.minute = cx & 0xFF;
  t.second = dx >> 8;
  t.hundredths = dx & 0xFF;
  return t;
}

// Every field is zero-padded to a fixed width, so callers can cut the date out with substr(0, 10)
// and the time with substr(11).
std::string text(const mclock::DateTime &t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.hundredths);
  return buf;
}

TEST_F(DosClock, ReadsTheVirtualClockWhichMovesOnlyWhenTold) {
  // The fixture starts at 1990-05-17 10:15:37.50, a Thursday.
  dos::g_regs.ax = 0x2A00;
  // Called raw because dos_get_date hands back only cx and dx, while the weekday comes in AL.
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.cx, 1990);
  EXPECT_EQ(dos::g_regs.dx, (5 << 8) | 17);
  EXPECT_EQ(dos::g_regs.ax & 0xFF, 4); // weekday, 0 = Sunday
  EXPECT_EQ(dos::g_regs.error, 0);
  EXPECT_EQ(text(read_clock()), "1990-05-17 10:15:37.50");
  EXPECT_EQ(text(read_clock()), "1990-05-17 10:15:37.50");
  mclock::advance_ms(61000);
  EXPECT_EQ(text(read_clock()), "1990-05-17 10:16:38.50");
  // 14 hours on from 10:16 passes midnight, so the date has to move along with the time.
  mclock::advance_ms(14 * 3600000);
  EXPECT_EQ(text(read_clock()), "1990-05-18 00:16:38.50");
}

TEST_F(DosClock, SetHourAndMinuteKeepTheRestOfTheTime) {
  EXPECT_EQ(dos::dos_set_hour(8), ok(0));
  EXPECT_EQ(text(read_clock()), "1990-05-17 08:15:37.50");
  mclock::advance_ms(1000); // the seconds keep running
  EXPECT_EQ(text(read_clock()), "1990-05-17 08:15:38.50");
  EXPECT_EQ(dos::dos_set_minute(59), ok(0));
  EXPECT_EQ(text(read_clock()), "1990-05-17 08:59:38.50");
  // 256 + 8 has 8 as its low byte, so it would pass as a valid hour if the value were cut to a
  // byte before the range check.
  for (int bad_hour : {24, 99, -1, 256 + 8})
    EXPECT_EQ(dos::dos_set_hour(bad_hour), fails(0xFF)) << bad_hour;
  for (int bad_minute : {60, -1, 256 + 1})
    EXPECT_EQ(dos::dos_set_minute(bad_minute), fails(0xFF));
  EXPECT_EQ(text(read_clock()), "1990-05-17 08:59:38.50");
  // The raw call refuses seconds and hundredths out of range with AL = 0xFF, no carry.
  dos::g_regs.ax = 0x2D00;
  // 01:02 is a valid hour and minute, which leaves the 60 seconds as the only ground for refusal.
  dos::g_regs.cx = (1 << 8) | 2;
  dos::g_regs.dx = (60 << 8) | 0;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.ax & 0xFF, 0xFF);
  EXPECT_EQ(dos::g_regs.error, 0);
  // ax is loaded again because the previous answer overwrote AL; 5 seconds is valid, so here only
  // the 100 hundredths can be refused.
  dos::g_regs.ax = 0x2D00;
  dos::g_regs.dx = (5 << 8) | 100;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.ax & 0xFF, 0xFF);
}

TEST_F(DosClock, SetDateRefusesWhatDoesNotExistAndKeepsTheTime) {
  struct Case {
    int year, month, day;
    bool accepted;
  };
  const Case cases[] = {
      {1980, 1, 1, true},   {2099, 12, 31, true}, {1979, 12, 31, false}, {2100, 1, 1, false},
      {2000, 2, 29, true},  {2024, 2, 29, true},  {2023, 2, 29, false},  {1990, 6, 31, false},
      {1990, 4, 30, true},  {1990, 13, 1, false}, {1990, 0, 1, false},   {1990, 1, 0, false},
      {1990, 1, 32, false},
  };
  for (const auto &c : cases) {
    // Each case starts from the same moment, so an accepted date cannot leak into the next case
    // and a refused one has a known date to keep.
    mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 37, 50});
    dos::g_regs.ax = 0x2B00;
    dos::g_regs.cx = static_cast<std::uint16_t>(c.year);
    dos::g_regs.dx = static_cast<std::uint16_t>((c.month << 8) | c.day);
    dos::int21(dos::g_regs);
    EXPECT_EQ((dos::g_regs.ax & 0xFF) == 0, c.accepted) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(dos::g_regs.error, 0);
    auto now = read_clock();
    if (c.accepted) {
      // Packs the date into one number, 2024-02-29 becoming 20240229, to compare three fields at
      // once.
      EXPECT_EQ(now.year * 10000 + now.month * 100 + now.day,
                c.year * 10000 + c.month * 100 + c.day);
    } else {
      EXPECT_EQ(text(now).substr(0, 10), "1990-05-17");
    }
    EXPECT_EQ(text(now).substr(11), "10:15:37.50");
  }
}

TEST_F(DosClock, SetYearMonthDayPassTheOtherFieldsAsRead) {
  mclock::use_virtual_time(mclock::DateTime{1990, 6, 30, 12, 0, 0, 0});
  EXPECT_EQ(dos::dos_set_day(31), fails(0xFF));  // June has 30 days
  EXPECT_EQ(dos::dos_set_month(2), fails(0xFF)); // 30 February
  EXPECT_EQ(text(read_clock()).substr(0, 10), "1990-06-30");
  // The month has to change before the day: 31 was refused in June, but July takes it.
  EXPECT_EQ(dos::dos_set_month(7), ok(0));
  EXPECT_EQ(dos::dos_set_day(31), ok(0));
  EXPECT_EQ(dos::dos_set_year(2084), ok(0));
  EXPECT_EQ(text(read_clock()), "2084-07-31 12:00:00.00");
  EXPECT_EQ(dos::dos_set_year(2100), fails(0xFF));
  EXPECT_EQ(dos::dos_set_year(1979), fails(0xFF));
  // The low byte of 259 is 3, and 31 March exists, so a truncated month would be accepted.
  EXPECT_EQ(dos::dos_set_month(256 + 3), fails(0xFF)); // no wrapping into a valid month
  EXPECT_EQ(dos::dos_set_day(-1), fails(0xFF));
  EXPECT_EQ(text(read_clock()).substr(0, 10), "2084-07-31");
  dos::g_regs.ax = 0x2A00;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.ax & 0xFF, 1); // 31 July 2084 is a Monday
}

TEST_F(DosClock, SettingMovesAnOffsetNeverTheHostClock) {
  mclock::use_host_time();
  std::time_t before = std::time(nullptr);
  EXPECT_EQ(dos::dos_set_year(2050), ok(0));
  EXPECT_EQ(read_clock().year, 2050);
  std::time_t after = std::time(nullptr);
  // The few seconds allow for the test's own running time; a host clock really set to 2050 would
  // be off by far more.
  EXPECT_LT(after - before, 5); // the host's time is where it was
  mclock::reset_offset();
  std::tm local{};
  ::localtime_r(&after, &local);
  EXPECT_EQ(read_clock().year, local.tm_year + 1900);
}

TEST_F(DosClock, BellOnlyForCharacterSeven) {
  // The log is shared by the whole process, so it is emptied first to make the counts below cover
  // this test alone.
  sound::clear_log();
  dos::g_regs.ax = 0x0200;
  dos::g_regs.dx = 'A';
  dos::int21(dos::g_regs);
  EXPECT_TRUE(sound::log().empty());
  dos::dos_beep();
  ASSERT_EQ(sound::log().size(), 1u);
  EXPECT_EQ(sound::log()[0].kind, sound::Event::Bell);
}

} // namespace
} // namespace dostest
