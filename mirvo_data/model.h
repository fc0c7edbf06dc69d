// mirvo-data's view of a data drive: the card files and agendas as read from their bytes,
// and every problem found on the way. The readers here work on byte spans only, so the
// same code serves the exports, the check and the fuzz targets; finding and opening the
// files is drive.h's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layouts/agenda_files.h"
#include "layouts/card_files.h"

namespace mirvo_data {

using Bytes = std::span<const std::uint8_t>;

// [SECTION] Problems

// One thing wrong with a file. Notes say something worth knowing that is not damage (a
// leftover temporary index, a file no agenda owns); they do not make the check fail.
struct Problem {
  std::string file; // the DOS path on the drive, "ZODIREDE\KARTOTEK\STANDARD.NDX"
  std::optional<std::uint64_t> offset;
  std::string message;
  bool note = false;
};
using Problems = std::vector<Problem>;

void add_problem(Problems &problems, const std::string &file, std::optional<std::uint64_t> offset,
                 std::string message);
void add_note(Problems &problems, const std::string &file, std::string message);
bool has_damage(const Problems &problems); // any problem that is not a note

// [SECTION] Texts of fixed-width fields

// The bytes of a field up to its NUL; `terminated` is false when the field holds none.
struct FieldText {
  std::string bytes;
  bool terminated = true;
};
FieldText field_text(Bytes field);

// [SECTION] Card files

struct CardSlot {
  int slot = 0;
  std::string name; // 8-bit, up to 8 characters
  std::uint16_t in_use = 0;
};

struct CardCatalogue {
  bool from_file = false; // false: INFOFILE is missing and the built-in table applies
  std::array<CardSlot, card_files::kSlotCount> slots{};
};

// The built-in slot table the program starts from.
CardCatalogue builtin_card_catalogue();
// INFOFILE's 72 bytes (a file of another size is a problem; what it holds is still read).
CardCatalogue parse_infofile(Bytes bytes, const std::string &file, Problems &problems);

struct Card {
  int position = 0;                                           // 1 for the first card in title order
  std::uint16_t record = 0;                                   // its data record number
  std::string title;                                          // 8-bit
  std::array<std::string, card_files::kLinesPerCard> lines{}; // 8-bit
};

// The files of one card file as found on the drive; an absent file has no bytes.
struct CardFileBytes {
  std::string dta_file, ndx_file, fre_file; // DOS paths, for messages
  std::optional<std::vector<std::uint8_t>> dta, ndx, fre;
  std::uint64_t dta_size = 0, ndx_size = 0, fre_size = 0; // the files' real sizes
};

struct CardFile {
  std::vector<Card> cards; // in index order, which is title order in a sound file
  int header_count = 0;    // the count the index header states
  int free_count = 0;      // the free list's count
};

// Reads a card file and checks it: index order and count, the data records named once by
// a card or the free list, the sizes of the files. Reads whatever can be read.
CardFile read_card_file(const CardFileBytes &files, Problems &problems);

// [SECTION] Agendas

using ScrambleKey = std::array<std::uint8_t, calfile::kLongestScramble>;

struct AgendaEntry {
  std::string name; // 8-bit, up to 8 characters
  std::uint16_t in_use = 0;
};

struct Settings {
  bool from_file = false;       // false: no usable settings file; the program's defaults apply
  std::uint16_t alarm_time = 0; // hour * 256 + minute
  std::uint16_t date_stamp = 0; // month * 256 + day
  std::uint16_t given = 0;
  std::uint16_t enabled = 0;
  std::array<AgendaEntry, calfile::kCatalogueEntries> entries{};
};

Settings default_settings();
Settings parse_settings(Bytes bytes, const std::string &file, Problems &problems);

// A time field: the text as stored ("0830", " 800", "") and its value when it reads as a
// time of day (hour from the first two characters, minute from the next two, blanks
// counting as nothing, as the program reads them).
struct TimeText {
  std::string text;
  std::optional<int> minutes; // hour * 60 + minute
};
TimeText time_text(const std::string &text);

struct DayPage {
  int day = 0;
  int slot = 0;                                             // its slot in the file
  std::array<std::uint8_t, calfile::kAlarmsPerDay> given{}; // 0 to come, 65 announced
  std::array<std::string, calfile::kSlotsPerDay> slot_times{}, appointments{}, alarms{};
  std::array<std::string, calfile::kReminders> reminders{};
  std::array<std::string, calfile::kNoteLines> notes{};
};

struct AgendaMonth {
  std::string file;          // DOS path
  int agenda = 0;            // 1..6
  int year = 0;              // from the two digits of the name: 85..99 -> 19xx, 00..84 -> 20xx
  int month = 0;             // 1..12
  std::vector<DayPage> days; // by day of the month
};

// The year an agenda file's two digits stand for.
int year_of_two_digits(int yy);
// Agenda number, month and the two year digits of an agenda file's name "AA99MMYY";
// false when the name is not one.
bool parse_agenda_file_name(const std::string &name, int &agenda, int &month, int &yy);

// Reads an agenda file and checks it: the slot directory (no day twice, days valid for the
// month), the sizes, the given flags and the time fields.
AgendaMonth read_agenda_file(Bytes bytes, std::uint64_t real_size, const std::string &file,
                             int agenda, int month, int yy, const ScrambleKey &key,
                             Problems &problems);

// [SECTION] Dates
bool is_leap_year(int year);
int month_length(int year, int month);     // month 1..12
int weekday(int year, int month, int day); // 0 Monday .. 6 Sunday

} // namespace mirvo_data
