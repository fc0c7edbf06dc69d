// What the stored alarm fields mean, shared by the calendar's alarm check and the alarm
// service: a time text as a time of day, when an alarm is due, when the daily alarm counts
// as given, the texts of the alarm alerts, and the two tunes that announce them.
//
// Plain functions over fixed buffers, no heap: the accessory calls them as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace alarm_rules {

// [SECTION] Times

inline constexpr std::uint16_t kNoTime = 0xFFFF; // an empty field: later than any time of day
inline constexpr std::uint8_t kGivenMark = 65;   // 'A': announced

// A stored time field (four bytes: HHMM, NUL-ended when shorter) as hour * 256 + minute: the
// first two bytes the hour, the next two the minute, blanks and NULs counting as nothing;
// an empty text is kNoTime. Three digits "730" read as hour 73, never reached.
inline std::uint16_t time_of_text(const char *text) {
  if (text[0] == 0) return kNoTime;
  auto number = [](const char *digits) {
    std::int16_t value = 0;
    for (int i = 0; i < 2; ++i) {
      auto c = static_cast<unsigned char>(digits[i]);
      if (c == ' ' || c == 0) continue;
      value = static_cast<std::int16_t>(value * 10 + (c - 48));
    }
    return value;
  };
  return static_cast<std::uint16_t>(number(text) * 256 + number(text + 2));
}

// A slot alarm or reminder falls due once its time has come, until it is marked given.
constexpr bool is_due(std::uint16_t time, std::uint8_t given, std::uint16_t now) {
  return given == 0 && time <= now;
}

// The daily alarm's given flag as the settings file is read: it holds only for the day it
// was written and only once the alarm's time has come, so the alarm sounds once a day.
constexpr bool daily_alarm_given(std::uint16_t given, std::uint16_t date_stamp,
                                 std::uint16_t alarm_time, std::uint16_t now,
                                 std::uint16_t today_stamp) {
  return given != 0 && !(now < alarm_time) && date_stamp == today_stamp;
}

// [SECTION] Alert texts (GEM alert strings in the program's 8-bit set)

inline constexpr std::size_t kAlertBytes = 200;

// Appends a user's text (an agenda name, a slot time, an appointment): the alert's own
// brackets and line bar become "(", ")" and "/", so that no stored text can change the
// alert's lines or buttons. The alert never runs past kAlertBytes.
void append_alert_text(char *alert, const char *text);

// "[1][ GEM Mirvo:  NAME | Klokken er nu HH:MM | Du bad om en alarm! ][ OK ]"
void daily_alarm_alert(char *alert, const char *agenda_name, std::uint16_t now);
// "[1][ GEM Mirvo:  NAME | Klokken er nu HH:MM | Du har en aftale kl. HH:MM| | TEXT ][ OK ]",
// with the colon put in two places before the end of the slot time as it is stored.
void slot_alarm_alert(char *alert, const char *agenda_name, std::uint16_t now,
                      const char *slot_time, const char *appointment);
// "[1][ GEM Mirvo:  NAME | Du bad om at se kalenderen. ][ Fortryd | OK ]"
void reminder_alert(char *alert, const char *agenda_name);

// [SECTION] Tunes: (frequency Hz, ticks); 20000 Hz is a rest, frequency 0 ends the tune.

struct TuneNote {
  std::int16_t frequency;
  std::int16_t ticks;
};

#define MIRVO_PAIR7                                                                                \
  {586, 1}, {782, 1}, {586, 1}, {782, 1}, {586, 1}, {782, 1}, {586, 1}, {782, 1}, {586, 1},        \
      {782, 1}, {586, 1}, {782, 1}, {586, 1}, {                                                    \
    782, 1                                                                                         \
  }
// A slot alarm or a reminder.
inline constexpr TuneNote kAppointmentTune[] = {
    MIRVO_PAIR7, {20000, 10}, MIRVO_PAIR7, {20000, 10}, MIRVO_PAIR7, {0, 0},
};
#undef MIRVO_PAIR7

#define MIRVO_RISE                                                                                 \
  {522, 3}, {658, 3}, {782, 3}, {                                                                  \
    930, 3                                                                                         \
  }
// The daily alarm.
inline constexpr TuneNote kAlarmTune[] = {
    MIRVO_RISE, {20000, 10}, MIRVO_RISE, {20000, 10}, MIRVO_RISE, {0, 0},
};
#undef MIRVO_RISE

static_assert(sizeof kAppointmentTune / sizeof(TuneNote) == 44 + 1);
static_assert(sizeof kAlarmTune / sizeof(TuneNote) == 14 + 1);

// The player waits this long per tick before the next note (the program's evnt_timer).
inline constexpr int kTuneWaitPerTickMs = 30;

} // namespace alarm_rules
