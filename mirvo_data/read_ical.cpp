// [SECTION] index: Dates / Components / Date-time values / Time zones / Recurrence /
// Events
#include "mirvo_data/read_ical.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "mirvo_data/content_lines.h"
#include "mirvo_data/model.h"

namespace mirvo_data {

// [SECTION] Dates

namespace {

constexpr long kMinutesPerDay = 1440;
constexpr std::size_t kMaxZoneOnsets = 200000; // a zone rule's onsets, at most
constexpr int kMaxDepth = 16;

long floor_div(long a, long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int weekday_of(long day) { // 0 Monday .. 6 Sunday; 1970-01-01 was a Thursday
  return static_cast<int>(((day + 3) % 7 + 7) % 7);
}

// [SECTION] Components

struct Component {
  std::string name;
  int line = 0;
  std::vector<ContentLine> props;
  std::vector<Component> children;

  const ContentLine *prop(std::string_view n) const {
    for (const ContentLine &c : props)
      if (c.name == n) return &c;
    return nullptr;
  }
};

// The properties the events, alarms and zones are read from; a line of another one whose
// parameters cannot be read is passed over.
bool used_by_agenda(const std::string &name) {
  for (const char *n :
       {"DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE", "RECURRENCE-ID", "SUMMARY",
        "DESCRIPTION", "UID", "STATUS", "TRIGGER", "TZID", "TZOFFSETFROM", "TZOFFSETTO"})
    if (name == n) return true;
  return false;
}

// Reads the components one after the other: `child` gets each component of a VCALENDAR as
// it ends, with the components inside it, and nothing of it is kept after; `done_before`
// is then told how far the text has been read.
void read_components(std::string_view text, std::vector<Notice> &notices,
                     const std::function<void(const Component &)> &child,
                     const std::function<void(std::size_t)> &done_before) {
  std::vector<Component> stack;
  int calendars = 0;
  ContentLineReader reader(text);
  ContentLine c;
  while (reader.next(c)) {
    if (c.name == "BEGIN") {
      std::string what = upper_ascii(c.value);
      if (stack.empty() && what != "VCALENDAR")
        throw InputError(c.line, calendars == 0 ? "not an iCalendar file: BEGIN:VCALENDAR expected"
                                                : "BEGIN:" + c.value + " outside any VCALENDAR");
      if (stack.size() >= kMaxDepth) throw InputError(c.line, "components nested too deeply");
      stack.push_back(Component{what, c.line, {}, {}});
      continue;
    }
    if (stack.empty())
      throw InputError(c.line, calendars == 0 ? "not an iCalendar file: BEGIN:VCALENDAR expected"
                                              : "a line outside any VCALENDAR");
    if (c.name == "END") {
      if (upper_ascii(c.value) != stack.back().name)
        throw InputError(c.line, "END:" + c.value + " where END:" + stack.back().name +
                                     " (begun at line " + std::to_string(stack.back().line) +
                                     ") was expected");
      Component done = std::move(stack.back());
      stack.pop_back();
      if (stack.empty()) {
        ++calendars;
      } else if (stack.size() == 1) {
        child(done);
        if (done_before) done_before(reader.offset());
      } else {
        stack.back().children.push_back(std::move(done));
      }
      continue;
    }
    if (!c.problem.empty()) {
      const bool used = used_by_agenda(c.name);
      notices.push_back(Notice{c.line, c.name + ": " + c.problem +
                                           (used ? "; its value is read as it stands"
                                                 : "; the property is passed over")});
      if (!used) continue;
    }
    // The calendar's own properties are not used.
    if (stack.size() > 1) stack.back().props.push_back(c);
  }
  if (!stack.empty())
    throw InputError(stack.back().line,
                     "BEGIN:" + stack.back().name + " has no END:" + stack.back().name);
  if (calendars == 0) throw InputError(1, "not an iCalendar file: it holds no VCALENDAR");
}

// [SECTION] Date-time values

struct When {
  bool date_only = false;
  bool utc = false;
  std::string tzid;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  long day_number() const { return days_from_civil(year, month, day); }
  long wall() const { return day_number() * kMinutesPerDay + hour * 60 + minute; }
};

bool digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s)
    n = n * 10 + (c - '0');
  return n;
}

std::optional<When> parse_when_text(std::string_view v, bool date_value, const std::string &tzid) {
  When w;
  w.tzid = tzid;
  if (v.size() < 8 || !digits(v.substr(0, 8))) return std::nullopt;
  w.year = number(v.substr(0, 4));
  w.month = number(v.substr(4, 2));
  w.day = number(v.substr(6, 2));
  if (w.month < 1 || w.month > 12 || w.day < 1 || w.day > month_length(w.year, w.month))
    return std::nullopt;
  if (v.size() == 8) {
    w.date_only = true;
    return w;
  }
  if (date_value) return std::nullopt;
  if (v.size() < 15 || v[8] != 'T' || !digits(v.substr(9, 6))) return std::nullopt;
  w.hour = number(v.substr(9, 2));
  w.minute = number(v.substr(11, 2));
  if (w.hour > 23 || w.minute > 59 || number(v.substr(13, 2)) > 60) return std::nullopt;
  if (v.size() == 16 && (v[15] == 'Z' || v[15] == 'z')) {
    w.utc = true;
    w.tzid.clear();
  } else if (v.size() != 15) {
    return std::nullopt;
  }
  return w;
}

// The dates of a list. With `notices` (RDATE, EXDATE) the list is read leniently: an
// empty one gives nothing, a date with a "Z" (as some calendars write) is read as the date,
// and an item that is no date is left out, each told; without, such an item throws.
std::vector<When> parse_when_list(const ContentLine &c, const char *what,
                                  std::vector<Notice> *notices = nullptr) {
  const bool date_value = upper_ascii(c.param("VALUE")) == "DATE";
  std::vector<When> out;
  std::string tzid = c.param("TZID");
  std::size_t start = 0;
  const std::string v = c.value;
  if (notices != nullptr && v.find_first_not_of(" ") == std::string::npos) {
    notices->push_back(Notice{c.line, std::string("an empty ") + what + "; passed over"});
    return out;
  }
  for (;;) {
    std::size_t end = v.find(',', start);
    std::string item = v.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto slash = item.find('/'); slash != std::string::npos) item.resize(slash); // a PERIOD
    while (!item.empty() && (item.back() == ' ' || item.back() == '\r'))
      item.pop_back();
    auto w = parse_when_text(item, date_value, tzid);
    if (!w && notices != nullptr && item.size() == 9 && (item[8] == 'Z' || item[8] == 'z')) {
      w = parse_when_text(item.substr(0, 8), true, tzid);
      if (w)
        notices->push_back(Notice{c.line, std::string(what) + " \"" + item +
                                              "\": a date with a Z, read as the date"});
    }
    if (!w && notices != nullptr) {
      notices->push_back(Notice{c.line, std::string(what) + " \"" + item +
                                            "\" is not a date or a date-time; left out"});
    } else if (!w) {
      throw InputError(c.line,
                       std::string(what) + " \"" + item + "\" is not a date or a date-time");
    } else {
      out.push_back(*w);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// "-P1DT2H30M", "PT15M", "P1W": minutes (seconds left out).
std::optional<long> parse_duration(std::string_view v) {
  long sign = 1;
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) sign = v[i++] == '-' ? -1 : 1;
  if (i >= v.size() || (v[i] != 'P' && v[i] != 'p')) return std::nullopt;
  ++i;
  long total = 0;
  bool time = false, any = false;
  while (i < v.size()) {
    if (v[i] == 'T' || v[i] == 't') {
      time = true;
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9')
      ++i;
    if (i == start || i >= v.size() || i - start > 9) return std::nullopt;
    const long n = number(v.substr(start, i - start));
    const char unit = static_cast<char>(v[i] & ~0x20);
    ++i;
    any = true;
    if (unit == 'W' && !time)
      total += n * 7 * kMinutesPerDay;
    else if (unit == 'D' && !time)
      total += n * kMinutesPerDay;
    else if (unit == 'H' && time)
      total += n * 60;
    else if (unit == 'M' && time)
      total += n;
    else if (unit == 'S' && time)
      total += n / 60;
    else
      return std::nullopt;
  }
  if (!any) return std::nullopt;
  return sign * total;
}

// [SECTION] Recurrence

struct Rule {
  enum class Freq { none, daily, weekly, monthly, yearly } freq = Freq::none;
  long interval = 1;
  long count = -1;
  std::optional<When> until;
  std::vector<std::pair<int, int>> by_day; // ordinal (0 every), weekday 0 Monday
  std::vector<int> by_month_day, by_month, by_set_pos;
  std::vector<int> by_hour, by_minute; // the time of day, where they give one
  int week_start = 0;
  std::string unsupported; // a part this reader does not expand
};

int weekday_code(std::string_view s) {
  static const char *const names[7] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  for (int i = 0; i < 7; ++i)
    if (s == names[i]) return i;
  return -1;
}

bool parse_int_list(std::string_view v, std::vector<int> &out, int low, int high) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = v.find(',', start);
    std::string_view item =
        v.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool negative = !item.empty() && (item[0] == '-' || item[0] == '+');
    std::string_view body = negative ? item.substr(1) : item;
    if (!digits(body) || body.size() > 3) return false;
    int n = number(body) * (!item.empty() && item[0] == '-' ? -1 : 1);
    if (n == 0 || n < low || n > high) return false;
    out.push_back(n);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Parses an RRULE value; false when it cannot be read at all.
bool parse_rule(const ContentLine &c, Rule &r, const std::string &tzid) {
  const std::string v = upper_ascii(c.value);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = v.find(';', start);
    std::string part = v.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const auto eq = part.find('=');
    if (eq == std::string::npos) {
      if (!part.empty()) return false;
    } else {
      const std::string key = part.substr(0, eq), value = part.substr(eq + 1);
      if (key == "FREQ") {
        if (value == "DAILY")
          r.freq = Rule::Freq::daily;
        else if (value == "WEEKLY")
          r.freq = Rule::Freq::weekly;
        else if (value == "MONTHLY")
          r.freq = Rule::Freq::monthly;
        else if (value == "YEARLY")
          r.freq = Rule::Freq::yearly;
        else if (value == "HOURLY" || value == "MINUTELY" || value == "SECONDLY")
          r.unsupported = "FREQ=" + value;
        else
          return false;
      } else if (key == "INTERVAL") {
        if (!digits(value) || value.size() > 5 || number(value) == 0) return false;
        r.interval = number(value);
      } else if (key == "COUNT") {
        if (!digits(value) || value.size() > 6 || number(value) == 0) return false;
        r.count = number(value);
      } else if (key == "UNTIL") {
        r.until = parse_when_text(value, false, tzid);
        if (!r.until) return false;
      } else if (key == "BYDAY") {
        std::size_t s = 0;
        for (;;) {
          std::size_t e = value.find(',', s);
          std::string item = value.substr(s, e == std::string::npos ? std::string::npos : e - s);
          if (item.size() < 2) return false;
          const int wd = weekday_code(std::string_view(item).substr(item.size() - 2));
          std::string ord = item.substr(0, item.size() - 2);
          int n = 0;
          if (!ord.empty()) {
            std::string body = (ord[0] == '-' || ord[0] == '+') ? ord.substr(1) : ord;
            if (!digits(body) || body.size() > 2) return false;
            n = number(body) * (ord[0] == '-' ? -1 : 1);
            if (n == 0 || n > 53 || n < -53) return false;
          }
          if (wd < 0) return false;
          r.by_day.emplace_back(n, wd);
          if (e == std::string::npos) break;
          s = e + 1;
        }
      } else if (key == "BYMONTHDAY") {
        if (!parse_int_list(value, r.by_month_day, -31, 31)) return false;
      } else if (key == "BYMONTH") {
        if (!parse_int_list(value, r.by_month, 1, 12)) return false;
      } else if (key == "BYSETPOS") {
        if (!parse_int_list(value, r.by_set_pos, -366, 366)) return false;
      } else if (key == "WKST") {
        r.week_start = weekday_code(value);
        if (r.week_start < 0) return false;
      } else if (key == "BYHOUR" || key == "BYMINUTE") {
        std::vector<int> &list = key == "BYHOUR" ? r.by_hour : r.by_minute;
        const int highest = key == "BYHOUR" ? 23 : 59;
        for (std::size_t s = 0;;) {
          const std::size_t e = value.find(',', s);
          const std::string item = value.substr(s, e == std::string::npos ? e : e - s);
          if (!digits(item) || item.size() > 2 || number(item) > highest) return false;
          list.push_back(number(item));
          if (e == std::string::npos) break;
          s = e + 1;
        }
      } else if (key == "BYSECOND" || key == "BYWEEKNO" || key == "BYYEARDAY") {
        if (r.unsupported.empty()) r.unsupported = key;
      } else if (key.rfind("X-", 0) != 0) {
        return false;
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return r.freq != Rule::Freq::none || !r.unsupported.empty();
}

// The days of one month that BYDAY and BYMONTHDAY choose; `plain_day` when neither is given.
void month_candidates(const Rule &r, int year, int month, int plain_day, std::vector<long> &out) {
  const int length = month_length(year, month);
  const long first = days_from_civil(year, month, 1);
  std::set<long> by_month_day;
  for (int md : r.by_month_day) {
    const int d = md > 0 ? md : length + md + 1;
    if (d >= 1 && d <= length) by_month_day.insert(first + d - 1);
  }
  if (!r.by_day.empty()) {
    for (const auto &[ord, wd] : r.by_day) {
      std::vector<long> days;
      for (int d = 1; d <= length; ++d)
        if (weekday_of(first + d - 1) == wd) days.push_back(first + d - 1);
      auto take = [&](long day) {
        if (r.by_month_day.empty() || by_month_day.count(day)) out.push_back(day);
      };
      if (ord == 0)
        for (long day : days)
          take(day);
      else if (ord > 0 && static_cast<std::size_t>(ord) <= days.size())
        take(days[static_cast<std::size_t>(ord - 1)]);
      else if (ord < 0 && static_cast<std::size_t>(-ord) <= days.size())
        take(days[days.size() - static_cast<std::size_t>(-ord)]);
    }
  } else if (!r.by_month_day.empty()) {
    out.insert(out.end(), by_month_day.begin(), by_month_day.end());
  } else if (plain_day <= length) {
    out.push_back(first + plain_day - 1);
  }
}

// The times of the occurrences (days since 1970 * 1440 + minute of the day, in the rule's
// zone) from the start on, in order: the start itself first (it is always the first
// occurrence), then what the rule gives after it, on each day it chooses at each of its
// times (BYHOUR and BYMINUTE, else the start's time of day). Stops after last_day, at COUNT,
// when `until_ok` says no, or at the limit. A daily or weekly rule without COUNT starts at
// its period before `first_day`: what comes before cannot be wanted, and a rule begun in
// year 1 would take long to walk.
std::vector<long> expand(const Rule &r, long start_day, int start_time, long first_day,
                         long last_day, const std::function<bool(long)> &until_ok,
                         std::size_t limit) {
  std::vector<int> times;
  for (int h : r.by_hour.empty() ? std::vector<int>{start_time / 60} : r.by_hour)
    for (int m : r.by_minute.empty() ? std::vector<int>{start_time % 60} : r.by_minute)
      times.push_back(h * 60 + m);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  const long start_wall = start_day * kMinutesPerDay + start_time;
  std::vector<long> out;
  out.push_back(start_wall);
  long counted = 1;
  int sy = 0, sm = 0, sd = 0;
  civil_from_days(start_day, sy, sm, sd);
  const bool by_month_ok_default = r.by_month.empty();
  auto month_ok = [&](long day) {
    if (by_month_ok_default) return true;
    int y = 0, m = 0, d = 0;
    civil_from_days(day, y, m, d);
    return std::find(r.by_month.begin(), r.by_month.end(), m) != r.by_month.end();
  };
  long skip = 0;
  if (r.count < 0 && first_day > start_day) {
    const long step = r.interval * (r.freq == Rule::Freq::weekly ? 7 : 1);
    if (r.freq == Rule::Freq::daily || r.freq == Rule::Freq::weekly)
      skip = std::max(0L, (first_day - start_day) / step - 1);
  }
  for (long period = skip; period < skip + 2000000; ++period) {
    std::vector<long> candidates;
    long period_first = 0;
    switch (r.freq) {
      case Rule::Freq::daily: {
        const long day = start_day + period * r.interval;
        period_first = day;
        int y = 0, m = 0, d = 0;
        civil_from_days(day, y, m, d);
        bool ok = month_ok(day);
        if (ok && !r.by_month_day.empty()) {
          const int length = month_length(y, m);
          ok = std::any_of(r.by_month_day.begin(), r.by_month_day.end(),
                           [&](int md) { return (md > 0 ? md : length + md + 1) == d; });
        }
        if (ok && !r.by_day.empty())
          ok = std::any_of(r.by_day.begin(), r.by_day.end(),
                           [&](const auto &p) { return p.second == weekday_of(day); });
        if (ok) candidates.push_back(day);
        break;
      }
      case Rule::Freq::weekly: {
        const long week =
            start_day - (weekday_of(start_day) - r.week_start + 7) % 7 + period * r.interval * 7;
        period_first = week;
        if (r.by_day.empty()) {
          candidates.push_back(week + (weekday_of(start_day) - r.week_start + 7) % 7);
        } else {
          for (const auto &p : r.by_day)
            candidates.push_back(week + (p.second - r.week_start + 7) % 7);
        }
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](long d) { return !month_ok(d); }),
                         candidates.end());
        break;
      }
      case Rule::Freq::monthly: {
        const long index = (sy * 12L + sm - 1) + period * r.interval;
        const int y = static_cast<int>(floor_div(index, 12)),
                  m = static_cast<int>(index - floor_div(index, 12) * 12) + 1;
        period_first = days_from_civil(y, m, 1);
        if (!by_month_ok_default &&
            std::find(r.by_month.begin(), r.by_month.end(), m) == r.by_month.end())
          break;
        month_candidates(r, y, m, sd, candidates);
        break;
      }
      case Rule::Freq::yearly: {
        const int y = static_cast<int>(sy + period * r.interval);
        period_first = days_from_civil(y, 1, 1);
        if (!r.by_day.empty() && r.by_month.empty() && r.by_month_day.empty()) {
          // Weekdays counted through the whole year.
          const long first = period_first, end = days_from_civil(y + 1, 1, 1);
          for (const auto &[ord, wd] : r.by_day) {
            std::vector<long> days;
            for (long d = first; d < end; ++d)
              if (weekday_of(d) == wd) days.push_back(d);
            if (ord == 0)
              candidates.insert(candidates.end(), days.begin(), days.end());
            else if (ord > 0 && static_cast<std::size_t>(ord) <= days.size())
              candidates.push_back(days[static_cast<std::size_t>(ord - 1)]);
            else if (ord < 0 && static_cast<std::size_t>(-ord) <= days.size())
              candidates.push_back(days[days.size() - static_cast<std::size_t>(-ord)]);
          }
        } else {
          std::vector<int> months = r.by_month;
          if (months.empty()) months.push_back(sm);
          for (int m : months)
            month_candidates(r, y, m, sd, candidates);
        }
        break;
      }
      case Rule::Freq::none:
        return out;
    }
    if (period_first > last_day) break;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<long> walls;
    walls.reserve(candidates.size() * times.size());
    for (long day : candidates)
      for (int t : times)
        walls.push_back(day * kMinutesPerDay + t);
    if (!r.by_set_pos.empty()) {
      std::vector<long> chosen;
      const long n = static_cast<long>(walls.size());
      for (int pos : r.by_set_pos) {
        const long at = pos > 0 ? pos - 1 : n + pos;
        if (at >= 0 && at < n) chosen.push_back(walls[static_cast<std::size_t>(at)]);
      }
      std::sort(chosen.begin(), chosen.end());
      chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
      walls = chosen;
    }
    for (long wall : walls) {
      if (wall <= start_wall) continue;
      if (r.count >= 0 && counted >= r.count) return out;
      if (!until_ok(wall) || floor_div(wall, kMinutesPerDay) > last_day) return out;
      out.push_back(wall);
      ++counted;
      if (out.size() > limit) return out;
    }
  }
  return out;
}

// [SECTION] Time zones

std::optional<int> parse_offset(std::string_view v) {
  if (v.size() != 5 && v.size() != 7) return std::nullopt;
  if ((v[0] != '+' && v[0] != '-') || !digits(v.substr(1))) return std::nullopt;
  const int minutes = number(v.substr(1, 2)) * 60 + number(v.substr(3, 2));
  return v[0] == '-' ? -minutes : minutes;
}

long host_local_from_utc(long utc_minutes) {
  const std::time_t t = static_cast<std::time_t>(utc_minutes) * 60;
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return utc_minutes;
  return days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * kMinutesPerDay +
         tm.tm_hour * 60 + tm.tm_min;
}

bool safe_zone_name(const std::string &name) {
  if (name.empty() || name.size() > 100 || name.front() == '/' ||
      name.find("..") != std::string::npos)
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '_' || c == '-' || c == '+';
  });
}

// A zone of the file's own: its onsets (local time, offset from then on) in order.
struct FileZone {
  std::vector<std::pair<long, int>> onsets;
  int before = 0; // the offset before the first onset
};

class Zones {
public:
  void add_vtimezone(const Component &tz) {
    const ContentLine *id = tz.prop("TZID");
    if (id == nullptr) return;
    FileZone zone;
    long earliest = 0;
    bool any = false;
    const long horizon = days_from_civil(2200, 1, 1);
    for (const Component &o : tz.children) {
      if (o.name != "STANDARD" && o.name != "DAYLIGHT") continue;
      const ContentLine *start = o.prop("DTSTART");
      const ContentLine *from = o.prop("TZOFFSETFROM");
      const ContentLine *to = o.prop("TZOFFSETTO");
      if (start == nullptr || from == nullptr || to == nullptr) continue;
      auto w = parse_when_text(start->value, false, "");
      auto f = parse_offset(from->value), t = parse_offset(to->value);
      if (!w || !f || !t) continue;
      if (!any || w->wall() < earliest) {
        earliest = w->wall();
        zone.before = *f;
      }
      any = true;
      zone.onsets.emplace_back(w->wall(), *t);
      const long start_day = w->day_number();
      for (const ContentLine &p : o.props) {
        if (p.name == "RRULE") {
          // Time zones change once or twice a year; other rules are no zone's. BYHOUR and
          // BYMINUTE (as some calendars write them) give the time of the change.
          const long time = w->wall() - start_day * kMinutesPerDay;
          Rule r;
          if (!parse_rule(p, r, "") || !r.unsupported.empty() || r.freq != Rule::Freq::yearly ||
              r.by_hour.size() > 1 || r.by_minute.size() > 1 || zone.onsets.size() > 4096)
            continue;
          const auto until = r.until;
          for (long at : expand(
                   r, start_day, static_cast<int>(time), start_day, horizon,
                   [&](long wall) {
                     return !until || floor_div(wall, kMinutesPerDay) <= until->day_number();
                   },
                   kMaxZoneOnsets))
            zone.onsets.emplace_back(at, *t);
        } else if (p.name == "RDATE") {
          try {
            for (const When &rd : parse_when_list(p, "RDATE"))
              zone.onsets.emplace_back(rd.wall(), *t);
          } catch (const InputError &) {
            // A date that cannot be read adds no onset.
          }
        }
      }
    }
    if (!any) return;
    std::sort(zone.onsets.begin(), zone.onsets.end());
    // Outlook writes a zone's name with its commas escaped ("Athens\, Bucharest").
    file_zones_[unescape_text(id->value)] = std::move(zone);
  }

  // Local time of this computer for a time in a zone; `known` false when the zone is
  // unknown (the time is then taken as it stands).
  long to_local(const std::string &tzid, long wall, bool &known) {
    known = true;
    auto it = file_zones_.find(tzid);
    if (it == file_zones_.end() && tzid.find('\\') != std::string::npos)
      it = file_zones_.find(unescape_text(tzid));
    if (it != file_zones_.end()) {
      const FileZone &z = it->second;
      // The offset of the last onset at or before the time.
      auto after = std::upper_bound(z.onsets.begin(), z.onsets.end(),
                                    std::make_pair(wall, std::numeric_limits<int>::max()));
      const int offset = after == z.onsets.begin() ? z.before : std::prev(after)->second;
      return host_local_from_utc(wall - offset);
    }
    if (auto name = zoneinfo_name(tzid)) {
      if (auto utc = zoneinfo_to_utc(*name, wall)) return host_local_from_utc(*utc);
    }
    known = false;
    return wall;
  }

private:
  std::optional<std::string> zoneinfo_name(const std::string &tzid) {
    if (auto it = zoneinfo_cache_.find(tzid); it != zoneinfo_cache_.end()) return it->second;
    std::optional<std::string> found;
    const char *dir_env = std::getenv("TZDIR");
    const std::string dir =
        dir_env != nullptr && dir_env[0] == '/' ? dir_env : "/usr/share/zoneinfo";
    std::string name = tzid;
    while (!name.empty() && name.front() == '/')
      name.erase(0, 1);
    // "/mozilla.org/20050126_1/Europe/Copenhagen": try the name, then what follows each "/".
    for (;;) {
      struct stat st {};
      if (safe_zone_name(name) && ::stat((dir + "/" + name).c_str(), &st) == 0 &&
          S_ISREG(st.st_mode)) {
        found = name;
        break;
      }
      auto slash = name.find('/');
      if (slash == std::string::npos) break;
      name.erase(0, slash + 1);
    }
    zoneinfo_cache_[tzid] = found;
    return found;
  }

  // The C library converts in the zone that TZ names, so TZ is set for the call and put
  // back. A day's offset is asked at its start and at noon; only a day on which the two
  // differ (a change of offset) asks for the exact time.
  std::optional<long> zoneinfo_to_utc(const std::string &name, long wall) {
    const long day = floor_div(wall, kMinutesPerDay);
    auto &days = zoneinfo_days_[name];
    auto it = days.find(day);
    if (it == days.end()) {
      auto midnight = mktime_in(name, day * kMinutesPerDay);
      auto noon = mktime_in(name, day * kMinutesPerDay + 720);
      std::optional<long> offset;
      if (midnight && noon &&
          *midnight - day * kMinutesPerDay == *noon - (day * kMinutesPerDay + 720))
        offset = day * kMinutesPerDay - *midnight;
      it = days.emplace(day, offset).first;
    }
    if (it->second) return wall - *it->second;
    return mktime_in(name, wall);
  }

  static std::optional<long> mktime_in(const std::string &name, long wall) {
    const char *old = std::getenv("TZ");
    const std::optional<std::string> saved =
        old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", (":" + name).c_str(), 1);
    ::tzset();
    int y = 0, m = 0, d = 0;
    const long day = floor_div(wall, kMinutesPerDay);
    civil_from_days(day, y, m, d);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = static_cast<int>((wall - day * kMinutesPerDay) / 60);
    tm.tm_min = static_cast<int>((wall - day * kMinutesPerDay) % 60);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (saved)
      ::setenv("TZ", saved->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return floor_div(static_cast<long>(t), 60);
  }

  std::map<std::string, FileZone> file_zones_;
  std::map<std::string, std::optional<std::string>> zoneinfo_cache_;
  std::map<std::string, std::map<long, std::optional<long>>> zoneinfo_days_;
};

// [SECTION] Events

std::string text_of(const Component &c, std::string_view name) {
  const ContentLine *p = c.prop(name);
  return p != nullptr ? unescape_text(as_utf8(p->value)) : std::string();
}

// Reads the events one by one as the components end.
class EventReader {
public:
  EventReader(const IcsRange &range, IcsEvents &result) : range_(range), result_(result) {}

  Zones zones;

  void component(const Component &c) {
    if (c.name == "VTIMEZONE") {
      // A zone defined after an event that was read already: that event may have used it.
      if (result_.read > 0) late_zone = true;
      if (add_zones) zones.add_vtimezone(c);
    } else if (c.name == "VEVENT") {
      event(c);
    }
  }

  // After the last component: the occurrences that RECURRENCE-ID events replace are taken
  // out of their series, and the appointments counted against the limit.
  void finish() {
    std::size_t day_entries = 0; // the day pages' entries the items make
    for (std::size_t n = 0; n < result_.events.size(); ++n) {
      IcsEvent &e = result_.events[n];
      if (!is_change_[n])
        if (auto it = replaced_.find(e.uid); it != replaced_.end())
          std::erase_if(e.starts, [&](long s) { return it->second.count(s) != 0; });
      // An all-day item goes onto every day it covers: each of them counts.
      day_entries += e.starts.size() * static_cast<std::size_t>(e.all_day ? e.days() : 1);
      if (day_entries > range_.max_items) throw too_many(e.line);
    }
    if (cancelled_ > 0)
      result_.notices.push_back(
          Notice{0, std::to_string(cancelled_) + " cancelled event(s) left out"});
    if (without_start_ > 0)
      result_.notices.push_back(
          Notice{0, std::to_string(without_start_) + " event(s) without DTSTART left out"});
  }

  bool add_zones = true;
  bool late_zone = false;

private:
  InputError too_many(int line) const {
    return InputError(line, "more than " + std::to_string(range_.max_items) +
                                " appointments; give a shorter --from/--to");
  }

  long local(const When &w, int line) {
    if (w.utc) return host_local_from_utc(w.wall());
    if (w.tzid.empty() || w.date_only) return w.wall();
    bool known = true;
    const long l = zones.to_local(w.tzid, w.wall(), known);
    if (!known && unknown_zones_told_.insert(w.tzid).second)
      result_.notices.push_back(Notice{line, "the time zone \"" + w.tzid +
                                                 "\" is unknown here; its times are taken "
                                                 "as they stand"});
    return l;
  }

  // A date or date-time that cannot be read is told, with what becomes of it.
  std::optional<When> when_of(const ContentLine &c, const char *what, const char *then) {
    try {
      return parse_when_list(c, what).front();
    } catch (const InputError &e) {
      unread(c.line, e.what());
      result_.notices.push_back(Notice{c.line, std::string(e.what()) + "; " + then});
      return std::nullopt;
    }
  }
  void unread(int line, const std::string &what) {
    if (!result_.unread_time) result_.unread_time = Notice{line, what};
  }

  void event(const Component &e);

  const IcsRange &range_;
  IcsEvents &result_;
  std::map<std::string, std::set<long>> replaced_; // by UID: the local starts replaced
  std::set<std::string> unknown_zones_told_;
  int cancelled_ = 0, without_start_ = 0;
  std::size_t taken_ = 0; // occurrences taken so far, before the replaced ones go

  std::vector<bool> is_change_; // for each event read: whether it has a RECURRENCE-ID
};

void EventReader::event(const Component &e) {
  ++result_.read;
  const ContentLine *rid = e.prop("RECURRENCE-ID");
  if (rid != nullptr) {
    // The occurrence it replaces goes from its series, whatever becomes of this one.
    auto w = when_of(*rid, "RECURRENCE-ID", "the changed occurrence is left out");
    if (!w) return;
    replaced_[text_of(e, "UID")].insert(local(*w, rid->line));
  }
  const ContentLine *start_line = e.prop("DTSTART");
  if (start_line == nullptr) {
    ++without_start_;
    return;
  }
  if (upper_ascii(text_of(e, "STATUS")) == "CANCELLED") {
    ++cancelled_;
    return;
  }
  const auto read_start = when_of(*start_line, "DTSTART", "the event is left out");
  if (!read_start) return;
  const When start = *read_start;
  IcsEvent ev;
  ev.line = e.line;
  ev.uid = text_of(e, "UID");
  ev.summary = text_of(e, "SUMMARY");
  ev.description = text_of(e, "DESCRIPTION");
  ev.all_day = start.date_only;

  // How long it lasts, in minutes (all-day items: whole days); an end that cannot be read
  // is no end.
  long length = start.date_only ? kMinutesPerDay : 0;
  if (const ContentLine *end_line = e.prop("DTEND")) {
    if (const auto end = when_of(*end_line, "DTEND", "read as no end")) {
      if (start.date_only)
        length = (end->day_number() - start.day_number()) * kMinutesPerDay;
      else
        length = local(*end, end_line->line) - local(start, start_line->line);
    }
  } else if (const ContentLine *dur = e.prop("DURATION")) {
    if (auto d = parse_duration(dur->value)) {
      length = *d;
    } else {
      const std::string what = "DURATION \"" + dur->value + "\" is not a duration";
      unread(dur->line, what);
      result_.notices.push_back(Notice{dur->line, what + "; read as no end"});
    }
  }
  ev.length = std::max(0L, length);

  for (const Component &a : e.children) {
    if (a.name != "VALARM") continue;
    const ContentLine *t = a.prop("TRIGGER");
    if (t == nullptr) continue;
    IcsTrigger tr;
    tr.description = text_of(a, "DESCRIPTION");
    if (upper_ascii(t->param("VALUE")) == "DATE-TIME" ||
        (!t->value.empty() && t->value[0] >= '0' && t->value[0] <= '9')) {
      const auto w = when_of(*t, "TRIGGER", "the alarm is left out");
      if (!w) continue;
      tr.absolute = true;
      tr.at = local(*w, t->line);
    } else {
      auto d = parse_duration(t->value);
      if (!d) {
        const std::string what = "TRIGGER \"" + t->value + "\" is not a duration";
        unread(t->line, what);
        result_.notices.push_back(Notice{t->line, what + "; the alarm is left out"});
        continue;
      }
      tr.at = *d;
      tr.from_end = upper_ascii(t->param("RELATED")) == "END";
    }
    ev.triggers.push_back(std::move(tr));
  }

  // The starts, in the event's own zone: the first, then the rules', the extra dates,
  // less the excluded ones.
  std::vector<long> walls; // in the event's zone
  const long time_of_day = start.wall() - start.day_number() * kMinutesPerDay;
  std::vector<const ContentLine *> rrules;
  for (const ContentLine &p : e.props)
    if (p.name == "RRULE") rrules.push_back(&p);
  const bool recurring = !rrules.empty() || e.prop("RDATE") != nullptr;
  const bool limited = recurring || range_.singles_too || rid != nullptr;
  walls.push_back(start.wall());
  // Several RRULEs (an old form, still written) give the occurrences of each.
  for (const ContentLine *rrule : rrules) {
    Rule rule;
    if (!parse_rule(*rrule, rule, start.tzid)) {
      result_.notices.push_back(Notice{rrule->line, "the RRULE \"" + rrule->value +
                                                        "\" cannot be read; only the first "
                                                        "occurrence is taken"});
      continue;
    }
    // A day has no hours: BYHOUR and BYMINUTE on an all-day event are no rule of it.
    if (rule.unsupported.empty() && start.date_only &&
        (!rule.by_hour.empty() || !rule.by_minute.empty()))
      rule.unsupported = rule.by_hour.empty() ? "BYMINUTE" : "BYHOUR";
    if (!rule.unsupported.empty()) {
      result_.notices.push_back(Notice{rrule->line, "the RRULE part " + rule.unsupported +
                                                        " is not supported; only the first "
                                                        "occurrence is taken"});
      continue;
    }
    auto until_ok = [&](long wall) {
      if (!rule.until) return true;
      const When &u = *rule.until;
      const long day = floor_div(wall, kMinutesPerDay);
      if (u.date_only || start.date_only) return day <= u.day_number();
      if (u.utc) {
        When occ = start;
        civil_from_days(day, occ.year, occ.month, occ.day);
        occ.hour = static_cast<int>((wall - day * kMinutesPerDay) / 60);
        occ.minute = static_cast<int>((wall - day * kMinutesPerDay) % 60);
        return local(occ, rrule->line) <= host_local_from_utc(u.wall());
      }
      return wall <= u.wall();
    };
    // Local days can differ from the zone's by one; a day more keeps the range's edge.
    const std::vector<long> more =
        expand(rule, start.day_number(), static_cast<int>(time_of_day), range_.first_day - 1,
               range_.last_day + 1, until_ok, range_.max_items);
    walls.insert(walls.end(), more.begin() + 1, more.end());
  }
  // Each start as (the day in the event's zone, the local start).
  std::vector<std::pair<long, long>> starts;
  auto local_of_wall = [&](long wall) {
    When at = start;
    const long day_in_zone = floor_div(wall, kMinutesPerDay);
    civil_from_days(day_in_zone, at.year, at.month, at.day);
    at.hour = static_cast<int>((wall - day_in_zone * kMinutesPerDay) / 60);
    at.minute = static_cast<int>((wall - day_in_zone * kMinutesPerDay) % 60);
    at.date_only = false;
    return local(at, start_line->line);
  };
  std::sort(walls.begin(), walls.end());
  walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
  for (long wall : walls)
    starts.emplace_back(floor_div(wall, kMinutesPerDay),
                        start.date_only ? wall : local_of_wall(wall));
  for (const ContentLine &p : e.props)
    if (p.name == "RDATE")
      for (When w : parse_when_list(p, "RDATE", &result_.notices)) {
        if (w.date_only || start.date_only) {
          const long wall = w.day_number() * kMinutesPerDay + time_of_day;
          starts.emplace_back(w.day_number(), start.date_only ? wall : local_of_wall(wall));
        } else {
          if (!w.utc && w.tzid.empty()) w.tzid = start.tzid; // floating: the event's zone
          const long l = local(w, p.line);
          starts.emplace_back(floor_div(l, kMinutesPerDay), l);
        }
      }
  // Excluded days (in the event's zone) and starts (local): a date-time in UTC or in a
  // zone of its own is turned into local time as the starts are; a floating one stands
  // in the event's zone.
  std::set<long> excluded_days, excluded_starts;
  for (const ContentLine &p : e.props)
    if (p.name == "EXDATE")
      for (When w : parse_when_list(p, "EXDATE", &result_.notices)) {
        if (w.date_only || start.date_only) {
          excluded_days.insert(w.day_number());
        } else {
          if (!w.utc && w.tzid.empty()) w.tzid = start.tzid;
          excluded_starts.insert(local(w, p.line));
        }
      }
  std::sort(starts.begin(), starts.end(),
            [](const auto &x, const auto &y) { return x.second < y.second; });
  starts.erase(std::unique(starts.begin(), starts.end(),
                           [](const auto &x, const auto &y) { return x.second == y.second; }),
               starts.end());
  for (const auto &[day_in_zone, local_start] : starts) {
    if (excluded_days.count(day_in_zone) || excluded_starts.count(local_start)) continue;
    const long day = floor_div(local_start, kMinutesPerDay);
    if (limited && (day < range_.first_day || day > range_.last_day)) continue;
    ev.starts.push_back(local_start);
  }
  // What the limit allows once the replaced occurrences are out is known at the end; far
  // past it the file is refused here, before it takes the memory.
  taken_ += ev.starts.size() * static_cast<std::size_t>(ev.all_day ? ev.days() : 1);
  if (taken_ > 2 * range_.max_items + 1000) throw too_many(ev.line);
  ev.starts.shrink_to_fit();
  result_.events.push_back(std::move(ev));
  is_change_.push_back(rid != nullptr);
}

} // namespace

int IcsEvent::days() const {
  return static_cast<int>(std::clamp<long>(length / kMinutesPerDay, 1, 366));
}

Occurrence IcsEvent::occurrence(std::size_t i) const {
  Occurrence o;
  o.line = line;
  o.uid = uid;
  o.summary = summary;
  o.description = description;
  o.all_day = all_day;
  const long local_start = starts[i];
  o.day = floor_div(local_start, kMinutesPerDay);
  o.minute = static_cast<int>(local_start - o.day * kMinutesPerDay);
  if (all_day) {
    o.minute = 0;
    o.days = days();
  }
  const long local_end = local_start + length;
  for (const IcsTrigger &t : triggers) {
    const long when = t.absolute ? t.at : (t.from_end ? local_end : local_start) + t.at;
    AlarmAt a;
    a.day = floor_div(when, kMinutesPerDay);
    a.minute = static_cast<int>(when - a.day * kMinutesPerDay);
    a.description = t.description;
    o.alarms.push_back(std::move(a));
  }
  return o;
}

IcsEvents read_ics_events(std::string_view text, const IcsRange &range,
                          const std::function<void(std::size_t)> &done_before) {
  if (text.find('\0') != std::string_view::npos)
    throw InputError(1, "not an iCalendar file (it holds NUL bytes)");
  expect_first_line(text, "BEGIN:VCALENDAR", "an iCalendar");
  IcsEvents result;
  EventReader rd(range, result);
  read_components(
      text, result.notices, [&](const Component &c) { rd.component(c); }, done_before);
  if (rd.late_zone) {
    // A VTIMEZONE after an event: read again with every zone known from the start.
    Zones zones = std::move(rd.zones);
    result = IcsEvents{};
    EventReader again(range, result);
    again.zones = std::move(zones);
    again.add_zones = false;
    read_components(text, result.notices, [&](const Component &c) { again.component(c); }, {});
    again.finish();
    return result;
  }
  rd.finish();
  return result;
}

IcsRead read_ics(std::string_view text, const IcsRange &range) {
  IcsEvents events = read_ics_events(text, range);
  IcsRead read;
  read.notices = std::move(events.notices);
  read.events = events.read;
  read.unread_time = std::move(events.unread_time);
  for (const IcsEvent &e : events.events)
    for (std::size_t i = 0; i < e.starts.size(); ++i)
      read.items.push_back(e.occurrence(i));
  return read;
}

} // namespace mirvo_data
