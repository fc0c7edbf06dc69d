// [SECTION] index: Building blocks / Card files / Agendas: text, JSON, iCalendar
#include "mirvo_data/exports.h"

#include <cstdio>
#include <ctime>

#include "platform/core/charset.h"

namespace mirvo_data {
namespace {

// Indexed by the result of weekday(), so the order of the names must match its numbering, with 0
// as Monday.
const char *const kWeekdays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                  "Friday", "Saturday", "Sunday"};

// Pads to at least two digits, so 7 gives "07"; larger numbers keep all their digits.
std::string two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

std::string iso_date(int year, int month, int day) {
  return std::to_string(year) + "-" + two(month) + "-" + two(day);
}

// Takes minutes after midnight: 545 is 545 / 60 = 9 and 545 % 60 = 5, hence "09:05".
std::string hhmm(int minutes) {
  return two(minutes / 60) + ":" + two(minutes % 60);
}

// Adds the quotes without escaping anything. Text for JSON must go through json_string, unless,
// like the HH:MM in json_time, it cannot hold a special character.
std::string quoted(const std::string &text) {
  std::string out(1, '"');
  out.append(text).push_back('"');
  return out;
}

// A time as a person reads it: HH:MM, or the stored text in quotes when it is no time.
std::string shown_time(const std::string &text8) {
  TimeText t = time_text(text8);
  if (t.minutes) return hhmm(*t.minutes);
  return quoted(utf8(text8));
}

// Gives a quoted HH:MM or a bare null, ready to be placed as a JSON value. The agenda writer puts
// the stored text beside it, so an unreadable time isn't lost.
std::string json_time(const std::string &text8) {
  TimeText t = time_text(text8);
  return t.minutes ? quoted(hhmm(*t.minutes)) : std::string("null");
}

template <typename Texts> bool all_empty(const Texts &texts) {
  for (const std::string &t : texts)
    if (!t.empty()) return false;
  return true;
}

} // namespace

// [SECTION] Building blocks

std::string utf8(const std::string &text8) {
  return charset::to_utf8(text8);
}

// Returns the text with its surrounding quotes. Only quotes, backslashes and control characters
// are escaped; other UTF-8 bytes pass through, so the input must already be UTF-8.
std::string json_string(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test,
    // turning every accented letter into a bogus escape. The unsigned copy prevents that.
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", b);
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Quotes a field only when it holds a comma, quote or line break, or starts or ends with a space
// that a reader might trim. Inner quotes are doubled, so a"b becomes "a""b". An empty field stays
// empty.
std::string csv_field(const std::string &s) {
  const bool quote = s.find_first_of(",\"\r\n") != std::string::npos ||
                     (!s.empty() && (s.front() == ' ' || s.back() == ' '));
  if (!quote) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Escapes a text value for iCalendar and vCard. Apply it to the value alone, before the property
// name is added and before fold_line, whose width must count the added backslashes.
std::string ical_text(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Breaks a content line so that no output line exceeds 75 bytes, not counting the CRLF, and adds
// the final CRLF itself. Callers therefore pass one line without an ending. An ASCII line of 80
// bytes becomes 75 bytes, then a space and the remaining 5.
std::string fold_line(const std::string &line) {
  std::string out;
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size();) {
    // One whole UTF-8 sequence at a time, so that no character is split.
    std::size_t n = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are gathered with the byte
    // before them.
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80)
      ++n;
    if (width + n > 75) {
      out += "\r\n ";
      // The space that marks a continuation counts towards the limit, leaving 74 bytes for text.
      width = 1;
    }
    out.append(line, i, n);
    width += n;
    i += n;
  }
  return out + "\r\n";
}

// Formats signed minutes, leaving out zero parts: 60 gives PT1H, and -90 gives -PT1H30M.
std::string ical_duration(int minutes) {
  std::string out = minutes < 0 ? "-PT" : "PT";
  const int m = minutes < 0 ? -minutes : minutes;
  // Zero needs its own form, because both parts below would be skipped and a bare "PT" is not a
  // valid duration.
  if (m == 0) return "PT0S";
  if (m / 60) out += std::to_string(m / 60) + "H";
  if (m % 60) out += std::to_string(m % 60) + "M";
  return out;
}

// [SECTION] Card files

void write_cards_text(std::ostream &out, const std::string &name8, const CardFile &file) {
  out << "Card file " << utf8(name8) << ": " << file.cards.size()
      << (file.cards.size() == 1 ? " card" : " cards") << "\n";
  for (const Card &card : file.cards) {
    out << "\n" << card.position << ". " << utf8(card.title) << "\n";
    // Drops only the empty lines at the end; those between filled lines are kept, so the card's
    // layout survives.
    std::size_t last = card.lines.size();
    while (last > 0 && card.lines[last - 1].empty())
      --last;
    for (std::size_t k = 0; k < last; ++k)
      out << "   " << utf8(card.lines[k]) << "\n";
  }
}

// The header has kLinesPerCard line columns, while a row has one field for each element of
// card.lines. The two must stay equal in number for the columns to line up.
void write_cards_csv(std::ostream &out, const CardFile &file) {
  out << "title";
  for (int k = 1; k <= card_files::kLinesPerCard; ++k)
    out << ",line" << k;
  out << "\r\n";
  for (const Card &card : file.cards) {
    out << csv_field(utf8(card.title));
    for (const std::string &line : card.lines)
      out << "," << csv_field(utf8(line));
    out << "\r\n";
  }
}

void write_cards_json(std::ostream &out, int slot, const std::string &name8, const CardFile &file) {
  out << "{\n  \"card_file\": {\"slot\": " << slot << ", \"name\": " << json_string(utf8(name8))
      << "},\n  \"count\": " << file.cards.size() << ",\n  \"cards\": [";
  bool first = true;
  for (const Card &card : file.cards) {
    // The separator goes before each card rather than after it, so no comma trails the last one,
    // which JSON forbids.
    out << (first ? "\n" : ",\n") << "    {\"position\": " << card.position
        << ", \"record\": " << card.record << ", \"title\": " << json_string(utf8(card.title))
        << ", \"lines\": [";
    for (std::size_t k = 0; k < card.lines.size(); ++k)
      out << (k ? ", " : "") << json_string(utf8(card.lines[k]));
    out << "]}";
    first = false;
  }
  out << (file.cards.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

void write_cards_vcard(std::ostream &out, const CardFile &file) {
  for (const Card &card : file.cards) {
    out << "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    out << fold_line("FN:" + ical_text(utf8(card.title)));
    // The lines up to the last that holds text: an import fills the rest with empty ones.
    std::size_t last = card.lines.size();
    while (last > 0 && card.lines[last - 1].empty())
      --last;
    std::string note;
    // Lines are joined with real newlines, which ical_text then turns into the two characters \n.
    // Lines "a" and "b" come out as NOTE:a\nb on one content line.
    for (std::size_t k = 0; k < last; ++k)
      note.append(k ? "\n" : "").append(utf8(card.lines[k]));
    out << fold_line("NOTE:" + ical_text(note));
    out << "END:VCARD\r\n";
  }
}

// [SECTION] Agendas: text

void write_agenda_text(std::ostream &out, const AgendaExport &agenda) {
  out << "Agenda " << utf8(agenda.name8) << " (agenda " << agenda.number << ")\n";
  std::size_t days = 0;
  for (const AgendaMonth &month : agenda.months)
    for (const DayPage &page : month.days) {
      ++days;
      out << "\n"
          << kWeekdays[weekday(month.year, month.month, page.day)] << " "
          << iso_date(month.year, month.month, page.day) << "\n";
      for (int i = 0; i < calfile::kSlotsPerDay; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // A slot is shown if it has either text or an alarm, so an alarm on an otherwise blank
        // line still appears.
        if (page.appointments[s].empty() && page.alarms[s].empty()) continue;
        out << "  " << shown_time(page.slot_times[s]) << "  " << utf8(page.appointments[s]);
        if (!page.alarms[s].empty()) {
          out << "  [alarm " << shown_time(page.alarms[s]);
          if (page.given[s] != 0) out << ", announced";
          out << "]";
        }
        out << "\n";
      }
      std::string reminders;
      for (int r = 0; r < calfile::kReminders; ++r) {
        const auto s = static_cast<std::size_t>(r);
        if (page.reminders[s].empty()) continue;
        if (!reminders.empty()) reminders += ", ";
        reminders += shown_time(page.reminders[s]);
        // `given` holds the flags of the slots first and those of the reminders after them, so
        // reminder r is at kSlotsPerDay + r.
        if (page.given[static_cast<std::size_t>(calfile::kSlotsPerDay + r)] != 0)
          reminders += " (announced)";
      }
      if (!reminders.empty()) out << "  Reminders: " << reminders << "\n";
      if (!all_empty(page.notes)) {
        out << "  Notes:\n";
        std::size_t last = page.notes.size();
        while (last > 0 && page.notes[last - 1].empty())
          --last;
        for (std::size_t n = 0; n < last; ++n)
          out << "    " << utf8(page.notes[n]) << "\n";
      }
    }
  // Counts pages rather than months, since a month may be present with no days in it.
  if (days == 0) out << "\nNo day pages.\n";
}

// [SECTION] Agendas: JSON

void write_agenda_json(std::ostream &out, const AgendaExport &agenda) {
  out << "{\n  \"agenda\": {\"number\": " << agenda.number
      << ", \"name\": " << json_string(utf8(agenda.name8)) << "},\n  \"months\": [";
  for (std::size_t m = 0; m < agenda.months.size(); ++m) {
    const AgendaMonth &month = agenda.months[m];
    out << (m ? ",\n" : "\n") << "    {\"file\": " << json_string(month.file)
        << ", \"year\": " << month.year << ", \"month\": " << month.month << ", \"days\": [";
    for (std::size_t d = 0; d < month.days.size(); ++d) {
      const DayPage &p = month.days[d];
      out << (d ? ",\n" : "\n") << "      {\"date\": \"" << iso_date(month.year, month.month, p.day)
          << "\", \"day\": " << p.day << ", \"slot\": " << p.slot << ",\n       \"given_flags\": [";
      // All flags are written in stored order, slots and then reminders; the same values appear
      // again below as alarm_given and given. The cast makes each print as a number even if its
      // type is a character type.
      for (std::size_t i = 0; i < p.given.size(); ++i)
        out << (i ? ", " : "") << static_cast<int>(p.given[i]);
      out << "],\n       \"slots\": [";
      for (std::size_t i = 0; i < p.appointments.size(); ++i)
        out << (i ? ",\n         " : "\n         ")
            << "{\"time\": " << json_string(utf8(p.slot_times[i]))
            << ", \"start\": " << json_time(p.slot_times[i])
            << ", \"appointment\": " << json_string(utf8(p.appointments[i]))
            << ", \"alarm\": " << json_string(utf8(p.alarms[i]))
            << ", \"alarm_at\": " << json_time(p.alarms[i])
            << ", \"alarm_given\": " << (p.given[i] != 0 ? "true" : "false") << "}";
      out << "],\n       \"reminders\": [";
      for (std::size_t r = 0; r < p.reminders.size(); ++r)
        out << (r ? ", " : "") << "{\"time\": " << json_string(utf8(p.reminders[r]))
            << ", \"at\": " << json_time(p.reminders[r])
            << ", \"given\": " << (p.given[calfile::kSlotsPerDay + r] != 0 ? "true" : "false")
            << "}";
      out << "],\n       \"notes\": [";
      for (std::size_t n = 0; n < p.notes.size(); ++n)
        out << (n ? ", " : "") << json_string(utf8(p.notes[n]));
      out << "]}";
    }
    // An empty list is closed on the same line, giving "[]"; otherwise the bracket gets its own
    // line. This affects only the layout.
    out << (month.days.empty() ? "]}" : "\n    ]}");
  }
  out << (agenda.months.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// [SECTION] Agendas: iCalendar

void write_agenda_ics(std::ostream &out, const AgendaExport &agenda,
                      std::vector<std::string> &warnings) {
  // Every line goes through fold_line, which supplies both the folding and the CRLF, so nothing
  // here should write to `out` directly.
  auto line = [&](const std::string &l) { out << fold_line(l); };
  line("BEGIN:VCALENDAR");
  line("VERSION:2.0");
  line("PRODID:-//Mirvo//mirvo-data//EN");
  line("CALSCALE:GREGORIAN");
  line("X-WR-CALNAME:" + ical_text(utf8(agenda.name8)));
  for (std::size_t m = 0; m < agenda.months.size(); ++m) {
    const AgendaMonth &month = agenda.months[m];
    // DTSTAMP: when the month's file was last written, in UTC.
    std::time_t t = static_cast<std::time_t>(m < agenda.mtimes.size() ? agenda.mtimes[m] : 0);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    for (const DayPage &p : month.days) {
      const std::string date = std::to_string(month.year) + two(month.month) + two(p.day);
      const std::string where = utf8(agenda.name8) + " " + iso_date(month.year, month.month, p.day);
      // A UID is built only from the date, the slot or "day", and the agenda number. Exporting
      // again yields the same UIDs, so a calendar program can recognise events it already has
      // instead of duplicating them.
      const std::string uid_tail = "-a" + std::to_string(agenda.number) + "@mirvo-data";
      auto alarm = [&](const std::string &trigger, const std::string &description) {
        line("BEGIN:VALARM");
        line("ACTION:DISPLAY");
        line("DESCRIPTION:" + ical_text(description));
        line("TRIGGER:" + trigger);
        line("END:VALARM");
      };
      // Alarms of lines without text sound all the same: they go to the day's own item.
      std::vector<std::pair<int, std::string>> day_alarms; // minutes after midnight, text
      for (int i = 0; i < calfile::kSlotsPerDay; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // Checked before the test for an empty appointment, so an unreadable alarm is reported
        // even on a line without text.
        TimeText at = time_text(p.alarms[s]);
        if (!p.alarms[s].empty() && !at.minutes)
          warnings.push_back(where + ", slot " + std::to_string(i) + ": the alarm time \"" +
                             utf8(p.alarms[s]) + "\" is not a time; left out");
        if (p.appointments[s].empty()) {
          if (at.minutes) day_alarms.emplace_back(*at.minutes, "Alarm");
          continue;
        }
        const std::string summary = utf8(p.appointments[s]);
        TimeText start = time_text(p.slot_times[s]);
        line("BEGIN:VEVENT");
        line("UID:" + date + "-slot" + two(i) + uid_tail);
        line(std::string("DTSTAMP:") + stamp);
        if (start.minutes) {
          line("DTSTART:" + date + "T" + two(*start.minutes / 60) + two(*start.minutes % 60) +
               "00");
          line("DURATION:PT1H");
        } else {
          warnings.push_back(where + ", slot " + std::to_string(i) + ": the slot time \"" +
                             utf8(p.slot_times[s]) +
                             "\" is not a time; exported for the whole day");
          // With no readable start the event becomes an all-day one, so the appointment is kept
          // rather than dropped.
          line("DTSTART;VALUE=DATE:" + date);
          line("DURATION:P1D");
        }
        line("SUMMARY:" + ical_text(summary));
        // A trigger is relative to the event's start. An alarm at 08:45 (525) for a 09:00 slot
        // (540) gives -15, hence -PT15M. An all-day event starts at midnight, so 0 stands in for
        // the start and the same alarm gives PT8H45M.
        if (at.minutes) alarm(ical_duration(*at.minutes - start.minutes.value_or(0)), summary);
        line("END:VEVENT");
      }
      std::vector<std::pair<int, std::string>> reminders;
      for (int r = 0; r < calfile::kReminders; ++r) {
        const std::string &text = p.reminders[static_cast<std::size_t>(r)];
        TimeText at = time_text(text);
        if (at.minutes)
          reminders.emplace_back(*at.minutes, "Reminder");
        else if (!text.empty())
          warnings.push_back(where + ": reminder " + std::to_string(r + 1) + " \"" + utf8(text) +
                             "\" is not a time; left out");
      }
      reminders.insert(reminders.end(), day_alarms.begin(), day_alarms.end());
      // The day's own event is written only when there is a reminder, a textless alarm or a note
      // to carry.
      if (reminders.empty() && all_empty(p.notes)) continue;
      std::size_t last = p.notes.size();
      while (last > 0 && p.notes[last - 1].empty())
        --last;
      std::string notes;
      for (std::size_t n = 0; n < last; ++n)
        notes.append(n ? "\n" : "").append(utf8(p.notes[n]));
      line("BEGIN:VEVENT");
      line("UID:" + date + "-day" + uid_tail);
      line(std::string("DTSTAMP:") + stamp);
      line("DTSTART;VALUE=DATE:" + date);
      line("DURATION:P1D");
      // The first note with text becomes the title, and the full notes go into the description.
      // The default remains for a day that has only reminders or alarms.
      std::string summary = "Reminder";
      for (const std::string &note : p.notes)
        if (!note.empty()) {
          summary = utf8(note);
          break;
        }
      line("SUMMARY:" + ical_text(summary));
      if (last > 0) line("DESCRIPTION:" + ical_text(notes));
      // Marks the all-day item as not taking up time, so that notes and reminders don't show the
      // whole day as busy.
      line("TRANSP:TRANSPARENT");
      // The event starts at midnight, so minutes after midnight serve directly as the trigger:
      // 07:30 is 450, hence PT7H30M.
      for (const auto &[minutes, what] : reminders)
        alarm(ical_duration(minutes), what + ": " + utf8(agenda.name8));
      line("END:VEVENT");
    }
  }
  line("END:VCALENDAR");
}

} // namespace mirvo_data
