// [SECTION] index: Texts / Cards / Day pages / Placing appointments / Files on the drive /
// import cards / import agenda / run_import
#include "mirvo_data/import.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <queue>
#include <set>
#include <span>
#include <sstream>
#include <system_error>
#include <thread>

#include "layouts/card_file_names.h"
#include "layouts/title_key.h"
#include "mirvo_data/cli.h"
#include "mirvo_data/content_lines.h"
#include "mirvo_data/drive_writer.h"
#include "mirvo_data/exports.h"
#include "mirvo_data/import_text.h"
#include "platform/core/charset.h"
#include "platform/dos/drives.h"
#include "platform/dos/names.h"

namespace mirvo_data {
namespace {

namespace cf = card_files;
namespace fs = std::filesystem;

constexpr char kTempPrefix[] = ".mirvo-import-";
constexpr int kFirstYear = 1985, kLastYear = 2084; // what two digits of a file name can name
constexpr const char *kUntitled = "(uden titel)";

// [SECTION] Texts

std::string plural(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void tell_conversion(const Converted &c, const std::string &what, std::size_t width, int line,
                     std::vector<Notice> &notices) {
  if (c.cut > 0)
    notices.push_back(Notice{line,
                             what + " cut to " + std::to_string(width) + " characters: kept \"" +
                                 charset::to_utf8(c.text8) + "\" (" +
                                 plural(c.cut, "character", "characters") + " left out)",
                             0, true});
  if (c.replaced > 0)
    notices.push_back(Notice{
        line,
        what + ": " + plural(static_cast<std::size_t>(c.replaced), "character", "characters") +
            " replaced (not in the character set)",
        static_cast<std::size_t>(c.replaced), false});
}

std::string shown_hhmm(int minute) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", (minute / 60) % 24, minute % 60);
  return b;
}

int year_of(long day) {
  int y = 0, m = 0, d = 0;
  civil_from_days(day, y, m, d);
  return y;
}

} // namespace

std::string hhmm(int minute) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d%02d", (minute / 60) % 24, minute % 60);
  return b;
}

std::string iso_day(long day) {
  int y = 0, m = 0, d = 0;
  civil_from_days(day, y, m, d);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

// [SECTION] Cards

void convert_card(const ReadCard &rc, NewCard &card, std::vector<Notice> &notices) {
  card.line = rc.line;
  // Made only for a notice: most cards need none.
  auto label = [&] { return "card \"" + rc.title + "\""; };
  static thread_local Converted c; // its texts' room serves every card
  to_program_text(rc.title, cf::kTextChars, c);
  if (c.cut > 0 || c.replaced > 0)
    tell_conversion(c, label() + ": the title", cf::kTextChars, rc.line, notices);
  card.title.swap(c.text8); // c's text is made anew for the next
  std::size_t left_out = 0;
  std::string list;
  for (std::size_t k = 0; k < card.lines.size(); ++k) {
    if (k >= rc.lines.size()) {
      card.lines[k].clear();
      continue;
    }
    to_program_text(rc.lines[k], cf::kTextChars, c);
    if (c.cut > 0 || c.replaced > 0)
      tell_conversion(c, label() + ": line " + std::to_string(k + 1), cf::kTextChars, rc.line,
                      notices);
    card.lines[k].swap(c.text8);
  }
  for (std::size_t k = card.lines.size(); k < rc.lines.size(); ++k)
    if (!rc.lines[k].empty()) {
      ++left_out;
      list += (list.empty() ? "\"" : ", \"") + rc.lines[k] + "\"";
    }
  if (left_out > 0)
    notices.push_back(Notice{rc.line, label() + ": " + plural(left_out, "line", "lines") +
                                          " left out (a card has 7): " + list});
}

std::vector<NewCard> convert_cards(const std::vector<ReadCard> &read,
                                   std::vector<Notice> &notices) {
  std::vector<NewCard> out(read.size());
  for (std::size_t i = 0; i < read.size(); ++i)
    convert_card(read[i], out[i], notices);
  return out;
}

std::vector<IndexEntry> merged_index(const std::vector<Card> &existing,
                                     const std::vector<NewCard> &cards,
                                     std::uint16_t first_record) {
  std::vector<IndexEntry> added;
  added.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i)
    added.push_back(IndexEntry{cards[i].title, static_cast<std::uint16_t>(first_record + i)});
  return merged_index(existing, std::move(added));
}

std::vector<IndexEntry> merged_index(const std::vector<Card> &existing,
                                     std::vector<IndexEntry> added) {
  struct Keyed {
    TitleKey key;
    std::uint32_t index; // into `added`
  };
  std::vector<Keyed> news(added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    build_title_key(added[i].title.c_str(), news[i].key);
    news[i].index = static_cast<std::uint32_t>(i);
  }
  // Each add goes before every entry of an equal key; the new cards of equal keys keep the
  // order of the file (as if added from its last to its first), so that an export imported
  // again stands as it stood.
  std::stable_sort(news.begin(), news.end(), [](const Keyed &a, const Keyed &b) {
    return compare_title_keys(a.key, b.key) < 0;
  });
  std::vector<IndexEntry> out;
  out.reserve(existing.size() + added.size());
  std::size_t i = 0, j = 0;
  TitleKey old_key;
  bool old_keyed = false;
  while (i < existing.size() || j < news.size()) {
    if (i < existing.size() && !old_keyed) {
      build_title_key(existing[i].title.c_str(), old_key);
      old_keyed = true;
    }
    if (j < news.size() &&
        (i == existing.size() || new_card_goes_before_key(old_key, news[j].key))) {
      out.push_back(std::move(added[news[j++].index]));
    } else {
      out.push_back(IndexEntry{existing[i].title, existing[i].record});
      ++i;
      old_keyed = false;
    }
  }
  return out;
}

namespace {

// An 8-bit text into a fixed-width field, cut so that its NUL stays.
template <std::size_t N> void copy_text(char (&field)[N], const std::string &text) {
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

} // namespace

std::vector<std::uint8_t> index_image(const std::vector<IndexEntry> &entries) {
  std::vector<std::uint8_t> b(
      cf::index_record_offset(static_cast<std::uint32_t>(entries.size()) + 1), 0);
  const std::span<std::uint8_t> all(b);
  cf::encode_index_header(static_cast<std::uint16_t>(entries.size()),
                          all.first<cf::kIndexRecordBytes>());
  for (std::size_t p = 0; p < entries.size(); ++p) {
    cf::IndexEntry entry;
    copy_text(entry.title, entries[p].title);
    entry.record = entries[p].record;
    cf::encode_index_entry(entry,
                           all.subspan(cf::index_record_offset(static_cast<std::uint32_t>(p + 1)))
                               .first<cf::kIndexRecordBytes>());
  }
  return b;
}

std::vector<std::uint8_t> merged_index_image(const std::vector<Card> &existing,
                                             const std::vector<cf::IndexEntry> &added) {
  // The order first, with the new entries' keys (freed before the image is made), then
  // the image: a large import holds no third copy of its titles.
  constexpr std::uint32_t kNew = 0x80000000u;
  std::vector<std::uint32_t> order;
  {
    // A title key as four words, most significant byte first, with zeros after its NUL:
    // the words compare as compare_title_keys compares the keys.
    using Words = std::array<std::uint64_t, 4>;
    auto words_of = [](const char *title) {
      std::uint8_t bytes[sizeof(Words)] = {};
      build_title_key(title, bytes);
      Words w;
      for (std::size_t k = 0; k < w.size(); ++k) {
        std::memcpy(&w[k], bytes + 8 * k, 8);
        w[k] = __builtin_bswap64(w[k]);
      }
      return w;
    };
    struct New {
      Words key;
      std::uint32_t index; // into `added`
    };
    std::vector<New> news(added.size());
    for (std::size_t i = 0; i < added.size(); ++i)
      news[i] = New{words_of(added[i].title), static_cast<std::uint32_t>(i)};
    // As merged_index: equal keys keep the file's order, before the entries there already.
    std::sort(news.begin(), news.end(), [](const New &a, const New &b) {
      for (std::size_t k = 0; k < a.key.size(); ++k)
        if (a.key[k] != b.key[k]) return a.key[k] < b.key[k];
      return a.index < b.index;
    });
    order.reserve(existing.size() + added.size());
    std::size_t i = 0, j = 0;
    Words old_key{};
    bool old_keyed = false;
    while (i < existing.size() || j < news.size()) {
      if (i < existing.size() && !old_keyed) {
        old_key = words_of(existing[i].title.c_str());
        old_keyed = true;
      }
      // The insert rule: before the first entry whose key is equal or greater.
      if (j < news.size() && (i == existing.size() || !(old_key < news[j].key))) {
        order.push_back(kNew | news[j++].index);
      } else {
        order.push_back(static_cast<std::uint32_t>(i++));
        old_keyed = false;
      }
    }
  }
  std::vector<std::uint8_t> b(cf::index_record_offset(static_cast<std::uint32_t>(order.size()) + 1),
                              0);
  const std::span<std::uint8_t> all(b);
  cf::encode_index_header(static_cast<std::uint16_t>(order.size()),
                          all.first<cf::kIndexRecordBytes>());
  for (std::size_t p = 0; p < order.size(); ++p) {
    cf::IndexEntry entry;
    if ((order[p] & kNew) != 0) {
      entry = added[order[p] & ~kNew];
    } else {
      const Card &c = existing[order[p]];
      copy_text(entry.title, c.title);
      entry.record = c.record;
    }
    cf::encode_index_entry(entry,
                           all.subspan(cf::index_record_offset(static_cast<std::uint32_t>(p + 1)))
                               .first<cf::kIndexRecordBytes>());
  }
  return b;
}

std::vector<std::uint8_t> data_records(const std::vector<NewCard> &cards) {
  std::vector<std::uint8_t> b(cards.size() * cf::kDataRecordBytes, 0);
  const std::span<std::uint8_t> all(b);
  for (std::size_t r = 0; r < cards.size(); ++r) {
    cf::DataRecord record;
    for (int k = 0; k < cf::kLinesPerCard; ++k)
      copy_text(record.lines[k], cards[r].lines[static_cast<std::size_t>(k)]);
    cf::encode_data_record(record,
                           all.subspan(r * cf::kDataRecordBytes).first<cf::kDataRecordBytes>());
  }
  return b;
}

// [SECTION] Day pages

DayPage empty_day_page() {
  DayPage p;
  for (int i = 0; i < calfile::kSlotsPerDay; ++i)
    p.slot_times[static_cast<std::size_t>(i)] = calfile::kDefaultSlotTimes[i];
  return p;
}

std::vector<std::uint8_t> encode_day_record(const DayPage &page, const ScrambleKey &key) {
  calfile::DayRecord record;
  auto put = [](auto &field, const std::string &text, std::size_t room) {
    std::memcpy(field, text.data(), std::min(text.size(), room));
  };
  std::copy(page.given.begin(), page.given.end(), record.given);
  for (int i = 0; i < calfile::kSlotsPerDay; ++i) {
    const auto s = static_cast<std::size_t>(i);
    put(record.alarms[i], page.alarms[s], calfile::kTimeFieldBytes);
    put(record.slot_times[i], page.slot_times[s], calfile::kTimeFieldBytes);
    // An appointment always keeps its NUL: at most 30 characters in 31 bytes.
    put(record.appointments[i], page.appointments[s], calfile::kAppointmentFieldBytes - 1);
  }
  for (int i = 0; i < calfile::kReminders; ++i)
    put(record.reminders[i], page.reminders[static_cast<std::size_t>(i)], calfile::kTimeFieldBytes);
  for (int i = 0; i < calfile::kNoteLines; ++i)
    put(record.notes[i], page.notes[static_cast<std::size_t>(i)], calfile::kNoteFieldBytes);
  std::vector<std::uint8_t> rec(calfile::kRecordBytes, 0);
  calfile::encode_day_record(
      record, key.data(), std::span<std::uint8_t, calfile::kRecordBytes>(rec.data(), rec.size()));
  return rec;
}

// [SECTION] Placing appointments

namespace {

bool in_years(long day) {
  return year_of(day) >= kFirstYear && year_of(day) <= kLastYear;
}

// An alarm of an item, on the local day it falls on.
struct ItemAlarm {
  long day = 0;
  int minute = 0;
  bool slot_alarm = false; // an alarm of a line without text, as the export writes them
};

// An occurrence as the day pages take it; its texts are its event's.
struct Item {
  int line = 0;
  const std::string *uid = nullptr, *summary = nullptr, *description = nullptr;
  bool all_day = false;
  long day = 0;   // local day of the start
  int minute = 0; // of the start; 0 for all-day items
  int days = 1;   // all-day items: the days they cover
  std::span<const ItemAlarm> alarms;
};

struct DayItem {
  const Item *o;
  bool first_day;
};

// The slot an item exported by mirvo-data came from: its UID reads
// "YYYYMMDD-slotNN-aN@mirvo-data".
int slot_of_own_uid(const Item &o) {
  const std::string &u = *o.uid;
  if (u.size() < 15 || u.compare(8, 5, "-slot") != 0 || u.find("@mirvo-data") == std::string::npos)
    return -1;
  if (u.substr(0, 8) != [&] {
        std::string d = iso_day(o.day);
        return d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
      }())
    return -1;
  if (u[13] < '0' || u[13] > '9' || u[14] < '0' || u[14] > '9') return -1;
  const int s = (u[13] - '0') * 10 + (u[14] - '0');
  return s < calfile::kSlotsPerDay ? s : -1;
}

// The note lines of an all-day item: its summary and its description, the summary once
// when the description begins with it. The export writes a day that has only reminders as
// an item "Reminder" without a description; that item carries no note.
std::vector<std::string> note_lines_of(const Item &o) {
  std::vector<std::string> desc;
  if (!o.description->empty()) desc = split_lines(*o.description);
  while (!desc.empty() && desc.back().empty())
    desc.pop_back();
  if (desc.empty()) {
    if (o.summary->empty() || (*o.summary == "Reminder" && !o.alarms.empty())) return {};
    return {*o.summary};
  }
  std::string first;
  for (const std::string &l : desc)
    if (!l.empty()) {
      first = l;
      break;
    }
  if (o.summary->empty() || first == *o.summary) return desc;
  desc.insert(desc.begin(), *o.summary);
  return desc;
}

std::string title_of(const Item &o) {
  if (!o.summary->empty()) return *o.summary;
  for (const std::string &l : split_lines(*o.description))
    if (!l.empty()) return l;
  return kUntitled;
}

int last_note(const DayPage &p) {
  int last = -1;
  for (int n = 0; n < calfile::kNoteLines; ++n)
    if (!p.notes[static_cast<std::size_t>(n)].empty()) last = n;
  return last;
}

struct AlarmRequest {
  long day = 0;
  int minute = 0;
  int line = 0;
  std::string label;
  bool slot_alarm = false;
};

// Puts items onto their day pages, a day at a time, and then the alarms they leave for the
// reminders onto the pages of the days those fall on. A day's items are its page's only
// changes before its alarms; the alarms of a page are put in the order they were left.
class Placer {
public:
  using Tell = std::function<void(Notice)>;
  // `tell` gets what is told of the items, `tell_alarm` what is told of their alarms.
  Placer(int &added, int &already_there, int &left_out, Tell tell, Tell tell_alarm)
      : added_(added), already_there_(already_there),
        left_out_(left_out), notices_{std::move(tell)}, alarm_notices_{std::move(tell_alarm)} {}

  // An occurrence on a day the agenda files cannot hold: told and counted.
  void outside_years(const Item &o) {
    ++left_out_;
    notices_.push_back(Notice{o.line, "\"" + title_of(o) + "\" on " + iso_day(o.day) +
                                          " left out: agenda files hold the years " +
                                          std::to_string(kFirstYear) + " to " +
                                          std::to_string(kLastYear)});
  }

  // Whether the page changed; the alarms left for reminders are added to `requests` (those
  // on days outside the agenda's years told and left out).
  bool place_day(long day, const std::vector<DayItem> &list, DayPage &page,
                 std::vector<AlarmRequest> &requests);
  // Whether the page changed.
  bool place_alarm(const AlarmRequest &r, DayPage &page);

private:
  const Converted &convert(std::string text, std::size_t width) {
    // Kept to a size: most texts come again within a few days.
    if (converted_.size() >= 256) converted_.clear();
    auto [it, fresh] = converted_.try_emplace({width, std::move(text)});
    if (fresh) it->second = to_program_text(it->first.second, width);
    return it->second;
  }
  void told_conversion(const Converted &c, const std::string &what, std::size_t width, int line) {
    if (c.cut == 0 && c.replaced == 0) return;
    std::vector<Notice> told;
    tell_conversion(c, what, width, line, told);
    for (Notice &n : told)
      notices_.push_back(std::move(n));
  }
  void request(AlarmRequest r, std::vector<AlarmRequest> &requests) {
    if (in_years(r.day)) {
      requests.push_back(std::move(r));
      return;
    }
    ++left_out_;
    alarm_notices_.push_back(
        Notice{r.line, r.label + ": the alarm on " + iso_day(r.day) + " left out"});
  }

  int &added_, &already_there_, &left_out_;
  // Each Notice pushed is told at once.
  struct Sink {
    Tell tell;
    void push_back(Notice n) { tell(std::move(n)); }
  } notices_, alarm_notices_;
  // The occurrences of a recurring event share their texts: each is converted once.
  std::map<std::pair<std::size_t, std::string>, Converted> converted_;
};

bool Placer::place_day(long day, const std::vector<DayItem> &list, DayPage &page,
                       std::vector<AlarmRequest> &requests) {
  bool changed = false;
  auto slot_free = [&](int s) {
    return page.appointments[static_cast<std::size_t>(s)].empty() &&
           page.alarms[static_cast<std::size_t>(s)].empty();
  };
  struct Timed {
    const Item *o;
    std::string text8;
    int slot = -1; // where it went; -1 not yet
  };
  std::vector<Timed> timed;
  for (const DayItem &it : list) {
    if (it.o->all_day) continue;
    const Item &o = *it.o;
    const std::string title = title_of(o);
    const Converted &c = convert(title, cf::kTextChars);
    if (c.cut > 0 || c.replaced > 0)
      told_conversion(c, "\"" + title + "\" on " + iso_day(day), cf::kTextChars, o.line);
    bool there = false;
    for (int s = 0; s < calfile::kSlotsPerDay && !there; ++s) {
      const auto i = static_cast<std::size_t>(s);
      there = page.appointments[i] == c.text8 && time_text(page.slot_times[i]).minutes == o.minute;
    }
    if (there) {
      ++already_there_;
      continue;
    }
    timed.push_back(Timed{&o, c.text8, -1});
  }
  auto put = [&](Timed &t, int s) {
    const auto i = static_cast<std::size_t>(s);
    page.appointments[i] = t.text8;
    if (time_text(page.slot_times[i]).minutes != t.o->minute)
      page.slot_times[i] = hhmm(t.o->minute);
    t.slot = s;
    changed = true;
  };
  // Back to the slot an exported item came from; a whole hour from 8 to 18 to its own
  // slot; other times to the free slot nearest their hour.
  for (Timed &t : timed) {
    const int s = slot_of_own_uid(*t.o);
    if (s >= 0 && slot_free(s)) put(t, s);
  }
  for (Timed &t : timed) {
    const int m = t.o->minute;
    if (t.slot < 0 && m % 60 == 0 && m >= 8 * 60 && m <= 18 * 60 && slot_free(m / 60 - 8))
      put(t, m / 60 - 8);
  }
  std::vector<Timed *> rest;
  for (Timed &t : timed)
    if (t.slot < 0) rest.push_back(&t);
  std::stable_sort(rest.begin(), rest.end(),
                   [](const Timed *a, const Timed *b) { return a->o->minute < b->o->minute; });
  for (Timed *t : rest) {
    const int home = std::clamp(t->o->minute / 60 - 8, 0, calfile::kSlotsPerDay - 1);
    for (int d = 0; d < 2 * calfile::kSlotsPerDay && t->slot < 0; ++d) {
      const int s = home + (d % 2 == 1 ? (d + 1) / 2 : -(d / 2)); // later lines first
      if (s >= 0 && s < calfile::kSlotsPerDay && slot_free(s)) put(*t, s);
    }
  }
  for (Timed &t : timed) {
    const Item &o = *t.o;
    // Made only for a notice or an alarm request: most occurrences need neither.
    auto label = [&] { return "\"" + title_of(o) + "\" on " + iso_day(day); };
    std::size_t first_alarm = 0;
    if (t.slot >= 0) {
      ++added_;
      // The first alarm of the same day is the line's own; the others become reminders.
      for (std::size_t a = 0; a < o.alarms.size(); ++a)
        if (o.alarms[a].day == day) {
          page.alarms[static_cast<std::size_t>(t.slot)] = hhmm(o.alarms[a].minute);
          // A new alarm is still to come, whatever mark an earlier one of the line left.
          page.given[static_cast<std::size_t>(t.slot)] = 0;
          first_alarm = a + 1;
          break;
        }
    } else {
      // A full page: the day's notes take it, with its time.
      const Converted &c =
          convert(shown_hhmm(o.minute) + " " + title_of(o), calfile::kNoteFieldBytes);
      const int at = last_note(page) + 1;
      bool there = false;
      for (const std::string &n : page.notes)
        there = there || n == c.text8;
      if (there) {
        ++already_there_;
        continue;
      }
      if (at >= calfile::kNoteLines) {
        ++left_out_;
        notices_.push_back(Notice{o.line, label() + " at " + shown_hhmm(o.minute) +
                                              " left out: the day page is full"});
        continue;
      }
      page.notes[static_cast<std::size_t>(at)] = c.text8;
      ++added_;
      notices_.push_back(Notice{o.line, label() + " at " + shown_hhmm(o.minute) +
                                            " goes into the day's notes: no line is free"});
      first_alarm = 0;
    }
    changed = true;
    for (std::size_t a = 0; a < o.alarms.size(); ++a) {
      if (t.slot >= 0 && a + 1 == first_alarm) continue;
      request(AlarmRequest{o.alarms[a].day, o.alarms[a].minute, o.line, label(), false}, requests);
    }
  }

  // All-day items: their lines go into the notes after those already written.
  for (const DayItem &it : list) {
    if (!it.o->all_day) continue;
    const Item &o = *it.o;
    const std::string label = "\"" + title_of(o) + "\" on " + iso_day(day);
    std::vector<std::string> lines8;
    for (const std::string &l : note_lines_of(o)) {
      const Converted &c = convert(l, calfile::kNoteFieldBytes);
      told_conversion(c, label + ": a note line", calfile::kNoteFieldBytes, o.line);
      lines8.push_back(c.text8);
    }
    // There already: every line of it somewhere in the notes, or its lines from some
    // note line on as far as the notes go (an item that did not fit).
    bool there = !lines8.empty();
    for (const std::string &l : lines8)
      if (!l.empty() && std::find(page.notes.begin(), page.notes.end(), l) == page.notes.end())
        there = false;
    for (int p = 0; p < calfile::kNoteLines && !there && !lines8.empty(); ++p) {
      bool same = true, text = false;
      for (std::size_t k = 0; k < lines8.size() && p + static_cast<int>(k) < calfile::kNoteLines;
           ++k) {
        same = same && page.notes[static_cast<std::size_t>(p) + k] == lines8[k];
        text = text || !lines8[k].empty();
      }
      there = same && text;
    }
    if (there) {
      if (it.first_day) ++already_there_;
    } else if (!lines8.empty()) {
      int at = last_note(page) + 1;
      std::size_t k = 0;
      for (; k < lines8.size() && at < calfile::kNoteLines; ++k, ++at)
        page.notes[static_cast<std::size_t>(at)] = lines8[k];
      if (k < lines8.size()) {
        ++left_out_;
        notices_.push_back(Notice{o.line, label + ": " +
                                              plural(lines8.size() - k, "note line", "note lines") +
                                              " left out: the day has 6"});
      }
      if (k > 0) {
        if (it.first_day) ++added_;
        changed = true;
      }
    } else if (it.first_day && o.alarms.empty()) {
      ++left_out_;
      notices_.push_back(
          Notice{o.line, label + ": an all-day item without text or alarm; left out"});
    }
    if (!it.first_day) continue;
    for (const ItemAlarm &a : o.alarms)
      request(AlarmRequest{a.day, a.minute, o.line, label, a.slot_alarm}, requests);
  }
  return changed;
}

bool Placer::place_alarm(const AlarmRequest &r, DayPage &page) {
  const std::string at = shown_hhmm(r.minute);
  if (r.slot_alarm) {
    for (int s = 0; s < calfile::kSlotsPerDay; ++s) {
      const auto i = static_cast<std::size_t>(s);
      if (page.appointments[i].empty() && time_text(page.alarms[i]).minutes == r.minute)
        return false;
    }
    for (int s = 0; s < calfile::kSlotsPerDay; ++s) {
      const auto i = static_cast<std::size_t>(s);
      if (page.appointments[i].empty() && page.alarms[i].empty()) {
        page.alarms[i] = hhmm(r.minute);
        page.given[i] = 0;
        return true;
      }
    }
  }
  for (int k = 0; k < calfile::kReminders; ++k)
    if (time_text(page.reminders[static_cast<std::size_t>(k)]).minutes == r.minute) return false;
  for (int k = 0; k < calfile::kReminders; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (page.reminders[i].empty()) {
      page.reminders[i] = hhmm(r.minute);
      page.given[calfile::kSlotsPerDay + i] = 0;
      return true;
    }
  }
  ++left_out_;
  alarm_notices_.push_back(Notice{r.line, r.label + ": the alarm at " + at + " on " +
                                              iso_day(r.day) +
                                              " left out: the day's three reminders are taken"});
  return false;
}

bool is_slot_alarm(const std::string &description) {
  return description.rfind("Alarm", 0) == 0;
}

} // namespace

void place_occurrences(const std::vector<Occurrence> &items, AgendaPlan &plan,
                       std::vector<Notice> &notices) {
  std::set<long> changed;
  auto page_for = [&](long day) -> DayPage & {
    auto it = plan.pages.find(day);
    if (it == plan.pages.end()) it = plan.pages.emplace(day, empty_day_page()).first;
    return it->second;
  };
  std::vector<Notice> alarm_notices;
  Placer placer(
      plan.added, plan.already_there, plan.left_out,
      [&](Notice n) { notices.push_back(std::move(n)); },
      [&](Notice n) { alarm_notices.push_back(std::move(n)); });
  std::vector<std::vector<ItemAlarm>> alarms(items.size());
  std::vector<Item> views(items.size());
  std::map<long, std::vector<DayItem>> by_day;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const Occurrence &o = items[n];
    for (const AlarmAt &a : o.alarms)
      alarms[n].push_back(ItemAlarm{a.day, a.minute, is_slot_alarm(a.description)});
    views[n] = Item{o.line, &o.uid,   &o.summary, &o.description, o.all_day,
                    o.day,  o.minute, o.days,     alarms[n]};
    if (!in_years(o.day)) {
      placer.outside_years(views[n]);
      continue;
    }
    const int days = o.all_day ? o.days : 1;
    for (int d = 0; d < days; ++d)
      if (in_years(o.day + d)) by_day[o.day + d].push_back(DayItem{&views[n], d == 0});
  }
  std::vector<AlarmRequest> requests;
  for (const auto &[day, list] : by_day)
    if (placer.place_day(day, list, page_for(day), requests)) changed.insert(day);
  for (const AlarmRequest &r : requests)
    if (placer.place_alarm(r, page_for(r.day))) changed.insert(r.day);
  notices.insert(notices.end(), alarm_notices.begin(), alarm_notices.end());
  plan.changed.assign(changed.begin(), changed.end());
}

bool parse_day(const std::string &s, bool end, long &day) {
  auto digits = [&](std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n; ++i)
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  if ((s.size() != 7 && s.size() != 10) || !digits(0, 4) || s[4] != '-' || !digits(5, 2))
    return false;
  const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2));
  if (m < 1 || m > 12) return false;
  int d = end ? month_length(y, m) : 1;
  if (s.size() == 10) {
    if (s[7] != '-' || !digits(8, 2)) return false;
    d = std::stoi(s.substr(8, 2));
    if (d < 1 || d > month_length(y, m)) return false;
  }
  day = days_from_civil(y, m, d);
  return true;
}

// [SECTION] Files on the drive

namespace {

struct Failure {
  std::string message;
};

// The host name under which DOS sees a canonical name in a folder: the exact upper-case
// name first, then the first in byte order, as the drive's readers choose; a new file
// gets the exact name.
std::string host_name_for(const FolderWriter &folder, const std::string &canonical, bool &listed) {
  std::vector<std::string> found, all;
  listed = folder.names(all) && listed;
  for (const std::string &n : all)
    if (auto dos = dos::names::from_host(n); dos && *dos == canonical) found.push_back(n);
  const std::string exact = dos::names::to_host(canonical);
  if (found.empty() || std::find(found.begin(), found.end(), exact) != found.end()) return exact;
  std::sort(found.begin(), found.end());
  return found.front();
}

// The file to import, mapped into memory: the readers go through it once from its start to
// its end, and what lies behind them is given back as they go, so that a large file never
// stands in memory whole. A UTF-16 file is read whole and turned into UTF-8 instead.
class InputText {
public:
  InputText() = default;
  InputText(const InputText &) = delete;
  InputText &operator=(const InputText &) = delete;
  ~InputText() {
    if (map_ != nullptr) ::munmap(map_, size_);
  }

  bool open(const std::string &path, std::string &error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      error = "not a plain file";
      return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kImportFileLimit) {
      ::close(fd);
      error = "is " + std::to_string(st.st_size) + " bytes long, more than the " +
              std::to_string(kImportFileLimit >> 20) + " MiB an import reads";
      return false;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      map_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map_ == MAP_FAILED) {
        map_ = nullptr;
        error = std::strerror(errno);
        ::close(fd);
        return false;
      }
      ::madvise(map_, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);
    text_ = std::string_view(static_cast<const char *>(map_), size_);
    if (text_.size() >= 2 && ((text_[0] == '\xFF' && text_[1] == '\xFE') ||
                              (text_[0] == '\xFE' && text_[1] == '\xFF'))) {
      decoded_.assign(text_);
      ::munmap(map_, size_);
      map_ = nullptr;
      if (!utf16_to_utf8(decoded_)) {
        error = "a UTF-16 file that is cut short or holds a broken character";
        return false;
      }
      text_ = decoded_;
    }
    return true;
  }

  std::string_view text() const { return text_; }

  // The reader is past `offset`: the pages before it go back to the system (they are read
  // from the file again should anything look at them).
  void done_before(std::size_t offset) {
    if (map_ == nullptr) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(offset, size_) / page * page;
    if (end < released_ + (256u << 10)) return; // a quarter of a megabyte at a time
    ::madvise(static_cast<char *>(map_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }
  // The reader is done with the text: all of it goes back.
  void done() {
    if (map_ != nullptr) ::munmap(map_, size_);
    map_ = nullptr;
    text_ = {};
    decoded_ = std::string();
  }

private:
  void *map_ = nullptr;
  std::size_t size_ = 0, released_ = 0;
  std::string_view text_;
  std::string decoded_;
};

std::string first_line_upper(std::string_view text) {
  std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' '))
    ++start;
  std::size_t end = text.find_first_of("\r\n", start);
  return upper_ascii(
      text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Reports the damage found, which stops an import: it adds nothing to damaged files, nor
// to files it could not read.
bool refuse_damage(const Reader &r, std::ostream &err) {
  if (!r.drive.unlisted.empty()) {
    err << "mirvo-data: cannot read the folder " << r.drive.unlisted.front()
        << "; nothing imported\n";
    return true;
  }
  if (!has_damage(r.problems) && !r.unreadable) return false;
  int shown = 0;
  for (const Problem &p : r.problems) {
    if (p.note) continue;
    if (shown++ < 5)
      err << "mirvo-data: " << p.file << ": "
          << (p.offset ? "offset " + std::to_string(*p.offset) + ": " : "") << p.message << "\n";
  }
  err << "mirvo-data: the drive has damage (mirvo-data check lists it); nothing imported\n";
  return true;
}

// Notices as they come, each with the file and line, and at the end what was cut and
// replaced in all.
class NoticePrinter {
public:
  NoticePrinter(const std::string &file, std::ostream &out) : file_(file), out_(out) {}
  void operator()(const Notice &n) {
    // The line put together in kept room, and given to the stream in one piece.
    line_.assign(file_);
    if (n.line > 0) line_.append(":").append(std::to_string(n.line));
    line_.append(": ").append(n.text).append("\n");
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    cut_ += n.cut ? 1 : 0;
    replaced_ += n.replaced;
  }
  void totals() {
    if (cut_ > 0 || replaced_ > 0)
      out_ << "In all: " << plural(cut_, "text", "texts") << " cut, "
           << plural(replaced_, "character", "characters") << " replaced.\n";
  }

private:
  const std::string &file_;
  std::ostream &out_;
  std::string line_;
  std::size_t cut_ = 0, replaced_ = 0;
};

void print_notices(const std::vector<Notice> &notices, const std::string &file, std::ostream &out) {
  NoticePrinter print(file, out);
  for (const Notice &n : notices)
    print(n);
  print.totals();
}

// Before the input is read: the drive's two folders, made as the program makes them at its
// start on a drive new to Mirvo, and whether they and the drive folder (for the lock) can be
// written. Nothing of this for a dry run, which changes nothing.
bool prepare_drive(Reader &r, const ImportRequest &q, std::ostream &out, std::ostream &err) {
  if (q.dry_run) return true;
  std::string error;
  const std::vector<std::string> made = dos::make_data_directories(r.drive.root(), error);
  if (!made.empty()) {
    std::string names;
    for (const std::string &m : made)
      names += (names.empty() ? "" : " and ") + m;
    out << "Made " << names << " in " << r.drive.root().string()
        << " for the card files and agendas\n";
    r.kartotek = r.drive.find_dir({"ZODIREDE", "KARTOTEK"});
    r.agendas = r.drive.find_dir({"ZODIREDE", "AGENDAS"});
  }
  if (!error.empty()) {
    err << "mirvo-data: " << error << "; nothing imported\n";
    return false;
  }
  for (const auto &[dir, name] : {std::pair{std::optional<fs::path>(r.drive.root()), ""},
                                  {r.kartotek, kKartotek},
                                  {r.agendas, kAgendas}})
    if (dir && ::access(dir->c_str(), W_OK) != 0) {
      err << "mirvo-data: " << r.drive.root().string() << (name[0] ? "\\" : "") << name << ": "
          << write_error_text(errno) << "; nothing imported\n";
      return false;
    }
  return true;
}

// The drive's lock (not for a dry run), taken before the drive is read, so that everything
// read afterwards stays as read, and held to the end.
bool take_drive(const Reader &r, const ImportRequest &q, DriveLock &lock, std::ostream &err) {
  std::string error;
  if (!q.dry_run && !lock.take(r.drive.root(), error)) {
    err << "mirvo-data: " << error << "\n";
    return false;
  }
  return true;
}

// The folder to change (nothing for a dry run).
bool open_folder(const Reader &r, const ImportRequest &q, const std::optional<fs::path> &dir,
                 const char *dos_dir, FolderWriter &folder, std::ostream &err) {
  if (q.dry_run) return true;
  std::string error;
  if (!dir) {
    err << "mirvo-data: " << r.drive.root().string() << " has no folder " << dos_dir << "\n";
    return false;
  }
  if (!folder.open(*dir, error)) {
    err << "mirvo-data: " << error << "\n";
    return false;
  }
  return true;
}

// Removes what a stopped import left under its hidden names.
void remove_leftovers(FolderWriter &folder) {
  std::vector<std::string> all;
  folder.names(all);
  for (const std::string &n : all)
    if (n.rfind(kTempPrefix, 0) == 0) folder.remove(n);
}

// A name for a new card file or agenda: 1 to 8 characters of the 8-bit set, upper case as
// the name field gives them.
bool new_name(const std::string &typed, std::string &name8, std::string &error) {
  name8.clear();
  std::size_t i = 0;
  while (i < typed.size()) {
    const char32_t cp = charset::decode_utf8(typed, i);
    const int b = charset::typed_byte(cp);
    if (b < 0x20) {
      error = "the name " + typed + " holds a character the program cannot show";
      return false;
    }
    name8 += static_cast<char>(dos::names::upper(static_cast<unsigned char>(b)));
  }
  if (name8.empty() || name8.size() > 8) {
    error = "a name has 1 to 8 characters";
    return false;
  }
  return true;
}

} // namespace

// [SECTION] import cards

namespace {

// The new data records, written out a part at a time as the cards are read, so that a
// large import never holds them all.
class RecordSink {
public:
  RecordSink(FolderWriter &folder, std::string name, std::uint64_t offset, bool fresh, bool write)
      : folder_(folder), name_(std::move(name)), offset_(offset), fresh_(fresh), write_(write) {}

  bool add(const NewCard &card, std::string &error) {
    if (!write_) return true;
    cf::DataRecord record;
    for (int k = 0; k < cf::kLinesPerCard; ++k)
      copy_text(record.lines[k], card.lines[static_cast<std::size_t>(k)]);
    const std::size_t at = buffer_.size();
    buffer_.resize(at + cf::kDataRecordBytes, 0);
    cf::encode_data_record(
        record, std::span<std::uint8_t>(buffer_).subspan(at).first<cf::kDataRecordBytes>());
    return buffer_.size() < kPartBytes || flush(error);
  }

  // The rest out, and all of it on the disk.
  bool finish(std::string &error) {
    if (!write_) return true;
    return flush(error) && (!file_.is_open() || file_.finish(error));
  }

private:
  static constexpr std::size_t kPartBytes = 128 << 10;

  bool flush(std::string &error) {
    if (buffer_.empty()) return true;
    if (!file_.is_open() && !folder_.open_parts(name_, fresh_, file_, error)) return false;
    if (!file_.write(offset_, buffer_, error)) return false;
    offset_ += buffer_.size();
    buffer_.clear();
    return true;
  }

  FolderWriter &folder_;
  std::string name_;
  std::uint64_t offset_;
  bool fresh_, write_;
  PartFile file_; // open from the first part on
  std::vector<std::uint8_t> buffer_;
};

int import_cards(Reader &r, const ImportRequest &q, std::ostream &out, std::ostream &err) {
  if (!prepare_drive(r, q, out, err)) return kExitProblems;
  std::string error;
  InputText input;
  if (!input.open(q.file, error)) {
    err << "mirvo-data: " << q.file << ": " << error << "\n";
    return kExitProblems;
  }
  const std::string_view text = input.text();
  std::string format = q.format;
  const std::string first = first_line_upper(text);
  if (format.empty()) {
    if (first.rfind("BEGIN:VCALENDAR", 0) == 0) {
      err << "mirvo-data: " << q.file
          << ": an iCalendar file; import it with mirvo-data import agenda\n";
      return kExitProblems;
    }
    format = first.rfind("BEGIN:VCARD", 0) == 0 ? "vcard" : "csv";
  }

  DriveLock lock;
  FolderWriter folder;
  if (!take_drive(r, q, lock, err) || !open_folder(r, q, r.kartotek, kKartotek, folder, err))
    return kExitProblems;

  // The card file: one in use of that name, or a new one in the first free slot.
  CardCatalogue catalogue = r.catalogue();
  const std::string wanted = to_8bit(q.name);
  int slot = -1;
  for (const CardSlot &s : catalogue.slots)
    if (s.in_use != 0 && slot < 0 && matches_name(s.name, wanted)) slot = s.slot;
  const bool new_file = slot < 0;
  std::string name8;
  if (new_file) {
    if (!new_name(q.name, name8, error)) {
      err << "mirvo-data: " << error << "\n";
      return kExitProblems;
    }
    if (!card_file_name_chars_ok(name8.c_str(), false) || dos::names::device_name(name8)) {
      err << "mirvo-data: " << q.name
          << " cannot name a card file: letters, digits and _-$#&!@%()^{}~' only, and no DOS "
             "device name (CON, PRN, AUX, NUL, COM1..9, LPT1..9, CLOCK$)\n";
      return kExitProblems;
    }
    for (const CardSlot &s : catalogue.slots)
      if (s.in_use == 0 && slot < 0) slot = s.slot;
    if (slot < 0) {
      err << "mirvo-data: all six card files are in use; import into one of them\n";
      return kExitProblems;
    }
  } else {
    name8 = catalogue.slots[static_cast<std::size_t>(slot)].name;
  }
  CardFile existing;
  if (!new_file) existing = r.card_file(name8);
  if (refuse_damage(r, err)) return kExitProblems;

  // The files: new data records after every record in use, the new index as N.TMP renamed
  // over N.NDX; for a new card file the catalogue first, so that a stop before the last
  // rename leaves the index in N.TMP, where the program (and the same import again) finds it.
  std::string dta, ndx, tmp, fre, info;
  std::optional<std::uint64_t> dta_size, ndx_size, tmp_size, size;
  if (!q.dry_run) {
    auto canonical = [&](const char *ext) { return *dos::names::canonical(name8 + "." + ext); };
    bool listed = true;
    dta = host_name_for(folder, canonical("DTA"), listed);
    ndx = host_name_for(folder, canonical("NDX"), listed);
    tmp = host_name_for(folder, canonical("TMP"), listed);
    fre = host_name_for(folder, canonical("FRE"), listed);
    info = host_name_for(folder, cf::kInfofileName, listed);
    if (!listed) {
      err << "mirvo-data: cannot read the folder " << kKartotek << "; nothing imported\n";
      return kExitProblems;
    }
    for (const std::string &n : {dta, ndx, tmp, fre, info})
      if (!folder.plain_file_size(n,
                                  n == dta   ? dta_size
                                  : n == ndx ? ndx_size
                                  : n == tmp ? tmp_size
                                             : size,
                                  error)) {
        err << "mirvo-data: " << kKartotek << ": " << error << "\n";
        return kExitProblems;
      }
  }
  const std::string info_temp = std::string(kTempPrefix) + "INFOFILE";
  const std::string dta_temp = std::string(kTempPrefix) + dta;
  const bool fresh_dta = new_file || !dta_size;
  auto undo = [&](bool dta_in_place) {
    if (q.dry_run) return;
    folder.remove(tmp);
    folder.remove(info_temp);
    folder.remove(dta_temp);
    if (!fresh_dta)
      folder.truncate(dta, *dta_size);
    else if (dta_in_place)
      folder.remove(dta);
  };
  auto refused = [&](std::string message, bool dta_in_place) {
    undo(dta_in_place);
    for (const std::string *t : {&info_temp, &dta_temp})
      if (auto at = message.find(*t); at != std::string::npos)
        message.replace(at, t->size(), *t == info_temp ? info : dta);
    err << "mirvo-data: " << kKartotek << "\\" << message << "; nothing imported\n";
    return kExitProblems;
  };
  if (!q.dry_run) remove_leftovers(folder);

  // Cards already there (the same title and lines, blanks at their ends aside, which the
  // card shows as nothing) are not added again.
  using Content = std::pair<std::string, std::array<std::string, cf::kLinesPerCard>>;
  auto content = [](const std::string &title, const std::array<std::string, cf::kLinesPerCard> &l) {
    auto bare = [](std::string t) {
      while (!t.empty() && t.back() == ' ')
        t.pop_back();
      return t;
    };
    Content c{bare(title), {}};
    for (std::size_t k = 0; k < l.size(); ++k)
      c.second[k] = bare(l[k]);
    return c;
  };
  std::set<Content> there;
  for (const Card &c : existing.cards)
    there.insert(content(c.title, c.lines));

  // The cards as they are read: each converted, its record written out, its index entry kept.
  const std::uint16_t first_record = static_cast<std::uint16_t>(
      existing.cards.size() + static_cast<std::size_t>(existing.free_count));
  RecordSink records(folder, fresh_dta ? dta_temp : dta,
                     static_cast<std::uint64_t>(first_record) * cf::kDataRecordBytes, fresh_dta,
                     !q.dry_run);
  std::vector<Notice> notices;
  std::vector<cf::IndexEntry> added;
  std::size_t already = 0, adding = 0;
  std::string listing; // a dry run's list of the new cards
  bool write_failed = false;
  NewCard card;
  auto each = [&](ReadCard &read) {
    convert_card(read, card, notices);
    input.done_before(read.read);
    if (!there.empty() && there.count(content(card.title, card.lines))) {
      ++already;
      return;
    }
    ++adding;
    if (existing.cards.size() + adding > static_cast<std::size_t>(cf::kMaxCards) || write_failed)
      return; // counted only, for the message
    if (q.dry_run) {
      listing += "  + " + utf8(card.title);
      std::size_t last = card.lines.size();
      while (last > 0 && card.lines[last - 1].empty())
        --last;
      for (std::size_t k = 0; k < last; ++k)
        listing += " | " + utf8(card.lines[k]);
      listing += "\n";
    }
    if (!records.add(card, error)) write_failed = true;
    cf::IndexEntry entry;
    copy_text(entry.title, card.title);
    entry.record = static_cast<std::uint16_t>(first_record + added.size());
    added.push_back(entry);
  };
  try {
    if (format == "vcard")
      read_vcards(text, each, notices);
    else
      read_csv_cards(text, q.columns, each, notices);
  } catch (const InputError &e) {
    undo(false);
    err << "mirvo-data: " << q.file << (e.line > 0 ? ":" + std::to_string(e.line) : "") << ": "
        << e.what()
        << (format == "csv" && e.line == 1 && q.columns.empty() &&
                    first.find(',') == std::string::npos
                ? " (not a vCard or CSV file?)"
                : "")
        << "\n";
    return kExitProblems;
  }
  const std::size_t total = existing.cards.size() + adding;
  if (total > static_cast<std::size_t>(cf::kMaxCards)) {
    undo(false);
    err << "mirvo-data: " << q.file << ": " << adding << " cards would give card file "
        << utf8(name8) << " " << total << " cards, more than the " << cf::kMaxCards
        << " it can hold; nothing imported\n";
    return kExitProblems;
  }
  if (write_failed) return refused(error, false);
  // The new index is sorted and made (which neither writes nor tells anything) while the
  // data file is forced to the disk: all else comes after, as before.
  std::vector<std::uint8_t> index;
  const bool index_needed = !q.dry_run && (adding > 0 || new_file);
  bool synced = true;
  std::exception_ptr failed; // what the sorting thread threw, thrown again here
  try {
    const std::jthread sorting([&] {
      try {
        if (index_needed) index = merged_index_image(existing.cards, added);
      } catch (...) {
        failed = std::current_exception();
      }
    }); // joined at the block's end
    synced = records.finish(error);
  } catch (const std::system_error &) { // no thread to be had: one after the other
    synced = records.finish(error);
    if (index_needed) index = merged_index_image(existing.cards, added);
  }
  if (failed) std::rethrow_exception(failed);
  if (!synced) return refused(error, false);

  out << (q.dry_run ? "Would add " : "Adding ") << plural(adding, "card", "cards")
      << " to card file " << utf8(name8) << " (slot " << slot << (new_file ? ", new" : "") << ")";
  if (already > 0) out << "; " << already << " already there";
  out << "\n" << listing;
  print_notices(notices, q.file, out);
  if (q.dry_run) return kExitOk;

  if (adding == 0 && !new_file) {
    // An import stopped before its last rename left the index in N.TMP: finish it.
    if (!ndx_size && tmp_size && !existing.cards.empty()) {
      if (!folder.rename(tmp, ndx, error) || !folder.sync(error)) {
        err << "mirvo-data: " << kKartotek << "\\" << error << "\n";
        return kExitProblems;
      }
      out << "Put the index left in " << kKartotek << "\\" << tmp << " in place.\n";
    }
    return kExitOk;
  }
  std::vector<std::uint8_t> catalogue_image;
  if (new_file) {
    auto e = r.drive.find(*r.kartotek, cf::kInfofileName);
    FileBytes f;
    if (e && Drive::read(e->host_path, kSmallFileLimit, f, error) &&
        f.bytes.size() == cf::kInfofileBytes) {
      catalogue_image = f.bytes;
    } else {
      catalogue_image.assign(cf::kInfofileBytes, 0);
      cf::encode_infofile(cf::default_catalogue(),
                          std::span<std::uint8_t, cf::kInfofileBytes>(catalogue_image.data(),
                                                                      catalogue_image.size()));
    }
    // The slot taken; the others stay as they are.
    cf::CatalogueSlot taken;
    copy_text(taken.name, name8);
    taken.in_use = 1;
    taken.spare = catalogue_image[static_cast<std::size_t>(slot * cf::kSlotEntryBytes) +
                                  cf::kSlotSpareOffset];
    cf::encode_infofile_slot(taken,
                             std::span<std::uint8_t>(catalogue_image)
                                 .subspan(static_cast<std::size_t>(slot * cf::kSlotEntryBytes))
                                 .first<cf::kSlotEntryBytes>());
  }

  bool ok = (!fresh_dta || adding > 0 || folder.write_new(dta_temp, {}, error)) &&
            folder.write_new(tmp, index, error) &&
            (!new_file || folder.write_new(info_temp, catalogue_image, error));
  if (ok && new_file && folder.plain_file_size(fre, size, error) && size) {
    // A free list that a card file of that name left belongs to no card file; it goes, or
    // the new card file would take it for its own.
    out << "Removing " << kKartotek << "\\" << fre
        << ", left by an earlier card file of that name\n";
    ok = folder.remove(fre);
    if (!ok) error = fre + ": cannot be removed";
  }
  ok = ok && folder.sync(error);
  if (!ok) return refused(error, false);
  if (fresh_dta && !folder.rename(dta_temp, dta, error)) return refused(error, false);
  if (new_file && !folder.rename(info_temp, info, error)) return refused(error, true);
  // From here on what was written stays: the catalogue names the card file, whose new index
  // is complete in N.TMP, and the data file holds its records.
  if (!folder.rename(tmp, ndx, error)) {
    if (!new_file) return refused(error, true);
    err << "mirvo-data: " << kKartotek << "\\" << error << "; the new index is in " << tmp
        << ", where Mirvo takes it up; the same import again puts it in place\n";
    return kExitProblems;
  }
  if (!folder.sync(error)) {
    err << "mirvo-data: " << kKartotek << "\\" << error
        << "; the cards were added but may not be on the disk yet\n";
    return kExitProblems;
  }
  out << "Added " << plural(adding, "card", "cards") << "; card file " << utf8(name8) << " holds "
      << total << ".\n";
  return kExitOk;
}

} // namespace

// [SECTION] import agenda

namespace {

long today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

long a_year_on(long day) {
  int y = 0, m = 0, d = 0;
  civil_from_days(day, y, m, d);
  return days_from_civil(y + 1, m, std::min(d, month_length(y + 1, m))) - 1;
}

std::string month_file_name(int agenda, int year, int month) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d99%02d%02d", agenda % 100, month % 100, year % 100);
  return b;
}

// A day page as a dry run shows it.
void list_page(std::ostream &out, long day, const DayPage &p) {
  out << "  " << iso_day(day) << "\n";
  for (int s = 0; s < calfile::kSlotsPerDay; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (p.appointments[i].empty() && p.alarms[i].empty()) continue;
    auto t = time_text(p.slot_times[i]);
    out << "    " << (t.minutes ? shown_hhmm(*t.minutes) : utf8(p.slot_times[i])) << "  "
        << utf8(p.appointments[i]);
    if (auto a = time_text(p.alarms[i]).minutes) out << "  [alarm " << shown_hhmm(*a) << "]";
    out << "\n";
  }
  for (const std::string &n : p.notes)
    if (!n.empty()) out << "    note: " << utf8(n) << "\n";
  for (const std::string &rem : p.reminders)
    if (auto a = time_text(rem).minutes) out << "    reminder " << shown_hhmm(*a) << "\n";
}

int import_agenda(Reader &r, const ImportRequest &q, std::ostream &out, std::ostream &err) {
  IcsRange range;
  range.singles_too = q.from.has_value() || q.to.has_value();
  range.first_day = today();
  if (q.from && !parse_day(*q.from, false, range.first_day)) {
    err << "mirvo-data: --from " << *q.from << ": give the day as YYYY-MM or YYYY-MM-DD\n";
    return kExitFailed;
  }
  range.last_day = a_year_on(range.first_day);
  if (q.to && !parse_day(*q.to, true, range.last_day)) {
    err << "mirvo-data: --to " << *q.to << ": give the day as YYYY-MM or YYYY-MM-DD\n";
    return kExitFailed;
  }
  if (range.first_day > range.last_day) {
    err << "mirvo-data: --from is after --to\n";
    return kExitFailed;
  }
  if (!prepare_drive(r, q, out, err)) return kExitProblems;
  std::string error;
  InputText input;
  if (!input.open(q.file, error)) {
    err << "mirvo-data: " << q.file << ": " << error << "\n";
    return kExitProblems;
  }
  const std::string_view text = input.text();
  IcsEvents read;
  try {
    const std::string first = first_line_upper(text);
    if (first.rfind("BEGIN:VCARD", 0) == 0)
      throw InputError(1, "a vCard file; import it with mirvo-data import cards");
    read = read_ics_events(text, range, [&](std::size_t offset) { input.done_before(offset); });
    input.done(); // the events hold what they need of it
  } catch (const InputError &e) {
    err << "mirvo-data: " << q.file << (e.line > 0 ? ":" + std::to_string(e.line) : "") << ": "
        << e.what() << "\n";
    return kExitProblems;
  }

  DriveLock lock;
  FolderWriter folder;
  if (!take_drive(r, q, lock, err) || !open_folder(r, q, r.agendas, kAgendas, folder, err))
    return kExitProblems;
  std::optional<FileBytes> settings_file;
  Settings settings = r.settings(&settings_file);
  const std::string wanted = to_8bit(q.name);
  int entry = -1;
  for (int i = 0; i < calfile::kCatalogueEntries; ++i) {
    const AgendaEntry &e = settings.entries[static_cast<std::size_t>(i)];
    if (e.in_use != 0 && entry < 0 && matches_name(e.name, wanted)) entry = i;
  }
  const bool new_agenda = entry < 0;
  std::string name8;
  if (new_agenda) {
    if (!new_name(q.name, name8, error)) {
      err << "mirvo-data: " << error << "\n";
      return kExitProblems;
    }
    for (int i = 0; i < calfile::kCatalogueEntries && entry < 0; ++i)
      if (settings.entries[static_cast<std::size_t>(i)].in_use == 0) entry = i;
    if (entry < 0) {
      err << "mirvo-data: all six agendas are in use; import into one of them\n";
      return kExitProblems;
    }
  } else {
    name8 = settings.entries[static_cast<std::size_t>(entry)].name;
  }
  const int number = entry + 1;

  // The agenda's month files, each checked (one at a time: the import adds nothing to a
  // damaged agenda) and read again when its month is changed. A new agenda takes over the
  // files its entry left, as the program's own new agenda does.
  std::vector<Reader::MonthFile> files = r.month_files();
  std::erase_if(files, [&](const Reader::MonthFile &m) { return m.agenda != number; });
  std::map<int, const Reader::MonthFile *> existing; // by year * 12 + month - 1
  for (const Reader::MonthFile &m : files)
    if (auto month = r.month(m)) existing[month->year * 12 + month->month - 1] = &m;
  if (refuse_damage(r, err)) return kExitProblems;
  if (new_agenda && !existing.empty())
    out << "Agenda entry " << number
        << " has files from an agenda deleted before; its pages are kept\n";

  // What is told is printed as it is found, the totals after it: an import of many items
  // that do not fit keeps none of its notices.
  NoticePrinter tell(q.file, out);
  for (const Notice &n : read.notices)
    tell(n);
  read.notices = {};
  int added = 0, already_there = 0, left_out = 0;
  std::size_t changed_days = 0;
  Placer placer(added, already_there, left_out, std::ref(tell), std::ref(tell));
  std::vector<IcsEvent> &events = read.events;
  auto day_of = [](long minutes) { return minutes / 1440 - (minutes % 1440 < 0 ? 1 : 0); };

  // The items of one occurrence, its alarms in `alarms`.
  std::vector<ItemAlarm> alarms;
  auto item_of = [&](const IcsEvent &e, long start) {
    Item o{e.line, &e.uid, &e.summary, &e.description, e.all_day, 0, 0, 1, {}};
    const long end = start + e.length;
    o.day = day_of(start);
    o.minute = e.all_day ? 0 : static_cast<int>(start - o.day * 1440);
    o.days = e.all_day ? e.days() : 1;
    for (const IcsTrigger &t : e.triggers) {
      const long when = t.absolute ? t.at : (t.from_end ? end : start) + t.at;
      const long day = day_of(when);
      alarms.push_back(
          ItemAlarm{day, static_cast<int>(when - day * 1440), is_slot_alarm(t.description)});
    }
    return o;
  };
  // Occurrences outside the agenda's years are told first, in the order of the file.
  long lead = 0; // how far before its start an alarm can fall, in minutes
  for (IcsEvent &e : events) {
    std::erase_if(e.starts, [&](long start) {
      if (in_years(day_of(start))) return false;
      alarms.clear();
      placer.outside_years(item_of(e, start));
      return true;
    });
    for (const IcsTrigger &t : e.triggers)
      lead = std::max(lead, t.absolute ? (e.starts.empty() ? 0 : e.starts.back() - t.at)
                                       : -(t.at + (t.from_end ? e.length : 0)));
  }
  // A month is done when the days after it can leave no more alarms on it.
  const long lead_days = lead / 1440 + 2;

  // The months being changed: their pages as found, the days changed, the alarms left on
  // them; each is written out when done, and nothing of it kept but its file's names.
  struct Month {
    std::vector<std::uint8_t> bytes;
    std::map<int, int> slot_of_day;
    std::map<int, DayPage> pages; // by day of the month
    std::set<int> changed;
    std::vector<AlarmRequest> requests;
    std::string dos_name;
  };
  struct Write {
    std::string temp, target;
  };
  std::vector<Write> writes;
  std::ostringstream listing; // a dry run's pages
  std::string failure;        // why a month cannot be written
  std::map<int, Month> open;
  auto month_index = [](long day) {
    int y = 0, m = 0, d = 0;
    civil_from_days(day, y, m, d);
    return y * 12 + m - 1;
  };
  auto month_of = [&](int index) -> Month & {
    auto it = open.find(index);
    if (it != open.end()) return it->second;
    Month w;
    if (auto f = existing.find(index); f != existing.end()) {
      w.dos_name = f->second->entry.dos_name;
      if (auto month = r.month(*f->second, nullptr, &w.bytes)) {
        for (DayPage &p : month->days) {
          w.slot_of_day[p.day] = p.slot;
          w.pages.emplace(p.day, std::move(p));
        }
      } else if (failure.empty()) {
        failure = w.dos_name + ": cannot be read again";
      }
    } else {
      w.dos_name = month_file_name(number, index / 12, index % 12 + 1);
    }
    return open.emplace(index, std::move(w)).first->second;
  };
  auto page_of = [](Month &w, long day) -> DayPage & {
    int y = 0, m = 0, d = 0;
    civil_from_days(day, y, m, d);
    auto it = w.pages.find(d);
    if (it == w.pages.end()) it = w.pages.emplace(d, empty_day_page()).first;
    return it->second;
  };

  if (!q.dry_run) remove_leftovers(folder);
  // The month's alarms onto its pages, then its file in full under a hidden name.
  auto finish_month = [&](int index) {
    Month &w = open[index];
    const int year = index / 12, month = index % 12 + 1;
    for (const AlarmRequest &a : w.requests)
      if (placer.place_alarm(a, page_of(w, a.day))) {
        int y = 0, m = 0, d = 0;
        civil_from_days(a.day, y, m, d);
        w.changed.insert(d);
      }
    changed_days += w.changed.size();
    if (q.dry_run) {
      for (int d : w.changed)
        list_page(listing, days_from_civil(year, month, d), w.pages[d]);
    } else if (!w.changed.empty() && failure.empty()) {
      std::vector<std::uint8_t> &image = w.bytes;
      if (image.size() < static_cast<std::size_t>(calfile::kDirectoryBytes))
        image.resize(calfile::kDirectoryBytes, 0);
      calfile::SlotDirectory directory = calfile::decode_directory(
          std::span<const std::uint8_t>(image).first<calfile::kDirectoryBytes>());
      for (int d : w.changed) {
        int slot = -1;
        if (auto it = w.slot_of_day.find(d); it != w.slot_of_day.end()) slot = it->second;
        for (int e = 0; e < calfile::kDirectoryEntries && slot < 0; ++e)
          if (directory.day[e] == 0) slot = e;
        if (slot < 0) {
          failure = w.dos_name + ": no free slot in its directory";
          break;
        }
        directory.day[slot] = static_cast<std::uint16_t>(d);
        calfile::encode_directory(directory,
                                  std::span<std::uint8_t>(image).first<calfile::kDirectoryBytes>());
        w.slot_of_day[d] = slot;
        const std::vector<std::uint8_t> record = encode_day_record(w.pages[d], r.key);
        const std::size_t at = calfile::slot_offset(slot);
        if (image.size() < at + record.size()) image.resize(at + record.size(), 0);
        std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
      }
      bool listed = true;
      const std::string target =
          failure.empty() ? host_name_for(folder, w.dos_name, listed) : std::string();
      std::optional<std::uint64_t> size;
      if (!failure.empty()) {
      } else if (!listed) {
        failure = "cannot read the folder";
      } else if (!folder.plain_file_size(target, size, error)) {
        failure = error;
      } else {
        Write wr{std::string(kTempPrefix) + target, target};
        writes.push_back(wr);
        if (!folder.write_new(wr.temp, image, error))
          failure = target + error.substr(wr.temp.size());
      }
    }
    open.erase(index);
  };

  // The days in order, each with the items of the events that fall on it, in the order of
  // the file; an event's occurrences are walked once, from the first to the last.
  std::vector<std::size_t> next(events.size(), 0); // each event's first occurrence not past
  auto last_day = [&](const IcsEvent &e, std::size_t k) {
    return day_of(e.starts[k]) + (e.all_day ? e.days() - 1 : 0);
  };
  using Due = std::pair<long, std::size_t>; // a day, an event
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> due;
  for (std::size_t e = 0; e < events.size(); ++e)
    if (!events[e].starts.empty()) due.emplace(day_of(events[e].starts[0]), e);
  std::vector<std::size_t> here;
  std::vector<Item> items;
  std::vector<std::pair<std::size_t, std::size_t>> item_alarms; // each item's, in `alarms`
  std::vector<DayItem> list;
  std::vector<AlarmRequest> requests;
  while (!due.empty() && failure.empty()) {
    const long day = due.top().first;
    here.clear();
    while (!due.empty() && due.top().first == day) {
      here.push_back(due.top().second);
      due.pop();
    }
    std::sort(here.begin(), here.end());
    while (!open.empty() && month_index(day - lead_days) > open.begin()->first)
      finish_month(open.begin()->first);
    items.clear();
    item_alarms.clear();
    alarms.clear();
    list.clear();
    std::vector<bool> first_day;
    for (std::size_t e : here) {
      const IcsEvent &ev = events[e];
      std::size_t &k = next[e];
      for (std::size_t i = k; i < ev.starts.size() && day_of(ev.starts[i]) <= day; ++i)
        if (last_day(ev, i) >= day) {
          const std::size_t from = alarms.size();
          items.push_back(item_of(ev, ev.starts[i]));
          item_alarms.emplace_back(from, alarms.size() - from);
          first_day.push_back(items.back().day == day);
        }
      while (k < ev.starts.size() && last_day(ev, k) <= day)
        ++k;
      if (k < ev.starts.size()) due.emplace(std::max(day + 1, day_of(ev.starts[k])), e);
    }
    if (items.empty() || !in_years(day)) continue;
    for (std::size_t n = 0; n < items.size(); ++n) {
      items[n].alarms =
          std::span<const ItemAlarm>(alarms).subspan(item_alarms[n].first, item_alarms[n].second);
      list.push_back(DayItem{&items[n], first_day[n]});
    }
    Month &w = month_of(month_index(day));
    requests.clear();
    if (placer.place_day(day, list, page_of(w, day), requests)) {
      int y = 0, m = 0, d = 0;
      civil_from_days(day, y, m, d);
      w.changed.insert(d);
    }
    for (AlarmRequest &a : requests)
      month_of(month_index(a.day)).requests.push_back(std::move(a));
  }
  while (!open.empty())
    finish_month(open.begin()->first);

  auto fail = [&](const std::string &message) {
    for (const Write &w : writes)
      folder.remove(w.temp);
    err << "mirvo-data: " << kAgendas << "\\" << message << "; nothing imported\n";
    return kExitProblems;
  };
  tell.totals();
  out << (q.dry_run ? "Would add " : "Adding ")
      << plural(static_cast<std::size_t>(added), "item", "items") << " from "
      << plural(static_cast<std::size_t>(read.read), "event", "events") << " to agenda "
      << utf8(name8) << " (agenda " << number << (new_agenda ? ", new" : "") << "), "
      << iso_day(range.first_day) << " to " << iso_day(range.last_day)
      << (range.singles_too ? "" : " for recurring events");
  if (already_there > 0) out << "; " << already_there << " already there";
  if (left_out > 0) out << "; " << left_out << " left out";
  out << "\n" << listing.str();
  if (!failure.empty()) return fail(failure);
  if (q.dry_run || (changed_days == 0 && !new_agenda)) return kExitOk;

  // The month files are written in full under hidden names, then each renamed into place;
  // the settings last for a new agenda.
  if (new_agenda) {
    std::vector<std::uint8_t> image;
    if (settings_file && settings_file->bytes.size() == calfile::kSettingsBytes) {
      image = settings_file->bytes;
    } else {
      // No settings yet: the program's defaults, written on today's date as it would.
      image.assign(calfile::kSettingsBytes, 0);
      int y = 0, m = 0, d = 0;
      civil_from_days(today(), y, m, d);
      calfile::SettingsRecord defaults;
      defaults.date_stamp = static_cast<std::uint16_t>(m * 256 + d);
      calfile::encode_settings(
          defaults, std::span<std::uint8_t, calfile::kSettingsBytes>(image.data(), image.size()));
    }
    // The entry taken; the others stay as they are.
    calfile::CatalogueEntry taken;
    copy_text(taken.name, name8);
    taken.in_use = 1;
    taken.spare = image[calfile::entry_offset(entry) + calfile::kEntrySpareOffset];
    calfile::encode_settings_entry(taken, std::span<std::uint8_t>(image)
                                              .subspan(calfile::entry_offset(entry))
                                              .first<calfile::kEntryBytes>());
    bool listed = true;
    const std::string target = host_name_for(folder, kSettingsName, listed);
    if (!listed) return fail("cannot read the folder");
    std::optional<std::uint64_t> size;
    if (!folder.plain_file_size(target, size, error)) return fail(error);
    Write w{std::string(kTempPrefix) + target, target};
    writes.push_back(w);
    if (!folder.write_new(w.temp, image, error)) return fail(target + error.substr(w.temp.size()));
  }
  if (!folder.sync(error)) return fail(error);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (!folder.rename(writes[i].temp, writes[i].target, error)) {
      for (std::size_t k = i; k < writes.size(); ++k)
        folder.remove(writes[k].temp);
      err << "mirvo-data: " << kAgendas << "\\" << error << "; " << i << " of " << writes.size()
          << " files were written; the same import again adds the rest\n";
      return kExitProblems;
    }
  }
  if (!folder.sync(error)) {
    err << "mirvo-data: " << kAgendas << "\\" << error << "\n";
    return kExitProblems;
  }
  out << "Added " << plural(static_cast<std::size_t>(added), "item", "items") << " on "
      << plural(changed_days, "day", "days") << " to agenda " << utf8(name8) << ".\n";
  return kExitOk;
}

} // namespace

// [SECTION] run_import

int run_import(Reader &r, const ImportRequest &q, std::ostream &out, std::ostream &err) {
  if (q.what == "cards") return import_cards(r, q, out, err);
  return import_agenda(r, q, out, err);
}

} // namespace mirvo_data
