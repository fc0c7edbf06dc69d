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
#include <functional>
#include <optional>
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
  // The first time (DTSTART, DTEND, DURATION, TRIGGER, RECURRENCE-ID) that could not be
  // read, if any: what the import passes over, a sync leaves as it is.
  std::optional<Notice> unread_time;
};

// An alarm of an event: at a time of its own, or minutes from each occurrence's start or end.
struct IcsTrigger {
  bool absolute = false;
  long at = 0; // absolute: local minutes since 1970; else minutes from the start or the end
  bool from_end = false;
  std::string description;
};

// An event as read: its texts and alarms once, and the local start of each occurrence taken
// (within the range where it is limited to it, less the excluded and replaced ones).
struct IcsEvent {
  int line = 0; // the VEVENT's first line
  std::string uid, summary, description;
  bool all_day = false;
  long length = 0; // minutes from each start to its end (all-day items: whole days)
  std::vector<IcsTrigger> triggers;
  std::vector<long> starts; // local minutes since 1970, in time order

  int days() const; // all-day items: the days each occurrence covers, 1 to 366
  // Its occurrence at starts[i], with the alarms on their days.
  Occurrence occurrence(std::size_t i) const;
};

struct IcsEvents {
  std::vector<IcsEvent> events; // in file order; those without an occurrence too
  std::vector<Notice> notices;
  int read = 0;                      // VEVENTs read
  std::optional<Notice> unread_time; // as IcsRead's
};

// Throws InputError for a file that is no iCalendar file or has a broken structure (a line
// that is no content line, a component without its end). An event whose DTSTART cannot be
// read is left out; a DTEND, DURATION or TRIGGER that cannot be read is passed over; each
// is told. `done_before`, when given, is told how far the text has been read (what lies
// before is not looked at again), so that the caller can give those pages back.
IcsEvents read_ics_events(std::string_view text, const IcsRange &range,
                          const std::function<void(std::size_t)> &done_before = {});
// The same with every occurrence made.
IcsRead read_ics(std::string_view text, const IcsRange &range);

} // namespace mirvo_data
