// [SECTION] index: Items / The drive's side / The vdir's side / Writing the month files /
// sync_agenda
//
// An agenda's items are the appointment lines and the note lines of its day pages from the
// first day of the month three months back (older months are purged by Mirvo) to a year on.
// In the vdir each occurrence of an event in that range is an item of its own: a timed one
// an appointment line (its SUMMARY at its time, the first VALARM of its day the line's
// alarm), an all-day one a note line on each day it covers (its SUMMARY). Reminders and
// the description go nowhere: they stay where they are.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "mirvo_data/cli.h"
#include "mirvo_data/content_lines.h"
#include "mirvo_data/drive_writer.h"
#include "mirvo_data/exports.h"
#include "mirvo_data/import.h"
#include "mirvo_data/import_text.h"
#include "mirvo_data/read_ical.h"
#include "mirvo_data/sync/item_text.h"
#include "mirvo_data/sync/pair_files.h"
#include "mirvo_data/sync/pairs.h"
#include "platform/dos/names.h"

namespace mirvo_data::sync {
namespace {

namespace fs = std::filesystem;

constexpr int kSlotText = 30; // an appointment line
constexpr const char *kUntitled = "(uden titel)";
// Parts the file name, day and minute in an item's key; file_of_key cuts at the first one.
constexpr char kSep = '\x1f';

// [SECTION] Items

struct Content {
  bool note = false;
  long day = 0;
  int minute = 0;           // lines: the start
  std::optional<int> alarm; // lines: the alarm's minute of the day
  std::string text8;
};

// The text form used for comparing and for the state. A line on day 20000 at 9:00 with an alarm at
// 8:45 becomes "S|20000|540|525|text", without an alarm "S|20000|540||text". The text comes last,
// so a bar inside it needs no escape.
std::string encode(const Content &c) {
  if (c.note) return "N|" + std::to_string(c.day) + "|" + c.text8;
  return "S|" + std::to_string(c.day) + "|" + std::to_string(c.minute) + "|" +
         (c.alarm ? std::to_string(*c.alarm) : std::string()) + "|" + c.text8;
}

// The inverse of encode(Content), empty for what it cannot take apart. Stored state passes through
// here, so a missing field or a number out of range has to end as an empty result and not as an
// exception.
std::optional<Content> decode(const std::string &s) {
  Content c;
  std::vector<std::string> f;
  std::size_t start = 0;
  const std::size_t fields = !s.empty() && s[0] == 'N' ? 3 : 5;
  while (f.size() + 1 < fields) {
    const std::size_t bar = s.find('|', start);
    if (bar == std::string::npos) return std::nullopt;
    f.push_back(s.substr(start, bar - start));
    start = bar + 1;
  }
  f.push_back(s.substr(start));
  try {
    c.note = f[0] == "N";
    // A first field such as "NX" is cut into three fields yet is no note; it has to be refused
    // before f[4] is touched.
    if (!c.note && f[0] != "S") return std::nullopt;
    c.day = std::stol(f[1]);
    if (c.note) {
      c.text8 = f[2];
    } else {
      c.minute = std::stoi(f[2]);
      if (!f[3].empty()) c.alarm = std::stoi(f[3]);
      c.text8 = f[4];
    }
  } catch (const std::exception &) {
    return std::nullopt;
  }
  return c;
}

struct Place {
  long day = 0;
  bool note = false;
  int index = 0; // the line or the note line
};

// Index 3 on day 20000 is "D20000S3" as an appointment line and "D20000N3" as a note line.
std::string encode(const Place &p) {
  return "D" + std::to_string(p.day) + (p.note ? "N" : "S") + std::to_string(p.index);
}

std::optional<Place> decode_place(const std::string &s) {
  Place p;
  const std::size_t at = s.find_first_of("NS", 1);
  if (s.empty() || s[0] != 'D' || at == std::string::npos) return std::nullopt;
  try {
    p.day = std::stol(s.substr(1, at - 1));
    p.note = s[at] == 'N';
    p.index = std::stoi(s.substr(at + 1));
  } catch (const std::exception &) {
    return std::nullopt;
  }
  // The bound depends on the kind of line. Callers index the page's arrays with the result without
  // another check, so nothing outside them may pass.
  const int limit = p.note ? calfile::kNoteLines : calfile::kSlotsPerDay;
  if (p.index < 0 || p.index >= limit) return std::nullopt;
  return p;
}

std::string file_of_key(const std::string &key) {
  return key.substr(0, key.find(kSep));
}

std::string ics_date(long day) {
  int y = 0, m = 0, d = 0;
  civil_from_days(day, y, m, d);
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
  return b;
}

// A text as the vdir's side would show it: through UTF-8 and back, so that both spellings
// of æ and å compare equal.
std::string normal(const std::string &text8, int width) {
  return to_program_text(utf8(text8), static_cast<std::size_t>(width)).text8;
}

long today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void sync_range(long &first, long &last) {
  int y = 0, m = 0, d = 0;
  civil_from_days(today(), y, m, d);
  // On 15 February 2025 `fm` is -1, which becomes 11 of 2024, so the range starts on 1 November
  // 2024 and ends on 14 February 2026.
  int fm = m - 3, fy = y;
  if (fm < 1) {
    fm += 12;
    --fy;
  }
  first = days_from_civil(fy, fm, 1);
  // The day is held within next year's month: from 29 February 2024 the end is counted from 28
  // February 2025, which makes the 27th the last day.
  last = days_from_civil(y + 1, m, std::min(d, month_length(y + 1, m))) - 1;
}

// [SECTION] The drive's side

std::vector<DriveItem> drive_items(const std::map<long, DayPage> &pages, long first, long last) {
  std::vector<DriveItem> out;
  for (const auto &[day, page] : pages) {
    if (day < first || day > last) continue;
    for (int s = 0; s < calfile::kSlotsPerDay; ++s) {
      const auto i = static_cast<std::size_t>(s);
      if (page.appointments[i].empty()) continue;
      const auto start = time_text(page.slot_times[i]).minutes;
      if (!start) continue; // a line whose time is no time cannot be placed in a calendar
      Content c;
      c.day = day;
      c.minute = *start;
      c.alarm = time_text(page.alarms[i]).minutes;
      c.text8 = normal(page.appointments[i], kSlotText);
      out.push_back(DriveItem{encode(Place{day, false, s}), encode(c)});
    }
    for (int n = 0; n < calfile::kNoteLines; ++n) {
      const auto i = static_cast<std::size_t>(n);
      if (page.notes[i].empty()) continue;
      Content c;
      c.note = true;
      c.day = day;
      c.text8 = normal(page.notes[i], calfile::kNoteFieldBytes);
      out.push_back(DriveItem{encode(Place{day, true, n}), encode(c)});
    }
  }
  return out;
}

void clear_place(DayPage &page, const Place &p) {
  const auto i = static_cast<std::size_t>(p.index);
  if (p.note) {
    page.notes[i].clear();
    return;
  }
  // An emptied line also gets its default time back, so that it is free for place_item and keeps
  // no time of the old item.
  page.appointments[i].clear();
  page.alarms[i].clear();
  page.given[i] = 0;
  page.slot_times[i] = calfile::kDefaultSlotTimes[p.index];
}

void set_line(DayPage &page, int s, const Content &c) {
  const auto i = static_cast<std::size_t>(s);
  page.appointments[i] = c.text8;
  // Compared as minutes, so a time that already means the same stays spelled as it is on the page.
  if (time_text(page.slot_times[i]).minutes != c.minute) page.slot_times[i] = hhmm(c.minute);
  const std::string alarm = c.alarm ? hhmm(*c.alarm) : std::string();
  if (page.alarms[i] != alarm) {
    page.alarms[i] = alarm;
    page.given[i] = 0;
  }
}

// Where import would put it: a whole hour from 8 to 18 on its own line, another time on the
// free line nearest its hour (later lines first) with its time; all-day items on the first
// free note line. A line the last sync's state names stays free until the state no longer
// does: were it taken now and the sync stopped before its state is written, the next sync
// would take the new item for an edit of the one the state remembers there.
std::optional<Place> place_item(DayPage &page, const Content &c,
                                const std::set<std::string> &reserved) {
  // Writes the item into the page as well as choosing its line, so each call sees what the calls
  // before it have taken.
  if (c.note) {
    for (int n = 0; n < calfile::kNoteLines; ++n)
      if (page.notes[static_cast<std::size_t>(n)].empty() &&
          !reserved.count(encode(Place{c.day, true, n}))) {
        page.notes[static_cast<std::size_t>(n)] = c.text8;
        return Place{c.day, true, n};
      }
    return std::nullopt;
  }
  // A line with an alarm but no text is not taken either, since set_line would overwrite that
  // alarm.
  auto free = [&](int s) {
    return page.appointments[static_cast<std::size_t>(s)].empty() &&
           page.alarms[static_cast<std::size_t>(s)].empty() &&
           !reserved.count(encode(Place{c.day, false, s}));
  };
  // 9:30 is minute 570, hour 9, index 1. Hours before 8 give the first line and late ones the
  // last.
  const int home = std::clamp(c.minute / 60 - 8, 0, calfile::kSlotsPerDay - 1);
  for (int d = 0; d < 2 * calfile::kSlotsPerDay; ++d) {
    // Odd steps go down the page and even ones back up: home, +1, -1, +2, -2 and so on. Twice the
    // number of lines is enough steps to reach the far end from either edge; offsets off the page
    // are passed over.
    const int s = home + (d % 2 == 1 ? (d + 1) / 2 : -(d / 2));
    if (s >= 0 && s < calfile::kSlotsPerDay && free(s)) {
      set_line(page, s, c);
      return Place{c.day, false, s};
    }
  }
  return std::nullopt;
}

// [SECTION] The vdir's side

struct Unit {
  std::string file;
  Content content;
  bool recurring = false; // of a series: changes become overrides, deletions EXDATEs
};

// Falls back from the summary to the first non-empty line of the description, then to the fixed
// title, since a line without text would not count as an item in drive_items.
std::string title_of(const Occurrence &o) {
  if (!o.summary.empty()) return o.summary;
  for (const std::string &l : split_lines(o.description))
    if (!l.empty()) return l;
  return kUntitled;
}

// The answer holds for the whole file. A lone RECURRENCE-ID counts too, as such an event replaces
// one occurrence of a series.
bool is_recurring(const std::string &text) {
  ItemText doc(text);
  for (const auto &b : doc.blocks("VCALENDAR"))
    for (const auto &e : doc.blocks("VEVENT", b))
      if (doc.find(e, "RRULE") || doc.find(e, "RDATE") || doc.find(e, "RECURRENCE-ID")) return true;
  return false;
}

void units_of(const std::string &file, const IcsRead &read, bool recurring,
              std::map<std::string, Unit> &units, std::vector<VdirItem> &items) {
  for (const Occurrence &o : read.items) {
    // An all-day item gives one unit for each day it covers, each with a key of its own; a timed
    // one gives a single unit on its start day, however long it lasts.
    const int days = o.all_day ? std::max(1, o.days) : 1;
    for (int d = 0; d < days; ++d) {
      Unit u;
      u.file = file;
      u.recurring = recurring;
      u.content.day = o.day + d;
      if (o.all_day) {
        u.content.note = true;
        u.content.text8 = to_program_text(title_of(o), calfile::kNoteFieldBytes).text8;
      } else {
        u.content.minute = o.minute;
        // Only an alarm on the day of the start can be shown, because the line holds a minute of
        // that same day; one from the evening before is passed over.
        for (const AlarmAt &a : o.alarms)
          if (a.day == o.day) {
            u.content.alarm = a.minute;
            break;
          }
        u.content.text8 = to_program_text(title_of(o), kSlotText).text8;
      }
      // Day and time are part of the key, so an occurrence moved in the calendar appears under
      // another key. For a.ics on day 20000 at 9:00 the parts are "a.ics", "20000" and "540"; an
      // all-day item has "A" for the minute.
      const std::string key = file + kSep + std::to_string(u.content.day) + kSep +
                              (o.all_day ? std::string("A") : std::to_string(o.minute));
      // Two occurrences of one file with the same start share a key; the first stands for both.
      if (units.count(key)) continue;
      items.push_back(VdirItem{key, encode(u.content)});
      units.emplace(key, std::move(u));
    }
  }
}

// The VEVENT an occurrence comes from: the override of its day, else the master.
std::optional<ItemText::Block> event_of(const ItemText &doc, long day, bool want_override,
                                        bool &is_override) {
  // The master is the first VEVENT without a RECURRENCE-ID. With `want_override` false it is
  // returned even when the day has an override.
  std::optional<ItemText::Block> master;
  is_override = false;
  for (const auto &cal : doc.blocks("VCALENDAR"))
    for (const auto &e : doc.blocks("VEVENT", cal)) {
      auto rid = doc.find(e, "RECURRENCE-ID");
      if (!rid) {
        if (!master) master = e;
        continue;
      }
      if (want_override && doc.value_of(*rid).substr(0, 8) == ics_date(day)) {
        is_override = true;
        return e;
      }
    }
  return master;
}

// The date-time of the master's start moved to another day, keeping the time and the zone.
std::string start_on(const ItemText &doc, std::size_t dtstart, long day) {
  // "20240902T090000Z" moved to 4 October 2024 gives "20241004T090000Z"; a plain date has nothing
  // after its eight digits and gives the new date alone.
  const std::string v = doc.value_of(dtstart);
  return ics_date(day) + (v.size() > 8 ? v.substr(8) : std::string());
}

std::string params_of(const ItemText &doc, std::size_t line) {
  const std::string head = doc.head_of(line);
  const std::size_t semi = head.find(';');
  return semi == std::string::npos ? std::string() : head.substr(semi);
}

void set_stamp(ItemText &doc, const ItemText::Block &e) {
  if (auto s = doc.find(e, "DTSTAMP")) doc.set_line(*s, "DTSTAMP:" + utc_stamp_now());
}

// An override of the series for one occurrence, made from the master.
std::optional<ItemText::Block> make_override(ItemText &doc, const ItemText::Block &master,
                                             long day) {
  auto dtstart = doc.find(master, "DTSTART");
  if (!dtstart) return std::nullopt;
  const std::string when = start_on(doc, *dtstart, day);
  const std::string params = params_of(doc, *dtstart);
  std::vector<std::string> lines;
  // Counts open components. The VEVENT's own properties are at depth 1 and those of a VALARM at 2,
  // so that nested lines are copied unchanged.
  int depth = 0;
  for (std::size_t i = master.begin; i <= master.end; ++i) {
    const std::string n = doc.name_of(i);
    if (n == "BEGIN") ++depth;
    // An override stands for one occurrence, so the lines that spread the series are left out; an
    // RRULE copied along would start a second series.
    if (depth == 1 &&
        (n == "RRULE" || n == "RDATE" || n == "EXDATE" || n == "EXRULE" || n == "RECURRENCE-ID"))
      continue;
    if (n == "END") --depth;
    if (depth == 1 && n == "DTSTART") {
      // Start and RECURRENCE-ID are the same here: the occurrence stays at its time, and the ID
      // tells a calendar which one of the series it replaces.
      lines.push_back("DTSTART" + params + ":" + when);
      lines.push_back("RECURRENCE-ID" + params + ":" + when);
      continue;
    }
    if (depth == 1 && n == "DTSTAMP") {
      lines.push_back("DTSTAMP:" + utc_stamp_now());
      continue;
    }
    if (depth == 1 && n == "DTEND") {
      // The end moves with the start, so that the occurrence keeps its length.
      const std::string start = doc.value_of(*dtstart), end = doc.value_of(i);
      auto day_of = [](const std::string &v) -> std::optional<long> {
        if (v.size() < 8 ||
            !std::all_of(v.begin(), v.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
          return std::nullopt;
        return days_from_civil(std::stoi(v.substr(0, 4)), std::stoi(v.substr(4, 2)),
                               std::stoi(v.substr(6, 2)));
      };
      // The end is shifted by as many days as the start. From 2 to 3 September, moved to 4
      // October, it becomes 5 October with its time of day kept. A DURATION needs no such step and
      // is copied like other lines.
      const auto s0 = day_of(start), e0 = day_of(end);
      if (s0 && e0) {
        lines.push_back(doc.head_of(i) + ":" + ics_date(*e0 + (day - *s0)) + end.substr(8));
        continue;
      }
    }
    lines.push_back(doc.logical(i));
  }
  // Goes in behind the master, so the master's own line numbers still hold. The block returned
  // covers the inserted lines, the last one included.
  const std::size_t at = master.end + 1;
  doc.insert(at, lines);
  return ItemText::Block{at, at + lines.size() - 1};
}

void add_exdate(ItemText &doc, const ItemText::Block &master, long day) {
  auto dtstart = doc.find(master, "DTSTART");
  if (!dtstart) return;
  // Written with the parameters and time of DTSTART, because an EXDATE takes out an occurrence
  // only when it names that very start.
  doc.insert(*dtstart + 1,
             {"EXDATE" + params_of(doc, *dtstart) + ":" + start_on(doc, *dtstart, day)});
}

void set_summary(ItemText &doc, const ItemText::Block &e, const std::string &text8) {
  const std::string value = ical_text(utf8(text8));
  if (auto s = doc.find(e, "SUMMARY"))
    doc.set_value(*s, value);
  else
    doc.insert(e.end, {"SUMMARY:" + value});
}

// The event's first alarm set to `alarm` minutes of the day (the start at `start`), made or
// removed as needed; the other alarms stay.
void set_alarm(ItemText &doc, const ItemText::Block &e, int start, std::optional<int> alarm,
               const std::string &text8) {
  auto alarms = doc.blocks("VALARM", e);
  if (!alarm) {
    if (!alarms.empty()) doc.erase(alarms[0].begin, alarms[0].end - alarms[0].begin + 1);
    return;
  }
  // Minutes relative to the start: an alarm at 8:45 for 9:00 is 525 - 540 = -15. An existing
  // TRIGGER line is replaced whole, so that a parameter such as RELATED=END or VALUE=DATE-TIME
  // does not stay and change the meaning.
  const std::string trigger = "TRIGGER:" + ical_duration(*alarm - start);
  if (!alarms.empty()) {
    if (auto t = doc.find(alarms[0], "TRIGGER"))
      doc.set_line(*t, trigger);
    else
      doc.insert(alarms[0].end, {trigger});
    return;
  }
  doc.insert(e.end, {"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:" + ical_text(utf8(text8)),
                     trigger, "END:VALARM"});
}

std::string new_event(const std::string &uid, const Content &c) {
  std::string out;
  auto line = [&](const std::string &l) { out += fold_line(l); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Mirvo//mirvo-data sync//EN");
  line("BEGIN:VEVENT");
  line("UID:" + uid);
  line("DTSTAMP:" + utc_stamp_now());
  if (c.note) {
    line("DTSTART;VALUE=DATE:" + ics_date(c.day));
    // DTEND is the first day no longer covered, so the next day makes this a one-day event.
    line("DTEND;VALUE=DATE:" + ics_date(c.day + 1));
    line("SUMMARY:" + ical_text(utf8(c.text8)));
    line("TRANSP:TRANSPARENT");
  } else {
    // Neither a Z nor a TZID: a floating time, which the reader takes as it stands, so the next
    // sync sees the same minute.
    line("DTSTART:" + ics_date(c.day) + "T" + hhmm(c.minute) + "00");
    line("DURATION:PT1H");
    line("SUMMARY:" + ical_text(utf8(c.text8)));
    if (c.alarm) {
      line("BEGIN:VALARM");
      line("ACTION:DISPLAY");
      line("DESCRIPTION:" + ical_text(utf8(c.text8)));
      line("TRIGGER:" + ical_duration(*c.alarm - c.minute));
      line("END:VALARM");
    }
  }
  line("END:VEVENT");
  line("END:VCALENDAR");
  return out;
}

// [SECTION] Writing the month files

struct MonthFile {
  // `bytes` is the file as read, patched day by day in write_months, so days that did not change
  // keep their records. `slot_of_day` leads from a day of the month to its slot in the directory;
  // an empty `dos_name` marks a month that has no file yet.
  std::vector<std::uint8_t> bytes;
  std::map<int, int> slot_of_day;
  std::string dos_name;
};

std::string host_name_for(const FolderWriter &folder, const std::string &canonical) {
  std::vector<std::string> all, found;
  folder.names(all);
  // Several host names can stand for one DOS name. The exact spelling wins, then the first in
  // sorted order, so that an existing file is replaced under its own name and gets no second one
  // beside it.
  for (const std::string &n : all)
    if (auto dos = dos::names::from_host(n); dos && *dos == canonical) found.push_back(n);
  const std::string exact = dos::names::to_host(canonical);
  if (found.empty() || std::find(found.begin(), found.end(), exact) != found.end()) return exact;
  std::sort(found.begin(), found.end());
  return found.front();
}

// Every changed month whole under a hidden name, then each renamed into place.
bool write_months(FolderWriter &folder, int number, std::map<int, MonthFile> &months,
                  const std::map<long, DayPage> &pages, const std::set<long> &changed,
                  const ScrambleKey &key, std::string &error) {
  std::map<int, std::vector<long>> by_month;
  for (long day : changed) {
    int y = 0, m = 0, d = 0;
    civil_from_days(day, y, m, d);
    // Months counted through from zero: October 2024 is 2024 * 12 + 9 = 24297, which the loop
    // below takes apart again into 2024 and 10.
    by_month[y * 12 + m - 1].push_back(day);
  }
  struct Write {
    std::string temp, target;
  };
  std::vector<Write> writes;
  std::vector<std::string> all;
  folder.names(all);
  for (const std::string &n : all) // what a stopped sync left half-written
    if (n.rfind(kVdirTemp, 0) == 0) folder.remove(n);
  auto fail = [&](const std::string &message) {
    for (const Write &w : writes)
      folder.remove(w.temp);
    error = message;
    return false;
  };
  for (const auto &[index, days] : by_month) {
    const int year = index / 12, month = index % 12 + 1;
    MonthFile &mf = months[index];
    if (mf.dos_name.empty()) {
      char b[32];
      // Agenda 3 in October 2024 gives "03991024".
      std::snprintf(b, sizeof b, "%02d99%02d%02d", number % 100, month % 100, year % 100);
      mf.dos_name = b;
    }
    std::vector<std::uint8_t> &image = mf.bytes;
    // A month without a file starts as a directory of zeros, in which each slot is free because
    // day 0 marks an unused one.
    if (image.size() < static_cast<std::size_t>(calfile::kDirectoryBytes))
      image.resize(calfile::kDirectoryBytes, 0);
    calfile::SlotDirectory directory = calfile::decode_directory(image);
    for (long day : days) {
      int y = 0, m = 0, d = 0;
      civil_from_days(day, y, m, d);
      int slot = -1;
      // A day that already has a slot is written over it; a new day takes the first free one. When
      // none is left, nothing has been renamed yet, so the month files stay as they were.
      if (auto it = mf.slot_of_day.find(d); it != mf.slot_of_day.end()) slot = it->second;
      for (int e = 0; e < calfile::kDirectoryEntries && slot < 0; ++e)
        if (directory.day[e] == 0) slot = e;
      if (slot < 0) return fail(mf.dos_name + ": no free slot in its directory");
      directory.day[slot] = static_cast<std::uint16_t>(d);
      calfile::encode_directory(directory,
                                std::span<std::uint8_t>(image).first<calfile::kDirectoryBytes>());
      mf.slot_of_day[d] = slot;
      const std::vector<std::uint8_t> record = encode_day_record(pages.at(day), key);
      const std::size_t at = calfile::slot_offset(slot);
      if (image.size() < at + record.size()) image.resize(at + record.size(), 0);
      std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const std::string target = host_name_for(folder, mf.dos_name);
    std::optional<std::uint64_t> size;
    if (!folder.plain_file_size(target, size, error)) return fail(error);
    Write w{std::string(kVdirTemp) + target, target};
    // Listed before it is written, so that fail() also removes a file that was only partly
    // written.
    writes.push_back(w);
    if (!folder.write_new(w.temp, image, error)) return fail(error);
  }
  // The temporary files are synced before the first rename, so that no month's name comes to stand
  // for contents not yet written out.
  if (!folder.sync(error)) return fail(error);
  for (std::size_t i = 0; i < writes.size(); ++i)
    if (!folder.rename(writes[i].temp, writes[i].target, error)) {
      // Months before `i` already have their new contents and keep them; only the temporary files
      // not yet renamed are removed.
      for (std::size_t k = i; k < writes.size(); ++k)
        folder.remove(writes[k].temp);
      return false;
    }
  return folder.sync(error);
}

} // namespace

// [SECTION] sync_agenda

int sync_agenda(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err) {
  // Runs in stages: load the drive's pages, load the vdir, compare both with the last state, then
  // write the drive, the vdir and at the end the new state. A return before the drive stage has
  // written neither drive nor vdir.
  const std::string label = "agenda " + p.name;
  if (!r.agendas) {
    err << "mirvo-data: " << r.drive.root().string() << " has no folder " << kAgendas << "\n";
    return kExitProblems;
  }
  Settings settings = r.settings();
  const std::string wanted = to_8bit(p.name);
  int entry = -1;
  for (int i = 0; i < calfile::kCatalogueEntries && entry < 0; ++i) {
    const AgendaEntry &e = settings.entries[static_cast<std::size_t>(i)];
    if (e.in_use != 0 && matches_name(e.name, wanted)) entry = i;
  }
  if (entry < 0) {
    err << "mirvo-data: " << label
        << ": no agenda of that name on the drive; make it in Mirvo first\n";
    return kExitProblems;
  }
  const int number = entry + 1;
  const std::string name8 = settings.entries[static_cast<std::size_t>(entry)].name;

  long first = 0, last = 0;
  sync_range(first, last);
  std::map<long, DayPage> pages;
  std::map<int, MonthFile> months;
  for (const auto &m : r.month_files()) {
    if (m.agenda != number) continue;
    MonthFile mf;
    auto month = r.month(m, nullptr, &mf.bytes);
    if (!month) continue;
    for (const DayPage &page : month->days) {
      pages[days_from_civil(month->year, month->month, page.day)] = page;
      mf.slot_of_day[page.day] = page.slot;
    }
    mf.dos_name = m.entry.dos_name;
    months[month->year * 12 + month->month - 1] = std::move(mf);
  }
  // Lines missing because of damage or an unread month would look deleted in Mirvo and could be
  // deleted in the calendar too, so the sync ends here.
  if (has_damage(r.problems) || r.unreadable || !r.drive.unlisted.empty()) {
    for (const Problem &pr : r.problems)
      if (!pr.note) err << "mirvo-data: " << pr.file << ": " << pr.message << "\n";
    err << "mirvo-data: " << label << ": the drive has damage (mirvo-data check lists it); "
        << "nothing synced\n";
    return kExitProblems;
  }

  // The vdir.
  std::vector<std::string> files;
  std::string error;
  if (!vdir_items(p.vdir, ".ics", files, error)) {
    err << "mirvo-data: " << label << ": the vdir " << error << "; nothing synced\n";
    return kExitProblems;
  }
  std::map<std::string, Unit> units;
  std::map<std::string, std::string> texts;
  std::vector<VdirItem> vitems;
  std::set<std::string> unreadable_files;
  IcsRange range;
  range.first_day = first;
  range.last_day = last;
  range.singles_too = true;
  for (const std::string &f : files) {
    std::string text;
    if (!read_item(p.vdir, f, text, error)) {
      err << "mirvo-data: " << (p.vdir / f).string() << ": " << error << "; left as it is\n";
      unreadable_files.insert(f);
      continue;
    }
    try {
      IcsRead read = read_ics(text, range);
      // An item whose time cannot be read would look changed or gone: it stays as it is.
      if (read.unread_time) throw InputError(read.unread_time->line, read.unread_time->text);
      units_of(f, read, is_recurring(text), units, vitems);
      texts[f] = std::move(text);
    } catch (const InputError &e) {
      err << "mirvo-data: " << (p.vdir / f).string()
          << (e.line > 0 ? ":" + std::to_string(e.line) : "") << ": " << e.what()
          << "; left as it is\n";
      unreadable_files.insert(f);
    }
  }

  PairState stored;
  if (!read_pair_state(p, "agenda", name8, label, stored, out, err)) return kExitProblems;
  std::vector<StateEntry> &state = stored.entries;
  // Entries of days that left the range are dropped: neither side shows them any more.
  std::vector<StateEntry> current;
  std::vector<std::string> unknown;
  // Only entries that decode go on, so the later steps can dereference decode() and decode_place()
  // without a test. Keys from files that could not be read go to `unknown`, so that their absence
  // from `vitems` is not taken for a deletion.
  for (const StateEntry &e : state) {
    auto c = decode(e.content);
    auto pl = decode_place(e.place);
    if (!c || !pl) continue;
    if (c->day < first || c->day > last) continue;
    current.push_back(e);
    if (unreadable_files.count(file_of_key(e.key))) unknown.push_back(e.key);
  }

  const std::vector<DriveItem> ditems = drive_items(pages, first, last);
  const Plan plan = reconcile(ditems, vitems, current, unknown);
  tell_plan(plan, label, p.dry_run, out);
  for (const auto &[mine, theirs] : plan.conflicting) {
    const auto m = decode(mine), w = decode(theirs);
    if (m && w)
      out << "  changed on both sides: \"" << utf8(m->text8) << "\" on " << iso_day(m->day)
          << " in Mirvo, \"" << utf8(w->text8) << "\" on " << iso_day(w->day)
          << " in the calendar; each side gets the other's as an item of its own\n";
  }
  if (!guard_deletions(plan, current.size(), ditems.size(), vitems.size(), p, label, err))
    return kExitProblems;
  if (p.dry_run) return kExitOk;

  // The drive: deletions first, then changes in place, then the new lines.
  std::vector<StateEntry> next = plan.keep;
  next.insert(next.end(), plan.paired.begin(), plan.paired.end());
  next.insert(next.end(), plan.to_vdir.begin(), plan.to_vdir.end());
  std::set<long> changed;
  // A day without a page gets an empty one. References into a std::map stay good when other days
  // are added, so a page may be held across calls.
  auto page_of = [&](long day) -> DayPage & {
    auto it = pages.find(day);
    if (it == pages.end()) it = pages.emplace(day, empty_day_page()).first;
    return it->second;
  };
  for (const StateEntry &e : plan.delete_drive) {
    const Place pl = *decode_place(e.place);
    clear_place(page_of(pl.day), pl);
    changed.insert(pl.day);
  }
  std::vector<std::pair<std::string, Content>> to_place;
  for (const StateEntry &e : plan.to_drive) {
    const Place pl = *decode_place(e.place);
    const Content c = *decode(e.content);
    DayPage &page = page_of(pl.day);
    const auto i = static_cast<std::size_t>(pl.index);
    // Changed text or alarm is written on the same line. Another day, kind or time means a new
    // line: the old one is cleared and the item waits in `to_place` until all clearing is done.
    if (pl.day == c.day && pl.note == c.note &&
        (c.note || time_text(page.slot_times[i]).minutes == c.minute)) {
      if (c.note)
        page.notes[i] = c.text8;
      else
        set_line(page, pl.index, c);
      next.push_back(e);
    } else {
      clear_place(page, pl);
      to_place.emplace_back(e.key, c);
    }
    changed.insert(pl.day);
  }
  for (const VdirItem &v : plan.new_on_drive)
    to_place.emplace_back(v.key, *decode(v.content));
  int not_placed = 0;
  std::set<std::string> reserved;
  // Holds the places of deleted and moved items too, so a line cleared in this run is not filled
  // again until a later one.
  for (const StateEntry &e : current)
    reserved.insert(e.place);
  for (const auto &[key, c] : to_place) {
    if (auto pl = place_item(page_of(c.day), c, reserved)) {
      next.push_back(StateEntry{key, encode(*pl), encode(c)});
      changed.insert(c.day);
    } else {
      // The item is left out of `next`, so the next sync finds it without a state entry and can
      // try again.
      ++not_placed;
      out << label << ": \"" << utf8(c.text8) << "\" on " << iso_day(c.day) << " ("
          << file_of_key(key) << ") finds no free line on its day page; it stays in the vdir "
          << "and comes when a line is free\n";
    }
  }
  if (!changed.empty()) {
    FolderWriter folder;
    if (!folder.open(*r.agendas, error) ||
        !write_months(folder, number, months, pages, changed, r.key, error)) {
      err << "mirvo-data: " << label << ": " << kAgendas << "\\" << error
          << "; the drive is as it was, or as far as the last whole month file\n";
      return kExitProblems;
    }
  }

  // The vdir: each file read once, changed, and written once.
  std::map<std::string, ItemText> docs;
  std::set<std::string> removed;
  auto doc_of = [&](const std::string &file) -> ItemText & {
    auto it = docs.find(file);
    if (it == docs.end()) it = docs.emplace(file, ItemText(texts[file])).first;
    return it->second;
  };
  for (const StateEntry &e : plan.delete_vdir) {
    const Unit &u = units.at(e.key);
    if (!u.recurring) {
      removed.insert(u.file);
      continue;
    }
    ItemText &doc = doc_of(u.file);
    bool is_override = false;
    // Dropping an override alone would bring the regular occurrence back, so the master gets an
    // EXDATE as well. The master is looked up after the erase, because its line numbers may have
    // shifted.
    if (auto ev = event_of(doc, u.content.day, true, is_override)) {
      if (is_override) doc.erase(ev->begin, ev->end - ev->begin + 1);
      if (auto master = event_of(doc, u.content.day, false, is_override)) {
        add_exdate(doc, *master, u.content.day);
        set_stamp(doc, *master);
      }
    }
  }
  for (const StateEntry &e : plan.to_vdir) {
    const Unit &u = units.at(e.key);
    if (removed.count(u.file)) continue;
    const Content m = *decode(e.content);
    ItemText &doc = doc_of(u.file);
    bool is_override = false;
    auto ev = event_of(doc, u.content.day, u.recurring, is_override);
    if (!ev) continue;
    // The edit is meant for one occurrence; made in the master it would change the whole series.
    if (u.recurring && !is_override) ev = make_override(doc, *ev, u.content.day);
    if (!ev) continue;
    // Only what changed is written: a text Mirvo shows cut stays whole unless it was edited.
    if (m.text8 != u.content.text8) set_summary(doc, *ev, m.text8);
    // Looked up again because a line may have been inserted and the block's end moved; the same
    // holds after the alarm.
    ev = event_of(doc, u.content.day, u.recurring, is_override);
    if (!m.note && m.alarm != u.content.alarm)
      set_alarm(doc, *ev, u.content.minute, m.alarm, m.text8);
    ev = event_of(doc, u.content.day, u.recurring, is_override);
    set_stamp(doc, *ev);
  }
  VdirWriter vdir;
  if (!vdir.open(p.vdir, error)) {
    err << "mirvo-data: " << label << ": the vdir " << error << "\n";
    return kExitProblems;
  }
  bool ok = true;
  // put() stands before `ok`, so that one failure does not keep the other files from being
  // written.
  for (const auto &[file, doc] : docs)
    if (!removed.count(file)) ok = vdir.put(file, doc.text(), error) && ok;
  for (const std::string &file : removed)
    ok = vdir.remove(file, error) && ok;
  for (const DriveItem &d : plan.new_in_vdir) {
    const Content c = *decode(d.content);
    const std::string uid = new_uid();
    const std::string file = uid + ".ics";
    if (!vdir.put(file, new_event(uid, c), error)) {
      ok = false;
      continue;
    }
    // Built the way units_of builds its keys, so that the next sync knows the item by the same
    // file, day and minute.
    next.push_back(StateEntry{file + kSep + std::to_string(c.day) + kSep +
                                  (c.note ? std::string("A") : std::to_string(c.minute)),
                              d.place, d.content});
  }
  ok = ok && vdir.finish(error);
  if (!ok) {
    err << "mirvo-data: " << label << ": the vdir: " << error
        << "; the same sync again finishes the work\n";
    return kExitProblems;
  }
  // Written last, when both sides hold what it records; a run that failed earlier leaves the old
  // state to compare with. An item that found no line still makes the exit code tell of problems.
  if (!write_pair_state(p, stored, next, label, err)) return kExitProblems;
  return not_placed > 0 ? kExitProblems : kExitOk;
}

} // namespace mirvo_data::sync
