// The alarm alerts' texts.
#include "layouts/alarm_rules.h"

namespace alarm_rules {
namespace {

std::size_t length_of(const char *text) {
  std::size_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

// Starts at the alert's NUL, so the buffer must already hold a terminated text. What does not fit
// is dropped, leaving at most 199 characters and the NUL. Brackets and bars pass unchanged, so
// user text goes through append_alert_text instead.
void append(char *alert, const char *text) {
  std::size_t at = length_of(alert);
  for (; *text != 0 && at + 1 < kAlertBytes; ++text)
    alert[at++] = *text;
  alert[at] = 0;
}

// Two digits; with `blank` a leading zero shows as a blank (" 7"), as the clock shows it.
void append_two_digits(char *alert, int value, bool blank) {
  // Only the last two decimal digits show: 7 gives " 7" or "07", 0 gives " 0" or "00".
  const char digits[3] = {
      static_cast<char>(blank && value / 10 % 10 == 0 ? ' ' : '0' + value / 10 % 10),
      static_cast<char>('0' + value % 10), 0};
  append(alert, digits);
}

void title_and_time(char *alert, const char *agenda_name, std::uint16_t now) {
  alert[0] = 0;
  append(alert, "[1][ GEM Mirvo:  ");
  append_alert_text(alert, agenda_name);
  append(alert, " | Klokken er nu ");
  // High byte hour, low byte minute: 14 * 256 + 5 = 3589 shows as "14:05".
  append_two_digits(alert, now >> 8, true);
  append(alert, ":");
  append_two_digits(alert, now & 0xFF, false);
  append(alert, " | ");
}

// Puts a colon before the last two characters of the text: "kl. 1400" becomes "kl. 14:00".
void insert_colon_before_last_two(char *text) {
  const std::size_t length = length_of(text);
  if (length < 2 || length + 2 > kAlertBytes) return;
  // Works from the end backwards, so each character is copied before its place is overwritten.
  text[length + 1] = 0;
  text[length] = text[length - 1];
  text[length - 1] = text[length - 2];
  text[length - 2] = ':';
}

} // namespace

void append_alert_text(char *alert, const char *text) {
  std::size_t at = length_of(alert);
  for (; *text != 0 && at + 1 < kAlertBytes; ++text) {
    const char c = *text;
    alert[at++] = c == '[' ? '(' : c == ']' ? ')' : c == '|' ? '/' : c;
  }
  alert[at] = 0;
}

void daily_alarm_alert(char *alert, const char *agenda_name, std::uint16_t now) {
  title_and_time(alert, agenda_name, now);
  append(alert, "Du bad om en alarm!");
  append(alert, " ][ OK ]");
}

void slot_alarm_alert(char *alert, const char *agenda_name, std::uint16_t now,
                      const char *slot_time, const char *appointment) {
  title_and_time(alert, agenda_name, now);
  append(alert, "Du har en aftale kl. ");
  // Read up to a NUL, which a time filling its four-byte field lacks: the caller must pass a
  // terminated text.
  append_alert_text(alert, slot_time);
  // Must run before the next append, because it counts from the end of the whole alert: " 800"
  // becomes " 8:00".
  insert_colon_before_last_two(alert);
  append(alert, "| | ");
  append_alert_text(alert, appointment);
  append(alert, " ][ OK ]");
}

void reminder_alert(char *alert, const char *agenda_name) {
  alert[0] = 0;
  append(alert, "[1][ GEM Mirvo:  ");
  append_alert_text(alert, agenda_name);
  append(alert, " | Du bad om at se kalenderen. ][ Fortryd | OK ]");
}

} // namespace alarm_rules
