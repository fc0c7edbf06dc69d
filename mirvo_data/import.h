// mirvo-data import: cards from vCard or CSV into a card file, appointments from iCalendar
// into an agenda, written as the program writes them.
//
// Safety: the drive's lock is held from before the drive is read to the end; the new files
// are written in full under names DOS cannot see (or, for an index, as the program's own
// N.TMP) and put in place by renames, so that a stop at any point leaves each file as it was
// or as it is meant to be, and a full disk leaves the drive as it was. What an import adds
// is left out when it is there already, so an import stopped part-way is finished by
// running it again.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "mirvo_data/model.h"
#include "mirvo_data/read_cards.h"
#include "mirvo_data/read_ical.h"
#include "mirvo_data/reader.h"

namespace mirvo_data {

struct ImportRequest {
  std::string what;                    // "cards" or "agenda"
  std::string name;                    // the card file or agenda, as typed (UTF-8)
  std::string file;                    // the file to read
  std::string format;                  // "vcard", "csv", "ics"; empty: by what the file holds
  std::string columns;                 // CSV: --columns
  std::optional<std::string> from, to; // agenda: YYYY-MM or YYYY-MM-DD
  bool dry_run = false;
};

// The largest file an import reads.
inline constexpr std::uint64_t kImportFileLimit = 64ull << 20;

// Runs an import on an opened drive; gives the exit status (0 done, 1 refused with the drive
// unchanged, 2 a bad command line).
int run_import(Reader &r, const ImportRequest &q, std::ostream &out, std::ostream &err);

// [SECTION] Pieces, exposed for tests and the fuzz targets

// A card as it goes into the card file: 8-bit texts, at most 30 characters each.
struct NewCard {
  int line = 0;
  std::string title;
  std::array<std::string, card_files::kLinesPerCard> lines{};
};

// ReadCards into NewCards; what was cut, replaced or left out is told in `notices`.
void convert_card(const ReadCard &read, NewCard &card, std::vector<Notice> &notices);
std::vector<NewCard> convert_cards(const std::vector<ReadCard> &read, std::vector<Notice> &notices);

// The index entries (title, record) after adding `cards` to `existing` one after the other
// as the program's "add a card" would: each before the first entry whose title key is equal
// or greater. The new cards take the records from `first_record` on, in file order.
struct IndexEntry {
  std::string title;
  std::uint16_t record = 0;
};
std::vector<IndexEntry> merged_index(const std::vector<Card> &existing,
                                     const std::vector<NewCard> &cards, std::uint16_t first_record);
// The same with the new entries' records given, in file order.
std::vector<IndexEntry> merged_index(const std::vector<Card> &existing,
                                     std::vector<IndexEntry> added);

// The bytes of an index file and of data records.
std::vector<std::uint8_t> index_image(const std::vector<IndexEntry> &entries);
// The bytes of the index after adding the entries of `added` (in file order) to `existing`:
// index_image of merged_index, made without a copy of the titles, as an import writes it.
std::vector<std::uint8_t> merged_index_image(const std::vector<Card> &existing,
                                             const std::vector<card_files::IndexEntry> &added);
std::vector<std::uint8_t> data_records(const std::vector<NewCard> &cards);

// An empty day page: no texts, the default slot times.
DayPage empty_day_page();
// The 809 bytes of a day record, each field scrambled.
std::vector<std::uint8_t> encode_day_record(const DayPage &page, const ScrambleKey &key);

// Day pages after the occurrences were put in: `pages` holds the pages as found (by local
// day) and gets the changed ones; `changed` the days changed.
struct AgendaPlan {
  std::map<long, DayPage> pages;
  std::vector<long> changed;
  int added = 0, already_there = 0, left_out = 0;
};
void place_occurrences(const std::vector<Occurrence> &items, AgendaPlan &plan,
                       std::vector<Notice> &notices);

// A time of day as "HHMM" and a day as "YYYY-MM-DD", as the agenda's items name them.
std::string hhmm(int minute);
std::string iso_day(long day);

// A date of --from/--to: YYYY-MM (its first or, for `end`, last day) or YYYY-MM-DD.
bool parse_day(const std::string &text, bool end, long &day);

} // namespace mirvo_data
