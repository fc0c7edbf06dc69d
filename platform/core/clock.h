// The one clock behind the DOS date and time, the AES timers and sound timing.
//
// Interactive runs follow the host's local time. Tests and the headless runner use a
// virtual clock that moves only when told (advance_ms), so "one minute later" costs
// nothing. Setting the DOS date or time moves an offset; the host clock is never set.
#pragma once

#include <cstdint>

namespace mclock {

struct DateTime {
  int year = 1980, month = 1, day = 1; // month 1..12
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Interactive mode: local host time, monotonic timers from the steady clock.
void use_host_time();
// Virtual mode: the DOS clock starts at `start`; nothing moves until advance_ms.
void use_virtual_time(const DateTime &start);
bool is_virtual();

// Milliseconds on a monotonic scale for timers (virtual: the virtual count).
std::int64_t now_ms();
// Virtual mode only: time moves forward by ms (ignored in host mode).
void advance_ms(std::int64_t ms);
// Host mode: sleeping happens in the front end; this tells it how long to block.

// The DOS clock: local time plus the offset that DOS's set date and set time moved.
DateTime dos_now();
// Makes dos_now() return `when` from this moment on (moves the offset only).
void set_dos_now(const DateTime &when);
// Forgets any offset (a fresh start of the program).
void reset_offset();

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t days_from_civil(int year, int month, int day);
void civil_from_days(std::int64_t days, int &year, int &month, int &day);

// Calendar helpers shared by the stand-in.
bool valid_date(int year, int month, int day);
int weekday_sunday0(int year, int month, int day); // 0 = Sunday, as DOS 2Ah gives in AL
std::int64_t to_ms(const DateTime &t);             // ms since 1970-01-01 00:00 (no time zone)
DateTime from_ms(std::int64_t ms);

} // namespace mclock
