// The iCalendar reader of mirvo-data import on hostile text: its occurrences go onto day
// pages, and every page written is read back by the agenda reader, sound and as written.
// The first two bytes choose the range of days (within two years) and whether single events
// are limited to it.
#include <cstdlib>
#include <string>

#include "mirvo_data/import.h"

namespace md = mirvo_data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool zone = [] {
    ::setenv("TZ", "Europe/Copenhagen", 1);
    return true;
  }();
  (void)zone;
  if (size < 2) return 0;
  md::IcsRange range;
  range.first_day = md::days_from_civil(2026, 1, 1) + (data[0] & 0x7F) * 5;
  range.last_day = range.first_day + data[1] * 3;
  range.singles_too = (data[0] & 0x80) != 0;
  // Fewer appointments than the command takes before it refuses a file: the refusal is still
  // reached, without the memory 200 000 appointments take under ASan (a long run's process
  // once grew past libFuzzer's 2 GB that way).
  range.max_items = 5000;
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  md::IcsRead read;
  try {
    read = md::read_ics(text, range);
  } catch (const md::InputError &e) {
    if (e.line < 1) std::abort();
    return 0;
  }
  md::AgendaPlan plan;
  std::vector<md::Notice> notices;
  md::place_occurrences(read.items, plan, notices);
  for (long day : plan.changed) {
    const md::DayPage &page = plan.pages[day];
    const auto record = md::encode_day_record(page, calfile::kStandardScrambleKey);
    std::vector<std::uint8_t> file(calfile::kDirectoryBytes, 0);
    int y = 0, m = 0, d = 0;
    md::civil_from_days(day, y, m, d);
    calfile::put_le16(file, 0, static_cast<std::uint16_t>(d));
    file.insert(file.end(), record.begin(), record.end());
    md::Problems problems;
    md::AgendaMonth month = md::read_agenda_file(file, file.size(), "F", 1, m, y % 100,
                                                 calfile::kStandardScrambleKey, problems);
    if (md::has_damage(problems) || month.days.size() != 1) std::abort();
    const md::DayPage &back = month.days[0];
    if (back.appointments != page.appointments || back.notes != page.notes ||
        back.alarms != page.alarms || back.reminders != page.reminders ||
        back.slot_times != page.slot_times)
      std::abort();
  }
  return 0;
}
