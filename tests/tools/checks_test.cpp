// The readers and checks of mirvo-data on files built byte by byte: a sound file reads
// without a problem, and each kind of damage is found and named with its file and offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "calendar/storage.h"
#include "mirvo_data/model.h"
#include "tests/tools/tools_fixture.h"

using namespace calendar;

namespace {

using namespace tools_test;
using mirvo_data::Problems;

// One line for each problem, such as "STANDARD.NDX @66: ..." for damage and "STANDARD.FRE note:
// ..." for a note without an offset. Notes are listed too, so comparing the result with "" is
// stricter than has_damage(): it demands that the reader said nothing at all.
std::string describe(const Problems &problems) {
  std::string s;
  for (const auto &p : problems)
    s += p.file + (p.offset ? " @" + std::to_string(*p.offset) : "") + (p.note ? " note: " : ": ") +
         p.message + "\n";
  return s;
}

// The one damage a case is about: a problem in that file, at that offset, saying that.
void expect_problem(const Problems &problems, const std::string &file,
                    std::optional<std::uint64_t> offset, const std::string &says) {
  // One match is enough and further problems are allowed, because one changed byte can upset
  // several checks. Notes do not count. The offsets are compared as optionals, so nullopt matches
  // only a problem that carries no offset.
  bool found = false;
  for (const auto &p : problems)
    if (!p.note && p.file == file && p.offset == offset &&
        p.message.find(says) != std::string::npos)
      found = true;
  EXPECT_TRUE(found) << "wanted in " << file << " at " << (offset ? std::to_string(*offset) : "-")
                     << ": " << says << "\ngot:\n"
                     << describe(problems);
}

// [SECTION] Card files

// Anna, Bo, Carl in title order on records 0, 2, 1; record 3 is free.
struct CardCase {
  // Each entry is title, data record, lines. The place in this list is the place in the index, so
  // record numbers and index order differ on purpose: a reader that mixed them up would give Bo
  // the data of Carl.
  std::vector<CardSpec> cards = {
      {"Anna", 0, {"Vej 1"}}, {"Bo", 2, {"Vej 2", "", "2000"}}, {"Carl", 1, {}}};
  // The three files are built from cards when the object is made, so cards has to be declared
  // before them. A later change to cards does not reach the bytes; a test changes ndx, dta and fre
  // themselves.
  std::optional<std::vector<std::uint8_t>> ndx = index_file(cards);
  std::optional<std::vector<std::uint8_t>> dta = data_file(cards, 4);
  std::optional<std::vector<std::uint8_t>> fre = free_file({3});

  // A file without a value is passed on as missing, with size 0. An empty vector also has size 0
  // but is a file that exists, and the reader is expected to tell the two apart.
  mirvo_data::CardFile read(Problems &problems) const {
    mirvo_data::CardFileBytes f;
    f.dta_file = "STANDARD.DTA";
    f.ndx_file = "STANDARD.NDX";
    f.fre_file = "STANDARD.FRE";
    f.dta = dta;
    f.ndx = ndx;
    f.fre = fre;
    f.dta_size = dta ? dta->size() : 0;
    f.ndx_size = ndx ? ndx->size() : 0;
    f.fre_size = fre ? fre->size() : 0;
    return mirvo_data::read_card_file(f, problems);
  }
};

// Carl was given no lines and Bo an empty one in the middle: both must come back as empty strings,
// with Bo's third line still in third place.
TEST(CardFileReader, SoundFileReadsInIndexOrderWithItsLines) {
  Problems problems;
  auto file = CardCase{}.read(problems);
  EXPECT_EQ(describe(problems), "");
  ASSERT_EQ(file.cards.size(), 3u);
  EXPECT_EQ(file.cards[1].title, "Bo");
  EXPECT_EQ(file.cards[1].record, 2);
  EXPECT_EQ(file.cards[1].lines[0], "Vej 2");
  EXPECT_EQ(file.cards[1].lines[2], "2000");
  EXPECT_EQ(file.cards[2].lines[0], "");
  EXPECT_EQ(file.free_count, 1);
}

// Two sound states: an index that counts no cards beside an empty data file and no free list, and
// a card file with none of its three files. Both reads add to the same list, so the one check at
// the end covers both.
TEST(CardFileReader, EmptyAndMissingFilesOfAFreshCardFileAreSound) {
  CardCase fresh;
  fresh.cards.clear();
  fresh.ndx = index_file({});
  fresh.dta = std::vector<std::uint8_t>{};
  fresh.fre.reset();
  Problems problems;
  EXPECT_TRUE(fresh.read(problems).cards.empty());
  CardCase never_opened;
  never_opened.ndx.reset();
  never_opened.dta.reset();
  never_opened.fre.reset();
  never_opened.read(problems);
  EXPECT_EQ(describe(problems), "");
}

TEST(CardFileReader, EachDamageIsFoundWithFileAndOffset) {
  struct Damage {
    const char *name;
    std::function<void(CardCase &)> damage;
    const char *file;
    std::optional<std::uint64_t> offset;
    const char *says;
  };
  const std::vector<Damage> cases = {
      {"titles out of order", [](CardCase &c) { put_text(*c.ndx, 33, "Dora", 31); }, "STANDARD.NDX",
       66, "out of title order"},
      {"count above the entries", [](CardCase &c) { put16(*c.ndx, 0, 4); }, "STANDARD.NDX", 0,
       "counts 4 cards but the file holds 3 entries"},
      {"count below the entries", [](CardCase &c) { put16(*c.ndx, 0, 2); }, "STANDARD.NDX", 0,
       "counts 2 cards but the file holds 3 entries"},
      {"negative count", [](CardCase &c) { put16(*c.ndx, 0, 0xFFFF); }, "STANDARD.NDX", 0,
       "counts -1 cards"},
      {"index cut inside a record", [](CardCase &c) { c.ndx->resize(c.ndx->size() - 5); },
       "STANDARD.NDX", 99, "not a whole number of 33-byte records"},
      {"index shorter than its header", [](CardCase &c) { c.ndx->resize(10); }, "STANDARD.NDX", 0,
       "shorter than its 33-byte header"},
      {"title without NUL", [](CardCase &c) { put_text(*c.ndx, 99, std::string(31, 'Z'), 31); },
       "STANDARD.NDX", 99, "title of card 3 has no NUL"},
      {"two cards on one record", [](CardCase &c) { put16(*c.ndx, 99 + 31, 0); }, "STANDARD.NDX",
       130, "cards 1 and 3 both name data record 0"},
      {"a record named by nothing", [](CardCase &c) { put16(*c.ndx, 99 + 31, 0); }, "STANDARD.DTA",
       217, "data record 1 is named neither by a card nor by the free list"},
      {"a record beyond cards and free list", [](CardCase &c) { put16(*c.ndx, 66 + 31, 9); },
       "STANDARD.NDX", 97, "names data record 9, beyond the 4 records"},
      {"a card's record listed as free",
       [](CardCase &c) {
         *c.fre = free_file({2, 3});
       },
       "STANDARD.FRE", 2, "lists data record 2 as free, but card 2 uses it"},
      {"a record free twice",
       [](CardCase &c) {
         *c.fre = free_file({3, 3});
       },
       "STANDARD.FRE", 4, "lists data record 3 twice"},
      {"free count beyond the file", [](CardCase &c) { put16(*c.fre, 0, 5); }, "STANDARD.FRE", 0,
       "counts 5 free records but holds 1"},
      {"free list shorter than its count", [](CardCase &c) { c.fre->resize(1); }, "STANDARD.FRE", 0,
       "shorter than its count"},
      {"data file cut inside a record", [](CardCase &c) { c.dta->resize(c.dta->size() - 100); },
       "STANDARD.DTA", 651, "not a whole number of 217-byte records"},
      {"a card's record past the end", [](CardCase &c) { c.dta->resize(2 * 217); }, "STANDARD.DTA",
       434, "data record 2 of card 2 \"Bo\" lies beyond the end"},
      {"line without NUL",
       [](CardCase &c) { put_text(*c.dta, 2 * 217 + 31, std::string(31, 'x'), 31); },
       "STANDARD.DTA", 2 * 217 + 31, "line 2 of card 2 has no NUL"},
      {"index missing beside data", [](CardCase &c) { c.ndx.reset(); }, "STANDARD.DTA",
       std::nullopt, "index file is missing"},
      {"data missing beside the index", [](CardCase &c) { c.dta.reset(); }, "STANDARD.NDX",
       std::nullopt, "data file is missing"},
  };
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.name);
    // A new CardCase for each damage, so that no case sees the bytes changed by the one before.
    // Setting Carl's record number to 0 serves two cases: record 0 is then named twice and record
    // 1 by nothing, and both must be reported.
    CardCase c;
    d.damage(c);
    Problems problems;
    c.read(problems);
    expect_problem(problems, d.file, d.offset, d.says);
  }
}

// An add that takes its record from the free list puts the new index in place before it
// shortens the list; a stop in between leaves the record on top of the list, which the
// program drops at the card file's next opening: a note, no damage. Below the top it is
// damage.
TEST(CardFileReader, AFreeListTopThatACardUsesIsANote) {
  CardCase c;
  // The top of the list is its last entry, here record 2, which is Bo's. The free list of the
  // other cases holds only record 3.
  c.fre = free_file({3, 2});
  Problems problems;
  const auto file = c.read(problems);
  EXPECT_FALSE(mirvo_data::has_damage(problems)) << describe(problems);
  EXPECT_NE(describe(problems).find("STANDARD.FRE note: lists data record 2 on top as free, but "
                                    "card 2 uses it"),
            std::string::npos)
      << describe(problems);
  // The list holds two entries, but the one on top that a card uses is not counted as free.
  EXPECT_EQ(file.free_count, 1);
  // The same two records the other way round. Record 2 is now the first entry, at offset 2 behind
  // the count, and no longer the top, so position alone turns the note into damage.
  c.fre = free_file({2, 3});
  Problems below;
  c.read(below);
  expect_problem(below, "STANDARD.FRE", 2, "lists data record 2 as free, but card 2 uses it");
}

// An add writes its card's record before the new index names it; a stop in between leaves
// whole records past the last one in use, which the next adds take over: a note, no damage.
// A part of a record there is still damage.
TEST(CardFileReader, WholeRecordsPastTheLastInUseAreANote) {
  CardCase c;
  // Cards and free list reach up to record 3, so four records are expected. Six are present, and
  // the two of zeros at the end belong to nobody.
  c.dta->resize(6 * 217, 0);
  Problems problems;
  c.read(problems);
  EXPECT_FALSE(mirvo_data::has_damage(problems)) << describe(problems);
  EXPECT_NE(describe(problems).find("STANDARD.DTA note: holds 6 records, more than the 4"),
            std::string::npos)
      << describe(problems);
  // Five more bytes begin a seventh record that is not whole; its start, 6 * 217 = 1302, is the
  // offset reported.
  c.dta->resize(6 * 217 + 5, 0);
  Problems cut;
  c.read(cut);
  expect_problem(cut, "STANDARD.DTA", 6 * 217, "not a whole number of 217-byte records");
}

// A count that is too high must neither hide the entries that are there nor make the reader go
// past them: the three in the file come back, up to Carl.
TEST(CardFileReader, WhatCanBeReadOfADamagedIndexIsStillShown) {
  CardCase c;
  put16(*c.ndx, 0, 9); // counts 9, holds 3
  Problems problems;
  auto file = c.read(problems);
  ASSERT_EQ(file.cards.size(), 3u);
  EXPECT_EQ(file.cards[2].title, "Carl");
}

// [SECTION] Catalogue files

TEST(CatalogueReaders, InfofileAndSettingsDamageIsNamed) {
  struct Damage {
    const char *name;
    bool settings; // else INFOFILE
    std::function<void(std::vector<std::uint8_t> &)> damage;
    std::uint64_t offset;
    const char *says;
  };
  // INFOFILE is 72 bytes: six slots of 12, numbered from 0, with a 9-byte name and the in-use flag
  // at offset 9, so the flag of slot 1 is at 12 + 9 = 21. The settings have four 16-bit fields
  // first and then six such entries from offset 8, 80 bytes in all, but their messages number the
  // agendas from 1: agenda 2 starts at 8 + 12 = 20. Alarm and date stamp hold hour and month times
  // 256 plus minute and day. "standard" clashes with "STANDARD" because letter case makes no
  // difference to a card file's name.
  const std::vector<Damage> cases = {
      {"INFOFILE too short", false, [](auto &b) { b.resize(70); }, 0, "70 bytes long, not 72"},
      {"INFOFILE in-use flag 2", false, [](auto &b) { put16(b, 12 + 9, 2); }, 21,
       "in-use flag of slot 1 is 2"},
      {"INFOFILE name without NUL", false, [](auto &b) { put_text(b, 24, "ABCDEFGHI", 9); }, 24,
       "name of slot 2 has no NUL"},
      {"INFOFILE unusable name in use", false,
       [](auto &b) {
         put_text(b, 12, "A\\B", 9);
         put16(b, 12 + 9, 1);
       },
       12, "cannot name a card file"},
      {"INFOFILE one name twice", false,
       [](auto &b) {
         put_text(b, 12, "standard", 9);
         put16(b, 12 + 9, 1);
       },
       12, "slots 0 and 1 both name the card file"},
      {"settings too long", true, [](auto &b) { b.resize(81, 0); }, 0, "81 bytes long, not 80"},
      {"alarm at 25:00", true, [](auto &b) { put16(b, 0, 25 * 256); }, 0, "not a time of day"},
      {"date stamp month 13", true, [](auto &b) { put16(b, 2, 13 * 256 + 1); }, 2, "is not a date"},
      {"given flag 3", true, [](auto &b) { put16(b, 4, 3); }, 4, "given flag is 3"},
      {"enabled flag 2", true, [](auto &b) { put16(b, 6, 2); }, 6, "enabled flag is 2"},
      {"agenda in use without a name", true,
       [](auto &b) {
         put_text(b, 8 + 12, "", 9);
         put16(b, 8 + 12 + 9, 1);
       },
       20, "agenda 2 is in use but has no name"},
      {"agenda in-use flag 7", true, [](auto &b) { put16(b, 8 + 9, 7); }, 17,
       "in-use flag of agenda 1 is 7"},
  };
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.name);
    auto bytes = d.settings ? settings_file({"STANDARD"}) : infofile({"STANDARD"});
    // The unchanged bytes are read first and must give no problem, which ties what is found
    // afterwards to the damage alone.
    Problems sound;
    if (d.settings)
      mirvo_data::parse_settings(bytes, "S", sound);
    else
      mirvo_data::parse_infofile(bytes, "S", sound);
    EXPECT_EQ(describe(sound), "");
    d.damage(bytes);
    Problems problems;
    if (d.settings)
      mirvo_data::parse_settings(bytes, "S", problems);
    else
      mirvo_data::parse_infofile(bytes, "S", problems);
    expect_problem(problems, "S", d.offset, d.says);
  }
}

// The 40 bytes of 0xFF are half the needed length. None of them may leak into the result:
// from_file stays false and the entries hold the default names, with the first one in use.
TEST(CatalogueReaders, ShortSettingsFileLeavesTheProgramsDefaults) {
  Problems problems;
  auto s = mirvo_data::parse_settings(std::vector<std::uint8_t>(40, 0xFF), "S", problems);
  EXPECT_FALSE(s.from_file);
  EXPECT_EQ(s.entries[0].name, "STANDARD");
  EXPECT_EQ(s.entries[0].in_use, 1);
  EXPECT_EQ(s.entries[5].name, "AGENDA 6");
}

// [SECTION] Agenda files

mirvo_data::AgendaMonth read_agenda(const std::vector<std::uint8_t> &bytes, int month, int yy,
                                    Problems &problems) {
  // Month and year come from the caller, not from the bytes, so the same file can be read as May
  // or as February. The file is always called "F" in the problems.
  return mirvo_data::read_agenda_file(bytes, bytes.size(), "F", 1, month, yy,
                                      calfile::kStandardScrambleKey, problems);
}

DaySpec day(int d, int slot) {
  DaySpec s;
  s.day = d;
  s.slot = slot;
  // The \x91 is one 8-bit character. A hex escape runs on for as long as hex digits follow, and
  // the g ends it here; a letter from a to f in that place would be swallowed.
  s.appointments[0] = "Tandl\x91ge";
  s.alarms[0] = "0745";
  // 59 characters fill a note completely, which leaves no room for a NUL.
  s.notes[5] = std::string(59, 'n');
  return s;
}

TEST(AgendaReader, SoundFileReadsEveryFieldUnscrambled) {
  DaySpec d17 = day(17, 0);
  // 65 is a value the given flag may have, whereas the 7 among the damage cases is refused.
  d17.given[0] = 65;
  d17.reminders[2] = "1230";
  d17.slot_times[10] = "1830";
  d17.appointments[10] = std::string(30, 'a');
  Problems problems;
  // Day 18 is handed over first, yet day 17 must come out first.
  auto month = read_agenda(agenda_file({day(18, 1), d17}), 5, 90, problems);
  EXPECT_EQ(describe(problems), "");
  EXPECT_EQ(month.year, 1990);
  ASSERT_EQ(month.days.size(), 2u);
  const auto &p = month.days[0]; // sorted by day
  EXPECT_EQ(p.day, 17);
  EXPECT_EQ(p.slot, 0);
  EXPECT_EQ(p.given[0], 65);
  EXPECT_EQ(p.appointments[0], "Tandl\x91ge");
  EXPECT_EQ(p.alarms[0], "0745");
  EXPECT_EQ(p.reminders[2], "1230");
  // This test sets only slot time 10, so this one is the time the fixture fills in, padded with a
  // blank in place of a leading zero.
  EXPECT_EQ(p.slot_times[0], " 800");
  EXPECT_EQ(p.slot_times[10], "1830");
  EXPECT_EQ(p.appointments[10], std::string(30, 'a'));
  EXPECT_EQ(p.notes[5], std::string(59, 'n')); // a full note has no NUL
  EXPECT_EQ(month.days[1].day, 18);
}

TEST(AgendaReader, EachDamageIsFoundWithFileAndOffset) {
  using calfile::slot_offset;
  struct Damage {
    const char *name;
    int month, yy;
    std::function<void(std::vector<std::uint8_t> &)> damage;
    std::optional<std::uint64_t> offset;
    const char *says;
  };
  // The 64-byte directory holds a 16-bit day for each of 32 slots, so offset 2 is slot 1 and
  // offset 4 is slot 2, and 0 means that the slot is empty. It is not scrambled and can be written
  // directly. The records are, but a bit flipped in the stored byte flips the same bit in the text
  // read: ^= 7 turns a flag of 0 into 7, ^= 0x40 turns a digit into a letter from p to y, and ^=
  // 0x41 turns each NUL of an empty appointment into A. slot_offset(32) is the first byte after
  // the last slot.
  const std::vector<Damage> cases = {
      {"one day twice", 5, 90, [](auto &b) { put16(b, 4, 17); }, 4,
       "day 17 stands in slots 0 and 2"},
      {"day 31 in April", 4, 90, [](auto &b) { put16(b, 2, 31); }, 2,
       "names day 31, which April 1990 does not have"},
      {"29 February 1990", 2, 90, [](auto &b) { put16(b, 2, 29); }, 2,
       "which February 1990 does not have"},
      {"day 40", 5, 90, [](auto &b) { put16(b, 2, 40); }, 2, "names day 40"},
      {"empty directory", 5, 90,
       [](auto &b) {
         put16(b, 0, 0);
         put16(b, 2, 0);
       },
       0, "names no day"},
      {"shorter than its directory", 5, 90, [](auto &b) { b.resize(40); }, 0,
       "shorter than its 64-byte slot directory"},
      {"record cut short", 5, 90, [](auto &b) { b.resize(slot_offset(1) + 300); }, slot_offset(1),
       "record of day 18 in slot 1 is cut short"},
      {"longer than 32 slots", 5, 90, [](auto &b) { b.resize(slot_offset(32) + 1, 0); },
       slot_offset(32), "longer than its 32 slots"},
      {"given flag 7", 5, 90, [](auto &b) { b[slot_offset(0) + 3] ^= 7; }, slot_offset(0) + 3,
       "given flag 3 of day 17 is 7"},
      {"letters in a time", 5, 90, [](auto &b) { b[slot_offset(0) + 14] ^= 0x40; },
       slot_offset(0) + 14, "alarm time of slot 0 of day 17 holds"},
      {"appointment without NUL", 5, 90,
       [](auto &b) {
         for (int i = 0; i < 31; ++i)
           b[slot_offset(0) + calfile::kAppointmentsOffset + 31 * 4 + i] ^= 0x41;
       },
       slot_offset(0) + calfile::kAppointmentsOffset + 31 * 4,
       "appointment of slot 4 of day 17 has no NUL"},
  };
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.name);
    // Days 17 and 18 exist in every month, so reading this file as April or February adds no
    // problem of its own.
    auto bytes = agenda_file({day(17, 0), day(18, 1)});
    d.damage(bytes);
    Problems problems;
    read_agenda(bytes, d.month, d.yy, problems);
    expect_problem(problems, "F", d.offset, d.says);
  }
}

TEST(AgendaReader, ReadsWithTheCalendarsDefaultKey) {
  // The tool holds the key itself rather than the calendar's setting; the two must agree.
  ASSERT_TRUE(std::equal(calfile::kStandardScrambleKey.begin(), calfile::kStandardScrambleKey.end(),
                         default_scramble_key()));
}

TEST(AgendaReader, FieldsBeforeTheEndOfACutRecordAreKept) {
  auto bytes = agenda_file({day(17, 0)});
  // The record ends exactly where its notes begin. Everything before that point must still be
  // read, and the notes come back empty rather than as leftover bytes.
  bytes.resize(calfile::slot_offset(0) + calfile::kNotesOffset); // the notes are gone
  Problems problems;
  auto month = read_agenda(bytes, 5, 90, problems);
  ASSERT_EQ(month.days.size(), 1u);
  EXPECT_EQ(month.days[0].appointments[0], "Tandl\x91ge");
  EXPECT_EQ(month.days[0].notes[5], "");
}

TEST(AgendaReader, LeapDayAndTwoDigitYears) {
  // 00 is 2000, a leap year; 84 is 2084 and 85 is 1985.
  Problems problems;
  // 1900 was not a leap year, so a reader that took 00 for 1900 would report 29 February as a day
  // the month does not have.
  auto month = read_agenda(agenda_file({day(29, 0)}), 2, 0, problems);
  EXPECT_EQ(describe(problems), "");
  EXPECT_EQ(month.year, 2000);
  // 84 and 85 lie on the two sides of the change of century; 0 and 99 are the ends of the range.
  const std::pair<int, int> years[] = {{0, 2000}, {84, 2084}, {85, 1985}, {99, 1999}};
  for (auto [yy, year] : years)
    EXPECT_EQ(mirvo_data::year_of_two_digits(yy), year) << yy;
}

TEST(AgendaReader, FileNamesAndTimeTexts) {
  int agenda = 0, month = 0, yy = 0;
  // The digits are read in pairs: agenda 03, a fixed 99, month 05, year 87.
  EXPECT_TRUE(mirvo_data::parse_agenda_file_name("03990587", agenda, month, yy));
  EXPECT_EQ(agenda, 3);
  EXPECT_EQ(month, 5);
  EXPECT_EQ(yy, 87);
  // In turn: agenda 0 without the 99, agenda 7 where there are six, month 13, 00 in place of the
  // 99, seven characters, a letter at the end, and month 0.
  for (const char *not_agenda :
       {"00000100", "07990587", "01991387", "01000587", "0199058", "0199058X", "01990087"})
    EXPECT_FALSE(mirvo_data::parse_agenda_file_name(not_agenda, agenda, month, yy)) << not_agenda;

  // -1 stands for a text that is no time, as no minute count is negative. One or two digits are
  // whole hours, so "12" is 12 * 60 = 720, while "1260" fails on its minutes and "2400" on its
  // hour.
  const std::pair<const char *, int> times[] = {
      {"0830", 8 * 60 + 30},
      {" 800", 8 * 60},
      {"2359", 23 * 60 + 59},
      {"12", 12 * 60},
      {"0", 0},
      {"", -1},
      {"2400", -1},
      {"1260", -1},
      {"730", -1}, // three digits read as hour 73, as in the program
      {"ab", -1}};
  for (auto [text, minutes] : times)
    EXPECT_EQ(mirvo_data::time_text(text).minutes.value_or(-1), minutes) << '"' << text << '"';
}

// [SECTION] Hostile bytes

// Random bytes are no sound file of any kind: every reader says so, of the file it read.
TEST(HostileBytes, RandomFilesOfEveryKindAreReportedAsDamaged) {
  // The fixed seed gives the same numbers in each run, and a failure can be repeated by its round.
  // Taking rng() % n rather than a standard distribution keeps it so across libraries, whose
  // distributions may differ.
  std::mt19937 rng(20261223);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes(rng() % 2000);
    for (auto &b : bytes)
      b = static_cast<std::uint8_t>(rng());
    // Damage counts only under the name the reader was given, and notes do not count. On the way
    // it also checks that no problem leaves its file name empty.
    auto damaged = [&](const Problems &problems, const std::string &file) {
      bool found = false;
      for (const mirvo_data::Problem &p : problems) {
        EXPECT_EQ(p.file.empty(), false);
        found = found || (!p.note && p.file == file);
      }
      return found;
    };
    Problems infofile, settings, agenda, cards;
    mirvo_data::parse_infofile(bytes, "I", infofile);
    EXPECT_TRUE(damaged(infofile, "I")) << "round " << round;
    mirvo_data::parse_settings(bytes, "S", settings);
    EXPECT_TRUE(damaged(settings, "S")) << "round " << round;
    read_agenda(bytes, 1 + static_cast<int>(rng() % 12), static_cast<int>(rng() % 100), agenda);
    EXPECT_TRUE(damaged(agenda, "F")) << "round " << round;
    mirvo_data::CardFileBytes f;
    f.ndx_file = "N";
    f.dta_file = "D";
    f.fre_file = "R";
    f.ndx = bytes;
    f.ndx_size = bytes.size();
    f.dta = bytes;
    f.dta_size = bytes.size();
    f.fre = bytes;
    f.fre_size = bytes.size();
    mirvo_data::read_card_file(f, cards);
    // All three files are the same random bytes, and which of them is blamed depends on the round,
    // so any damage will do here.
    EXPECT_TRUE(mirvo_data::has_damage(cards)) << "round " << round;
  }
}

} // namespace
