// Reading appointments from iCalendar files (RFC 5545): the VEVENTs with their VALARMs,
// recurring ones expanded, every time turned into the local time of this computer.
//
// Times: a time in UTC ("...Z") and a time with a TZID are turned into this computer's
// local time (the TZ setting, as Mirvo's clock reads it). A TZID is looked up in the
// file's own VTIMEZONE first, then in the system's time-zone database (/usr/share/zoneinfo,
// also for names such as "/mozilla.org/.../Europe/Copenhagen"); a zone found in neither is
// told and its times are taken as they stand. Times without either ("floating") and dates
// are taken as they stand. Recurrences are expanded in the event's own zone, so that a
// weekly 9:00 stays at 9:00 over a change to summer time there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mirvo_data/import_text.h"
#include "platform/core/clock.h"

namespace mirvo_data {

// Days since 1970-01-01 of a date, and back (the clock's own arithmetic).
inline long days_from_civil(int year, int month, int day) {
  return static_cast<long>(mclock::days_from_civil(year, month, day));
}
inline void civil_from_days(long days, int &year, int &month, int &day) {
  mclock::civil_from_days(days, year, month, day);
}

struct AlarmAt {
  long day = 0;   // local day it falls on
  int minute = 0; // minute of that day
  std::string description;
};

// One occurrence of an event, in local time.
struct Occurrence {
  int line = 0; // the VEVENT's first line
  std::string uid;
  std::string summary, description; // UTF-8, unescaped
  bool all_day = false;
  long day = 0;   // local day of the start
  int minute = 0; // minute of the day of the start; 0 for all-day items
  int days = 1;   // all-day items: the days they cover
  std::vector<AlarmAt> alarms;
};

struct IcsRange {
  long first_day = 0, last_day = 0; // local days, both included
  bool singles_too = false;         // false: only recurring events are limited to the range
  // More appointments than this (an all-day item counted once for each day it covers) and
  // the file is refused ("give a shorter --from/--to").
  std::size_t max_items = 200000;
};

struct IcsRead {
  std::vector<Occurrence> items; // in file order, each event's occurrences in time order
  std::vector<Notice> notices;
  int events = 0; // VEVENTs read
};

// Throws InputError for a file that is no iCalendar file or has a broken line.
IcsRead read_ics(std::string_view text, const IcsRange &range);

} // namespace mirvo_data
