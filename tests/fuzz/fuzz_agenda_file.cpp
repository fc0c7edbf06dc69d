// Agenda files as an input: the settings file and the files of this month of agendas 1 and
// 2 (each a 16-bit length and its bytes), then steps of use with the calendar window open:
// day pages opened, edited and stored, agendas chosen, created and deleted, alarms falling
// due as time goes by.
//
// Besides the checks of every input: no day changed that the program did not store. Every
// day page the program stores and every file it deletes is noted on the way (the target is
// linked with both calls wrapped); afterwards each day of every agenda file, as the program
// reads it (the first directory entry naming the day, its record), is compared with what
// the input held.
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "layouts/agenda_files.h"
#include "platform/dos/dos.h"
#include "tests/fuzz/fuzz_support.h"

using WORD = std::int16_t;

namespace {

namespace fs = std::filesystem;

// (agenda, month 1..12, year % 100, day) of every day page stored.
std::set<std::tuple<int, int, int, int>> g_stored;
// Host names of the files the program deleted.
std::set<std::string> g_deleted;

} // namespace

// The linker sends the program's calls of access_day_page and dos::dos_delete here
// (-Wl,--wrap with their mangled names), and these pass them on.
extern "C" {
WORD __real__ZN8calendar15access_day_pageEsssss(WORD, WORD, WORD, WORD, WORD);
WORD __wrap__ZN8calendar15access_day_pageEsssss(WORD year, WORD month, WORD day, WORD agenda,
                                                WORD direction) {
  if (direction == 0) g_stored.emplace(agenda, month + 1, year % 100, day);
  return __real__ZN8calendar15access_day_pageEsssss(year, month, day, agenda, direction);
}
}
// dos::Result is no C type: the pair for dos_delete takes its symbols by asm label.
dos::Result real_dos_delete(const char *) __asm__("__real__ZN3dos10dos_deleteEPKc");
dos::Result wrap_dos_delete(const char *) __asm__("__wrap__ZN3dos10dos_deleteEPKc");
dos::Result wrap_dos_delete(const char *name) {
  const char *base = std::strrchr(name, '\\');
  g_deleted.insert(base ? base + 1 : name);
  return real_dos_delete(name);
}

namespace {

// Day number -> the day's record as the program reads it (missing bytes read as zeros), for
// each agenda file "AA99MMYY" in the folder.
using Days = std::map<int, std::vector<std::uint8_t>>;
std::map<std::string, Days> agenda_days(const fs::path &folder) {
  std::map<std::string, Days> out;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 8 || name.substr(2, 2) != "99") continue;
    const std::vector<std::uint8_t> bytes =
        fuzz::read_file(entry.path()).value_or(std::vector<std::uint8_t>{});
    auto byte = [&](std::size_t at) -> std::uint8_t { return at < bytes.size() ? bytes[at] : 0; };
    Days &days = out[name];
    for (int e = calfile::kDirectoryEntries - 1; e >= 0; --e) { // the first entry wins
      const int day = byte(2 * e) | byte(2 * e + 1) << 8;
      if (day == 0) continue;
      std::vector<std::uint8_t> record(calfile::kRecordBytes); // zeros past the end
      const std::size_t from = static_cast<std::size_t>(calfile::slot_offset(e));
      if (from < bytes.size())
        std::memcpy(record.data(), bytes.data() + from,
                    std::min<std::size_t>(record.size(), bytes.size() - from));
      days[day] = std::move(record);
    }
  }
  return out;
}

void check_days(const std::map<std::string, Days> &before,
                const std::map<std::string, Days> &after) {
  std::set<std::string> names;
  for (const auto &[name, days] : before)
    names.insert(name);
  for (const auto &[name, days] : after)
    names.insert(name);
  static const Days kNone;
  for (const std::string &name : names) {
    if (g_deleted.count(name)) continue; // an agenda deleted, a month purged, a page emptied
    auto b = before.find(name), a = after.find(name);
    const Days &was = b != before.end() ? b->second : kNone;
    const Days &is = a != after.end() ? a->second : kNone;
    const int agenda = std::stoi(name.substr(0, 2)), month = std::stoi(name.substr(4, 2)),
              year = std::stoi(name.substr(6, 2));
    std::set<int> days;
    for (const auto &[d, r] : was)
      days.insert(d);
    for (const auto &[d, r] : is)
      days.insert(d);
    for (int d : days) {
      auto x = was.find(d), y = is.find(d);
      const bool same = x != was.end() && y != is.end() ? x->second == y->second
                                                        : (x == was.end()) == (y == is.end());
      if (!same && !g_stored.count({agenda, month, year, d}))
        fuzz::finding("day " + std::to_string(d) + " of " + name +
                      " changed, but no page of that day was stored");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  std::map<std::string, Days> before;
  g_stored.clear();
  g_deleted.clear();
  const auto agendas = [](const fs::path &drive) { return drive / "ZODIREDE" / "AGENDAS"; };
  fuzz::run_program(
      [&](const fs::path &drive) {
        fuzz::lay_files(drive, in,
                        {{"AGENDAS", "00000100"}, {"AGENDAS", "01990590"}, {"AGENDAS", "02990590"}},
                        data, size);
        before = agenda_days(agendas(drive));
      },
      [](harness::Session &s) { s.desk("  Duzaveze"); }, in, 12,
      [&](const harness::Session &s) { check_days(before, agenda_days(agendas(s.drive()))); });
  return 0;
}
