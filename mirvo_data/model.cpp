// Reading the card files and agendas from their bytes, and what can be wrong with them.
//
// [SECTION] index: Problems / Field texts / Card catalogue / Card files / Settings /
// Agenda files / Dates
#include "mirvo_data/model.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "layouts/title_key.h"
#include "platform/core/charset.h"
#include "platform/dos/names.h"

namespace mirvo_data {
namespace {

std::string quoted(const std::string &text8) {
  return "\"" + charset::to_utf8(text8) + "\"";
}

// The bytes of a text field up to its NUL; `terminated` false when there is none.
FieldText text_of(const char *field, std::size_t bytes) {
  return field_text(Bytes(reinterpret_cast<const std::uint8_t *>(field), bytes));
}

// A catalogue name the program could have stored: 1 to 8 characters that make a DOS name.
bool usable_name(const std::string &name) {
  // The length and the dot are tested apart from canonical, because a DOS name may also carry an
  // extension, which a catalogue name must not.
  return !name.empty() && name.size() <= 8 && dos::names::canonical(name).has_value() &&
         name.find('.') == std::string::npos;
}

// Folds case by the DOS rules, so that two names which DOS would take for the same file compare
// equal.
std::string upper_name(const std::string &name) {
  std::string out;
  for (char c : name)
    out += static_cast<char>(dos::names::upper(static_cast<unsigned char>(c)));
  return out;
}

} // namespace

// [SECTION] Problems

void add_problem(Problems &problems, const std::string &file, std::optional<std::uint64_t> offset,
                 std::string message) {
  problems.push_back(Problem{file, offset, std::move(message), false});
}

// A note has no offset and is not damage: has_damage passes over it, so a file with notes alone
// still counts as sound.
void add_note(Problems &problems, const std::string &file, std::string message) {
  problems.push_back(Problem{file, std::nullopt, std::move(message), true});
}

bool has_damage(const Problems &problems) {
  return std::any_of(problems.begin(), problems.end(), [](const Problem &p) { return !p.note; });
}

// [SECTION] Field texts

FieldText field_text(Bytes field) {
  // The search is bounded by the field, so a missing NUL never leads into the next field. In that
  // case the text is the whole field, one byte longer than a terminated text could be, and callers
  // that need the limit cut it themselves.
  const auto *begin = reinterpret_cast<const char *>(field.data());
  const void *nul = std::memchr(begin, 0, field.size());
  if (nul == nullptr) return FieldText{std::string(begin, field.size()), false};
  return FieldText{std::string(begin, static_cast<const char *>(nul)), true};
}

// [SECTION] Card catalogue

CardCatalogue builtin_card_catalogue() {
  CardCatalogue c;
  const card_files::Catalogue defaults = card_files::default_catalogue();
  for (int s = 0; s < card_files::kSlotCount; ++s) {
    const card_files::CatalogueSlot &d = defaults[static_cast<std::size_t>(s)];
    c.slots[static_cast<std::size_t>(s)] = CardSlot{s, d.name, d.in_use};
  }
  return c;
}

// Starts from the built-in catalogue and overwrites every slot from the file. A wrong length is
// reported but does not stop the reading, so a short file still yields the slots it holds in full.
CardCatalogue parse_infofile(Bytes bytes, const std::string &file, Problems &problems) {
  using namespace card_files;
  CardCatalogue c = builtin_card_catalogue();
  if (bytes.size() != static_cast<std::size_t>(kInfofileBytes))
    add_problem(problems, file, 0,
                "is " + std::to_string(bytes.size()) + " bytes long, not " +
                    std::to_string(kInfofileBytes));
  c.from_file = true;
  Catalogue stored{};
  decode_infofile(bytes, stored);
  for (int s = 0; s < kSlotCount; ++s) {
    CardSlot &slot = c.slots[static_cast<std::size_t>(s)];
    const std::size_t at = static_cast<std::size_t>(s * kSlotEntryBytes);
    // A slot the file does not hold in full becomes empty and unused instead of keeping its
    // built-in name, which the file never gave.
    if (at + kSlotEntryBytes > bytes.size()) {
      slot = CardSlot{s, "", 0};
      continue;
    }
    // Whether the stored name ends within its field: the decoded one always does.
    FieldText name = field_text(bytes.subspan(at + kSlotNameOffset, kSlotNameBytes));
    slot.name = stored[static_cast<std::size_t>(s)].name;
    slot.in_use = stored[static_cast<std::size_t>(s)].in_use;
    if (!name.terminated)
      add_problem(problems, file, at, "the name of slot " + std::to_string(s) + " has no NUL");
    if (slot.in_use != 0 && slot.in_use != 1)
      add_problem(problems, file, at + kSlotInUseOffset,
                  "the in-use flag of slot " + std::to_string(s) + " is " +
                      std::to_string(slot.in_use) + ", neither 0 nor 1");
    // The name matters only for a slot in use; an unused slot may hold an empty or odd name
    // without a report.
    if (slot.in_use != 0 && !usable_name(slot.name))
      add_problem(problems, file, at,
                  "slot " + std::to_string(s) + " is in use but its name " + quoted(slot.name) +
                      " cannot name a card file");
  }
  // Compares each pair once and places the report at the later slot. Three slots with the same
  // name give three reports. Slots not in use may repeat a name freely.
  for (int a = 0; a < kSlotCount; ++a)
    for (int b = a + 1; b < kSlotCount; ++b) {
      const CardSlot &x = c.slots[static_cast<std::size_t>(a)];
      const CardSlot &y = c.slots[static_cast<std::size_t>(b)];
      if (x.in_use != 0 && y.in_use != 0 && !x.name.empty() &&
          upper_name(x.name) == upper_name(y.name))
        add_problem(problems, file, static_cast<std::uint64_t>(b * kSlotEntryBytes),
                    "slots " + std::to_string(a) + " and " + std::to_string(b) +
                        " both name the card file " + quoted(x.name));
    }
  return c;
}

// [SECTION] Card files

CardFile read_card_file(const CardFileBytes &files, Problems &problems) {
  using namespace card_files;
  // The parts build on each other: the index gives the cards, the free list the spare records,
  // both together the number of data records there should be, and only then are the card lines
  // read. Damage is reported and reading goes on with what can still be used.
  CardFile out;

  // The index: header, then count entries of title and data record number.
  if (!files.ndx) {
    if (files.dta && files.dta_size > 0)
      add_problem(problems, files.dta_file, std::nullopt,
                  "the data file holds records but the index file is missing");
  } else {
    Bytes ndx(*files.ndx);
    if (ndx.size() < static_cast<std::size_t>(kIndexRecordBytes)) {
      add_problem(problems, files.ndx_file, 0,
                  "is " + std::to_string(files.ndx_size) +
                      " bytes long, shorter than its 33-byte header");
    } else {
      // The count is taken as a signed 16-bit number, so 0xFFFF reads as -1. A negative count is
      // reported here and treated as zero below.
      out.header_count = static_cast<std::int16_t>(decode_index_header(ndx));
      if (out.header_count < 0)
        add_problem(problems, files.ndx_file, 0,
                    "the header counts " + std::to_string(out.header_count) + " cards");
      if (files.ndx_size % kIndexRecordBytes != 0)
        add_problem(problems, files.ndx_file, files.ndx_size - files.ndx_size % kIndexRecordBytes,
                    "its size " + std::to_string(files.ndx_size) +
                        " is not a whole number of 33-byte records");
      // The header takes up one record's length, hence the minus one: 330 bytes are ten records,
      // the header and nine entries.
      const std::uint64_t held = files.ndx_size / kIndexRecordBytes - 1;
      const int count = std::max(0, out.header_count);
      if (held != static_cast<std::uint64_t>(count))
        add_problem(problems, files.ndx_file, 0,
                    "the header counts " + std::to_string(count) + " cards but the file holds " +
                        std::to_string(held) + " entries");
      // Sizes in messages come from ndx_size, but reading is bounded by the bytes actually in
      // memory. The smaller of the count and the readable entries is taken, so a count that is too
      // high never leads past the buffer.
      const std::size_t readable = ndx.size() / kIndexRecordBytes - 1;
      const std::size_t n = std::min(static_cast<std::size_t>(count), readable);
      TitleKey previous_key = {};
      for (std::size_t p = 1; p <= n; ++p) {
        const std::size_t at = index_record_offset(static_cast<std::uint32_t>(p));
        const IndexEntry entry = decode_index_entry(ndx.subspan(at).first<kIndexRecordBytes>());
        FieldText title = text_of(entry.title, kEntryTitleBytes);
        Card card;
        card.position = static_cast<int>(p);
        // A title without a NUL fills its whole field; the cut brings it back to the length a
        // proper title may have.
        card.title = title.bytes.substr(0, kTextChars);
        card.record = entry.record;
        if (!title.terminated)
          add_problem(problems, files.ndx_file, at,
                      "the title of card " + std::to_string(p) + " has no NUL");
        TitleKey key;
        build_title_key(card.title.c_str(), key);
        // Only neighbours are compared, and equal keys are in order, so cards with the same title
        // pass. The first card has nothing before it.
        if (p > 1 && compare_title_keys(previous_key, key) > 0)
          add_problem(problems, files.ndx_file, at,
                      "card " + std::to_string(p) + " " + quoted(card.title) + " stands after " +
                          quoted(out.cards.back().title) + ", out of title order");
        std::memcpy(previous_key, key, sizeof key);
        // Has to come last: the card is moved from here, and until now the back of the list is the
        // previous card, which the message above names.
        out.cards.push_back(std::move(card));
      }
    }
  }

  // The free list: a count F and the F free record numbers.
  std::vector<std::uint16_t> free_records;
  if (files.fre) {
    Bytes fre(*files.fre);
    if (fre.size() < static_cast<std::size_t>(kFreeWordBytes)) {
      add_problem(problems, files.fre_file, 0,
                  "is " + std::to_string(files.fre_size) + " bytes long, shorter than its count");
    } else {
      const std::uint16_t f = decode_free_word(fre.first<kFreeWordBytes>());
      // The first word is the count itself: a file of 8 bytes holds 4 words, so at most 3 free
      // records. More words than the count asks for are left unread and not reported.
      const std::size_t words = fre.size() / kFreeWordBytes - 1;
      if (f > words)
        add_problem(problems, files.fre_file, 0,
                    "counts " + std::to_string(f) + " free records but holds " +
                        std::to_string(words));
      for (std::size_t k = 1; k <= std::min<std::size_t>(f, words); ++k)
        free_records.push_back(decode_free_word(
            fre.subspan(free_word_offset(static_cast<std::uint32_t>(k))).first<kFreeWordBytes>()));
    }
  }
  // A stop between the index that names a record taken from the free list and the list's
  // own shortening leaves that record on top of the list: the program drops it when it next
  // opens the card file, so it is told, and counted as taken.
  if (!free_records.empty()) {
    // Has to be settled before the total below is formed. With 5 cards and 2 free numbers whose
    // top one is in use, the total is 6; counting the top number twice would make it 7 and report
    // a record that nobody names.
    const std::uint16_t top = free_records.back();
    for (const Card &card : out.cards)
      if (card.record == top) {
        add_note(problems, files.fre_file,
                 "lists data record " + std::to_string(top) + " on top as free, but card " +
                     std::to_string(card.position) +
                     " uses it (left by an add that stopped; Mirvo drops it from the list when "
                     "it next opens the card file)");
        free_records.pop_back();
        break;
      }
  }
  out.free_count = static_cast<int>(free_records.size());

  // Every data record 0 .. cards + free - 1 named exactly once.
  const std::size_t total = out.cards.size() + free_records.size();
  // Who names each record: a table for the records that should be (below total), a map for
  // the numbers beyond, so that a damaged number costs no table of 65536 entries.
  struct Named {
    std::vector<int> below;
    std::map<std::uint16_t, int> beyond;
    // Asking for a number beyond the table adds it to the map with 0, which reads as "named by
    // nobody", so the checks below need no separate lookup.
    int &operator[](std::uint16_t r) { return r < below.size() ? below[r] : beyond[r]; }
  };
  // Card positions start at 1, which leaves 0 free to mean that no card names the record.
  Named card_of{std::vector<int>(total, 0), {}}; // position of the card naming each record
  Named free_of{std::vector<int>(total, 0), {}}; // 1 when the free list names it
  for (const Card &card : out.cards) {
    const std::uint64_t at = index_record_offset(static_cast<std::uint32_t>(card.position));
    if (card.record >= total)
      add_problem(problems, files.ndx_file, at + kEntryRecordOffset,
                  "card " + std::to_string(card.position) + " names data record " +
                      std::to_string(card.record) + ", beyond the " + std::to_string(total) +
                      " records that cards and free list account for");
    // Runs for numbers beyond the total as well, so two cards sharing such a number are still
    // found. The first card keeps the record, and each later one is reported against it.
    if (card_of[card.record] != 0)
      add_problem(problems, files.ndx_file, at + kEntryRecordOffset,
                  "cards " + std::to_string(card_of[card.record]) + " and " +
                      std::to_string(card.position) + " both name data record " +
                      std::to_string(card.record));
    else
      card_of[card.record] = card.position;
  }
  for (std::size_t k = 0; k < free_records.size(); ++k) {
    const std::uint16_t r = free_records[k];
    // The offset uses k + 1 because word 0 of the file is the count.
    const std::uint64_t at = free_word_offset(static_cast<std::uint32_t>(k + 1));
    if (r >= total)
      add_problem(problems, files.fre_file, at,
                  "lists data record " + std::to_string(r) + ", beyond the " +
                      std::to_string(total) + " records that cards and free list account for");
    // The top of the list was dealt with above as a leftover; a clash found here, further down or
    // after that one removal, counts as damage.
    if (card_of[r] != 0)
      add_problem(problems, files.fre_file, at,
                  "lists data record " + std::to_string(r) + " as free, but card " +
                      std::to_string(card_of[r]) + " uses it");
    if (free_of[r])
      add_problem(problems, files.fre_file, at,
                  "lists data record " + std::to_string(r) + " twice");
    free_of[r] = 1;
  }
  // The tables are read directly, since every number here is below the total. The offset tells
  // where the record lies, or would lie, in the data file.
  for (std::size_t r = 0; r < total; ++r)
    if (card_of.below[r] == 0 && !free_of.below[r])
      add_problem(problems, files.dta_file, data_record_offset(static_cast<std::uint32_t>(r)),
                  "data record " + std::to_string(r) +
                      " is named neither by a card nor by the free list");

  // The data file: seven lines per record.
  if (!files.dta) {
    if (!out.cards.empty())
      add_problem(problems, files.ndx_file, std::nullopt,
                  "the index names " + std::to_string(out.cards.size()) +
                      " cards but the data file is missing");
    // The cards are still returned with their titles and record numbers; their lines stay empty.
    return out;
  }
  Bytes dta(*files.dta);
  if (files.dta_size % kDataRecordBytes != 0)
    add_problem(problems, files.dta_file, files.dta_size - files.dta_size % kDataRecordBytes,
                "its size " + std::to_string(files.dta_size) +
                    " is not a whole number of 217-byte records");
  else if (files.dta_size / kDataRecordBytes > total)
    // Whole records past the last one in use: an add writes its card's record before the
    // index names it, so a stop in between leaves one; the next add takes it over.
    add_note(problems, files.dta_file,
             "holds " + std::to_string(files.dta_size / kDataRecordBytes) +
                 " records, more than the " + std::to_string(total) +
                 " that cards and free list account for (left by an add that stopped; "
                 "the next adds use them)");
  for (Card &card : out.cards) {
    // Worked out in 64 bits from the record number alone, so a damaged number gives a large offset
    // that the next test catches before any byte is read.
    const std::uint64_t at = data_record_offset(card.record);
    if (at + kDataRecordBytes > dta.size()) {
      add_problem(problems, files.dta_file, at,
                  "data record " + std::to_string(card.record) + " of card " +
                      std::to_string(card.position) + " " + quoted(card.title) +
                      " lies beyond the end of the file");
      // One record out of reach does not stop the others: this card keeps its title with empty
      // lines.
      continue;
    }
    DataRecord record;
    decode_data_record(dta.subspan(at, kDataRecordBytes), record);
    for (int k = 0; k < kLinesPerCard; ++k) {
      FieldText line = text_of(record.lines[k], kLineBytes);
      card.lines[static_cast<std::size_t>(k)] = line.bytes.substr(0, kTextChars);
      if (!line.terminated)
        add_problem(problems, files.dta_file, at + line_offset(k),
                    "line " + std::to_string(k + 1) + " of card " + std::to_string(card.position) +
                        " has no NUL");
    }
  }
  return out;
}

// [SECTION] Settings

Settings default_settings() {
  Settings s;
  // The defaults come from a freshly made SettingsRecord, so they are kept in one place, with the
  // record's own definition.
  const calfile::SettingsRecord defaults{};
  for (int i = 0; i < calfile::kCatalogueEntries; ++i)
    s.entries[static_cast<std::size_t>(i)] =
        AgendaEntry{defaults.entries[i].name, defaults.entries[i].in_use};
  return s;
}

// A file that is too long is reported and its leading record used. One that is too short is
// reported too, but the defaults come back with from_file unset.
Settings parse_settings(Bytes bytes, const std::string &file, Problems &problems) {
  using namespace calfile;
  Settings s = default_settings();
  if (bytes.size() != static_cast<std::size_t>(kSettingsBytes))
    add_problem(problems, file, 0,
                "is " + std::to_string(bytes.size()) + " bytes long, not " +
                    std::to_string(kSettingsBytes));
  // The program reads the file only when it holds the whole record.
  if (bytes.size() < static_cast<std::size_t>(kSettingsBytes)) return s;
  s.from_file = true;
  const SettingsRecord stored = decode_settings(bytes.first<kSettingsBytes>());
  s.alarm_time = stored.alarm_time;
  s.date_stamp = stored.date_stamp;
  s.given = stored.given;
  s.enabled = stored.enabled;
  // Hour in the high byte and minute in the low one: 7:30 is stored as 7 * 256 + 30 = 1822.
  if ((s.alarm_time >> 8) > 23 || (s.alarm_time & 0xFF) > 59)
    add_problem(problems, file, kAlarmTimeOffset,
                "the daily alarm time " + std::to_string(s.alarm_time >> 8) + ":" +
                    std::to_string(s.alarm_time & 0xFF) + " is not a time of day");
  // Packed the same way, month above day: 3103 is month 12, day 31. The stamp has no year, so a
  // leap year is used for the check and 29 February passes. Zero is accepted without a check.
  const int stamp_month = s.date_stamp >> 8, stamp_day = s.date_stamp & 0xFF;
  if (s.date_stamp != 0 && (stamp_month < 1 || stamp_month > 12 || stamp_day < 1 ||
                            stamp_day > month_length(2000, stamp_month)))
    add_problem(problems, file, kDateStampOffset,
                "the date stamp (month " + std::to_string(stamp_month) + ", day " +
                    std::to_string(stamp_day) + ") is not a date");
  if (s.given > 1)
    add_problem(problems, file, kGivenOffset,
                "the given flag is " + std::to_string(s.given) + ", neither 0 nor 1");
  if (s.enabled > 1)
    add_problem(problems, file, kEnabledOffset,
                "the enabled flag is " + std::to_string(s.enabled) + ", neither 0 nor 1");
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const std::size_t at = entry_offset(i);
    AgendaEntry &e = s.entries[static_cast<std::size_t>(i)];
    // Whether the stored name ends within its field: the decoded one always does.
    FieldText name = field_text(bytes.subspan(at + kEntryNameOffset, kEntryNameBytes));
    e.name = stored.entries[i].name;
    e.in_use = stored.entries[i].in_use;
    const std::string which = "agenda " + std::to_string(i + 1);
    if (!name.terminated) add_problem(problems, file, at, "the name of " + which + " has no NUL");
    if (e.in_use > 1)
      add_problem(problems, file, at + kEntryInUseOffset,
                  "the in-use flag of " + which + " is " + std::to_string(e.in_use) +
                      ", neither 0 nor 1");
    if (e.in_use != 0 && e.name.empty())
      add_problem(problems, file, at, which + " is in use but has no name");
  }
  return s;
}

// [SECTION] Agenda files

int year_of_two_digits(int yy) {
  // The century turns at 85: 85 gives 1985 and 84 gives 2084.
  return yy >= 85 ? 1900 + yy : 2000 + yy;
}

// Takes eight digits as agenda, the fixed pair 99, month and year: "03990725" is agenda 3, July,
// year 25. The three results are written before the ranges are checked, so they mean something
// only when true is returned.
bool parse_agenda_file_name(const std::string &name, int &agenda, int &month, int &yy) {
  if (name.size() != 8) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  auto two = [&](int at) {
    return (name[static_cast<std::size_t>(at)] - '0') * 10 +
           (name[static_cast<std::size_t>(at) + 1] - '0');
  };
  agenda = two(0);
  month = two(4);
  yy = two(6);
  return two(2) == 99 && agenda >= 1 && agenda <= calfile::kCatalogueEntries && month >= 1 &&
         month <= 12;
}

// The first two places are the hour and the next two the minute, and blanks are skipped: " 930"
// gives 9 and 30, so 570 minutes. Anything after the fourth character is ignored. Without a valid
// time the text is kept and minutes stays unset.
TimeText time_text(const std::string &text) {
  TimeText t{text, std::nullopt};
  if (text.empty()) return t;
  int hour = 0, minute = 0;
  for (std::size_t i = 0; i < text.size() && i < 4; ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return t;
    (i < 2 ? hour : minute) = (i < 2 ? hour : minute) * 10 + (c - '0');
  }
  if (hour > 23 || minute > 59) return t;
  t.minutes = hour * 60 + minute;
  return t;
}

namespace {

// Looks at the characters alone, not the range: "9999" passes here, though time_text finds no time
// in it. It serves to spot fields that were unscrambled into nonsense.
bool time_characters_ok(const std::string &text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

const char *const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

} // namespace

// bytes is what was read and real_size the length of the file; the first bounds every access, the
// second serves the messages and size checks. The two-digit year becomes a full one first, because
// the length of February depends on it.
AgendaMonth read_agenda_file(Bytes bytes, std::uint64_t real_size, const std::string &file,
                             int agenda, int month, int yy, const ScrambleKey &key,
                             Problems &problems) {
  using namespace calfile;
  AgendaMonth out;
  out.file = file;
  out.agenda = agenda;
  out.month = month;
  out.year = year_of_two_digits(yy);
  if (bytes.size() < static_cast<std::size_t>(kDirectoryBytes)) {
    add_problem(problems, file, 0,
                "is " + std::to_string(real_size) +
                    " bytes long, shorter than its 64-byte slot directory");
    return out;
  }
  // The offset of the slot after the last one is also the largest size a file can have.
  const std::uint64_t max_size = slot_offset(kDirectoryEntries);
  if (real_size > max_size)
    add_problem(problems, file, max_size,
                "is " + std::to_string(real_size) + " bytes long, longer than its 32 slots");

  const int days_in_month = month_length(out.year, month);
  std::map<int, int> slot_of_day;
  bool any_day = false, key_hint_given = false;
  const SlotDirectory directory = decode_directory(bytes.first<kDirectoryBytes>());
  for (int e = 0; e < kDirectoryEntries; ++e) {
    const int day = directory.day[e];
    // Zero marks an unused directory entry; used ones may stand anywhere between them.
    if (day == 0) continue;
    any_day = true;
    const std::uint64_t dir_at = static_cast<std::uint64_t>(2 * e);
    if (day > days_in_month) {
      add_problem(problems, file, dir_at,
                  "slot " + std::to_string(e) + " names day " + std::to_string(day) + ", which " +
                      kMonthNames[month - 1] + " " + std::to_string(out.year) + " does not have");
      continue;
    }
    // The first slot naming a day wins; a later one is reported and its record not read, so
    // out.days holds each day once.
    if (auto it = slot_of_day.find(day); it != slot_of_day.end()) {
      add_problem(problems, file, dir_at,
                  "day " + std::to_string(day) + " stands in slots " + std::to_string(it->second) +
                      " and " + std::to_string(e));
      continue;
    }
    slot_of_day[day] = e;

    DayPage page;
    page.day = day;
    page.slot = e;
    const std::uint64_t at = slot_offset(e);
    if (at + kRecordBytes > real_size)
      add_problem(problems, file, at,
                  "the record of day " + std::to_string(day) + " in slot " + std::to_string(e) +
                      " is cut short by the end of the file");
    // Fields in file order; one that lies past the end of the file reads as empty.
    DayRecord record;
    // A slot past the end gives zero bytes, and the start is held to the size of the buffer, since
    // a subspan must not begin beyond it. A record that is cut short still yields the fields it
    // holds in full.
    const std::size_t avail = at < bytes.size() ? bytes.size() - static_cast<std::size_t>(at) : 0;
    decode_day_record(
        bytes.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(at, bytes.size())),
                      std::min<std::size_t>(avail, kRecordBytes)),
        key.data(), record);
    // True only when the whole field was read; one cut in the middle counts as missing.
    auto present = [&](int field) {
      return at + static_cast<std::uint64_t>(day_field(field).offset + day_field(field).bytes) <=
             bytes.size();
    };
    // Reads one field and reports what is wrong with it. A missing field gives an empty text
    // without a report of its own, as the cut record was reported already. Only appointments are
    // asked for a NUL; the other fields may fill their whole width.
    auto text = [&](int field, const std::string &what, bool needs_nul, bool is_time) {
      const std::uint64_t field_at = at + static_cast<std::uint64_t>(day_field(field).offset);
      if (!present(field)) return std::string();
      FieldText t = field_text(day_field_bytes(record, field));
      if (!t.terminated && needs_nul)
        add_problem(problems, file, field_at,
                    "the " + what + " of day " + std::to_string(day) + " has no NUL");
      if (is_time && !time_characters_ok(t.bytes)) {
        std::string message = "the " + what + " of day " + std::to_string(day) + " holds " +
                              quoted(t.bytes) + ", not a time";
        // The hint about the key is added to the first bad time in the file and not repeated, as a
        // wrong key would spoil nearly every field.
        if (!key_hint_given) message += " (a file written with another scramble key reads so)";
        key_hint_given = true;
        add_problem(problems, file, field_at, message);
      }
      return t.bytes;
    };

    const std::uint64_t flags_at = at + static_cast<std::uint64_t>(kGivenFlagsOffset);
    for (int i = 0; i < kAlarmsPerDay; ++i) {
      const std::uint8_t g = present(kGivenField) ? record.given[i] : 0;
      page.given[static_cast<std::size_t>(i)] = g;
      if (g != 0 && g != 65)
        add_problem(problems, file, flags_at + static_cast<std::uint64_t>(i),
                    "given flag " + std::to_string(i) + " of day " + std::to_string(day) + " is " +
                        std::to_string(g) + ", neither 0 nor 65");
    }
    for (int i = 0; i < kSlotsPerDay; ++i)
      page.alarms[static_cast<std::size_t>(i)] =
          text(alarm_field(i), "alarm time of slot " + std::to_string(i), false, true);
    for (int i = 0; i < kReminders; ++i)
      page.reminders[static_cast<std::size_t>(i)] =
          text(reminder_field(i), "reminder time " + std::to_string(i + 1), false, true);
    for (int i = 0; i < kSlotsPerDay; ++i)
      page.slot_times[static_cast<std::size_t>(i)] =
          text(slot_time_field(i), "time of slot " + std::to_string(i), false, true);
    for (int i = 0; i < kSlotsPerDay; ++i)
      page.appointments[static_cast<std::size_t>(i)] =
          text(appointment_field(i), "appointment of slot " + std::to_string(i), true, false);
    for (int i = 0; i < kNoteLines; ++i)
      page.notes[static_cast<std::size_t>(i)] =
          text(note_field(i), "note line " + std::to_string(i + 1), false, false);

    auto all_empty = [](const auto &texts) {
      return std::all_of(texts.begin(), texts.end(),
                         [](const std::string &t) { return t.empty(); });
    };
    // Slot times and given flags are left out of this test, so a page that holds nothing but its
    // time column still counts as empty.
    if (all_empty(page.appointments) && all_empty(page.alarms) && all_empty(page.reminders) &&
        all_empty(page.notes))
      add_note(problems, file, "day " + std::to_string(day) + " is stored with an empty page");
    out.days.push_back(std::move(page));
  }
  // A day the month lacks also counts as named, so such a file gets that report and not this one
  // as well.
  if (!any_day) add_problem(problems, file, 0, "its slot directory names no day");
  // Slots need not follow the calendar, so the days are put in order here; page.slot still tells
  // where each one is stored.
  std::sort(out.days.begin(), out.days.end(),
            [](const DayPage &a, const DayPage &b) { return a.day < b.day; });
  return out;
}

// [SECTION] Dates

bool is_leap_year(int year) {
  // Full centuries are leap years only when 400 divides them: 2000 is one, 2100 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int month_length(int year, int month) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range; the 0 also makes every day of such a month fail a check
  // against its length.
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

int weekday(int year, int month, int day) {
  // Days since 1 January of year 1, a Monday.
  long d = year - 1;
  // Gives 0 for Monday to 6 for Sunday. For 1 January 2000, d is 1999 and n = 729635 + 499 - 19 +
  // 4 = 730119, which leaves 5 when divided by 7, a Saturday. The year must be 1 or later, as a
  // negative n would give a negative remainder.
  long n = 365 * d + d / 4 - d / 100 + d / 400;
  for (int m = 1; m < month; ++m)
    n += month_length(year, m);
  n += day - 1;
  return static_cast<int>(n % 7);
}

} // namespace mirvo_data
