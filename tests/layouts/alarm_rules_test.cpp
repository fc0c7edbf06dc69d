// The alarm rules the calendar and the alarm service share: stored time texts, when an
// alarm is due and when the daily alarm counts as given, and the alerts' texts.
#include <gtest/gtest.h>

#include <string>

#include "layouts/alarm_rules.h"

namespace {

using namespace alarm_rules;

TEST(AlarmRules, StoredTimesReadAsTheCalendarReadsThem) {
  struct Case {
    const char text[5];
    std::uint16_t time;
  } cases[] = {
      {"", kNoTime},     {"1400", 14 * 256},      {"0730", 7 * 256 + 30},
      {" 800", 8 * 256}, {"730", 73 * 256}, // three digits: hour 73, never reached
      {"7", 7 * 256},    {"2359", 23 * 256 + 59}, {" 9 5", 9 * 256 + 5},
  };
  for (const Case &c : cases)
    EXPECT_EQ(time_of_text(c.text), c.time) << "\"" << c.text << "\"";
}

TEST(AlarmRules, DueAndGiven) {
  EXPECT_TRUE(is_due(14 * 256, 0, 14 * 256));
  EXPECT_TRUE(is_due(13 * 256, 0, 14 * 256)); // late: announced at the next check
  EXPECT_FALSE(is_due(14 * 256 + 1, 0, 14 * 256));
  EXPECT_FALSE(is_due(14 * 256, kGivenMark, 15 * 256));
  EXPECT_FALSE(is_due(kNoTime, 0, 23 * 256 + 59));
  const std::uint16_t today = 3 * 256 + 12, alarm = 7 * 256 + 30;
  EXPECT_TRUE(daily_alarm_given(1, today, alarm, 8 * 256, today));
  EXPECT_FALSE(daily_alarm_given(0, today, alarm, 8 * 256, today));
  EXPECT_FALSE(daily_alarm_given(1, today - 1, alarm, 8 * 256, today)); // another day
  EXPECT_FALSE(daily_alarm_given(1, today, alarm, 7 * 256, today));     // before its time
}

TEST(AlarmRules, AlertTexts) {
  char alert[kAlertBytes];
  daily_alarm_alert(alert, "STANDARD", 7 * 256 + 30);
  EXPECT_STREQ(alert,
               "[1][ GEM Mirvo:  STANDARD | Klokken er nu  7:30 | Du bad om en alarm! ][ OK ]");
  slot_alarm_alert(alert, "STANDARD", 13 * 256 + 55, "1400", "Tandl\xB4ge");
  EXPECT_STREQ(alert, "[1][ GEM Mirvo:  STANDARD | Klokken er nu 13:55 | Du har en aftale kl. "
                      "14:00| | Tandl\xB4ge ][ OK ]");
  // A short slot time still gets its colon two places from the end; stored brackets and bars
  // cannot make lines or buttons.
  slot_alarm_alert(alert, "A|B", 0, "9", "[x]|y");
  EXPECT_STREQ(alert, "[1][ GEM Mirvo:  A/B | Klokken er nu  0:00 | Du har en aftale kl.: 9| | "
                      "(x)/y ][ OK ]");
  reminder_alert(alert, "ARBEJDE");
  EXPECT_STREQ(alert, "[1][ GEM Mirvo:  ARBEJDE | Du bad om at se kalenderen. ][ Fortryd | OK ]");
}

} // namespace
