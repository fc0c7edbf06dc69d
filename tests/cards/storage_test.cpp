// Card-file storage against bytes written out by hand: creating files on first use, the
// free list, record offsets, the index's replacement and its recovery, INFOFILE, and
// files whose contents could overrun a buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "cards/editing.h"
#include "cards/storage.h"
#include "tests/cards/card_fixture.h"

using namespace cards;

namespace cards_test {
namespace {

using CardStorage = StorageTest;

// The expected index is 33 bytes: a 2-byte card count of zero and 31 bytes of padding. The files
// are closed before their bytes are read, so the comparison sees what an opening and closing alone
// leave on the disk. Opening does not create a free list; the first give or add does.
TEST_F(CardStorage, FirstOpenCreatesAnEmptyDataFileAndAHeaderOnlyIndex) {
  ASSERT_EQ(open_card_files(), 1);
  EXPECT_EQ(g_card_store.card_count, 0);
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.DTA")), Bytes{});
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({}));
  EXPECT_FALSE(std::filesystem::exists(file("STANDARD.FRE")));
}

// The data file holds lines but no titles, so an index cannot be rebuilt from it and the count
// starts at 0. The opening must not truncate the existing record.
TEST_F(CardStorage, MissingIndexBesideADataFileStartsEmptyAndKeepsTheData) {
  Bytes data = data_record({"a", "b"});
  write_bytes(file("STANDARD.DTA"), data);
  ASSERT_EQ(open_card_files(), 1);
  EXPECT_EQ(g_card_store.card_count, 0);
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.DTA")), data);
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({}));
}

TEST_F(CardStorage, OpeningTwiceDoesNothingAndCloseClearsBothFlags) {
  ASSERT_EQ(open_card_files(), 1);
  // The call counter shows that the second opening returns 1 without touching the disk, so code
  // may ask for the files whether or not they are already open.
  int calls = dos::calls_made();
  EXPECT_EQ(open_card_files(), 1);
  EXPECT_EQ(dos::calls_made(), calls);
  close_card_files();
  EXPECT_EQ(g_card_store.data_open, 0);
  EXPECT_EQ(g_card_store.index_open, 0);
}

// The file is a count word followed by record numbers, and the top is the word the count points
// at. Giving 5 and then 9 makes {2, 5, 9}; the takes return 9 and 5 and bring the count to 0. The
// third take returns 3, the first record after those of the three cards, 0 to 2.
TEST_F(CardStorage, FreeListIsAStackThatFallsBackToTheCardCount) {
  write_bytes(file("STANDARD.NDX"), index_bytes({{"A", 0}, {"B", 1}, {"C", 2}}));
  ASSERT_EQ(open_card_files(), 1);
  ASSERT_EQ(free_list_give(5), 1);
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({1, 5}));
  ASSERT_EQ(free_list_give(9), 1);
  EXPECT_EQ(free_list_take(), 9);
  EXPECT_EQ(free_list_take(), 5);
  EXPECT_EQ(free_list_take(), 3); // empty: the card count
  // Taking lowers the count but keeps the words.
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({0, 5, 9}));
  // The start value -1 is no record, so the 7 can only come from the peek. With the count at 0,
  // the give writes 7 over the old 5 in the first word; the 9 stays behind, beyond the count. A
  // peek leaves the count at 1, where a take would lower it.
  WORD peeked = -1;
  ASSERT_EQ(free_list_give(7), 1);
  ASSERT_EQ(free_list_peek(peeked), 1);
  EXPECT_EQ(peeked, 7);
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({1, 7, 9}));
  close_card_files();
}

// Record r starts at r * 217, with no header before record 0. The 217 bytes are seven lines of 31,
// each at most 30 characters and a NUL, so record 3 starts at byte 651 and the file ends at 868.
TEST_F(CardStorage, DataRecordsLieAt217BytesEachWithLinesOf31) {
  write_bytes(file("STANDARD.NDX"), index_bytes({}));
  ASSERT_EQ(open_card_files(), 1);
  std::string thirty(30, 'x');
  form_.set_line(1, thirty.c_str());
  form_.set_line(2, "");
  form_.set_line(7, "sidst");
  ASSERT_EQ(write_card_record(3), 1);
  close_card_files();
  Bytes dta = read_bytes(file("STANDARD.DTA"));
  ASSERT_EQ(dta.size(), 651u + 217u);
  Bytes record(dta.begin() + 651, dta.end());
  EXPECT_EQ(record, data_record({thirty, "", "", "", "", "", "sidst"}));
  EXPECT_EQ(Bytes(dta.begin(), dta.begin() + 651), Bytes(651, 0)); // DOS fills the gap

  for (int n = 1; n <= 7; ++n)
    form_.set_line(n, "old");
  ASSERT_EQ(open_card_files(), 1);
  read_card_record(3);
  EXPECT_STREQ(form_.line(1), thirty.c_str());
  EXPECT_STREQ(form_.line(2), "");
  EXPECT_STREQ(form_.line(7), "sidst");
  // A record past the end of the file leaves the lines as they were.
  read_card_record(9);
  EXPECT_STREQ(form_.line(7), "sidst");
  close_card_files();
}

// The header is as long as an entry, so entry p starts at p * 33, counted from 1: entry 10 lies at
// byte 330. Each entry is a 31-byte title and a 2-byte record number, low byte first. Record 300
// is stored as 2C 01, so it needs both bytes to be read.
TEST_F(CardStorage, IndexEntriesLieAt33BytesEach) {
  Bytes ndx = index_bytes({{"e1", 11},
                           {"e2", 12},
                           {"e3", 13},
                           {"e4", 14},
                           {"e5", 15},
                           {"e6", 16},
                           {"e7", 17},
                           {"e8", 18},
                           {"e9", 19},
                           {"e10", 300}});
  write_bytes(file("STANDARD.NDX"), ndx);
  ASSERT_EQ(open_card_files(), 1);
  EXPECT_EQ(g_card_store.card_count, 10);
  ASSERT_EQ(read_index_entry(10), 1);
  EXPECT_STREQ(entry_title(), "e10");
  EXPECT_EQ(entry_record(), 300);
  // Going back from entry 10 to entry 1 shows that each read finds its own place in the file and
  // does not rely on the order of calls.
  ASSERT_EQ(read_index_entry(1), 1);
  EXPECT_STREQ(entry_title(), "e1");
  EXPECT_EQ(entry_record(), 11);
  close_card_files();
}

TEST_F(CardStorage, RebuildReplacesTheIndexThroughTheTemporaryFile) {
  write_bytes(file("STANDARD.NDX"), index_bytes({{"Old", 0}}));
  ASSERT_EQ(open_card_files(), 1);
  ASSERT_EQ(begin_index_rebuild(), 1);
  // The header goes first and must state the number of entries that will follow. If the program
  // stops before the rename, recovery compares this count with the length of the temporary file.
  ASSERT_EQ(write_index_header(2), 1);
  // Each helper result is a header and one entry, so adding 33 skips the header and points at the
  // bare 33-byte entry. The vectors are named to keep those bytes alive during the writes.
  Bytes a = index_bytes({{"Anna", 4}}), b = index_bytes({{"Bo", 5}});
  ASSERT_EQ(write_index_record(a.data() + 33), 1);
  ASSERT_EQ(write_index_record(b.data() + 33), 1);
  ASSERT_EQ(commit_index_rebuild(), 1);
  // The commit replaces the file behind the open index, so the index is left closed and must be
  // opened again before an entry can be read.
  EXPECT_EQ(g_card_store.index_open, 0);
  EXPECT_EQ(g_card_store.data_open, 1); // the data file stays open
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({{"Anna", 4}, {"Bo", 5}}));
  EXPECT_FALSE(std::filesystem::exists(file("STANDARD.TMP")));
}

TEST_F(CardStorage, AbortedRebuildLeavesTheIndexAndRemovesTheTemporaryFile) {
  Bytes old = index_bytes({{"Old", 0}});
  write_bytes(file("STANDARD.NDX"), old);
  ASSERT_EQ(open_card_files(), 1);
  ASSERT_EQ(begin_index_rebuild(), 1);
  // The header promises seven entries and none follow, so this temporary file must never become
  // the index.
  ASSERT_EQ(write_index_header(7), 1);
  abort_index_rebuild();
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), old);
  EXPECT_FALSE(std::filesystem::exists(file("STANDARD.TMP")));
}

// The moment between deleting N.NDX and renaming N.TMP: the next opening takes N.TMP
// when it is complete, and only then.
TEST_F(CardStorage, MissingIndexIsRecoveredFromACompleteTemporaryIndex) {
  // The second argument of index_bytes sets a header count that differs from the entries given. A
  // count of 2 needs 99 bytes but one entry gives 66; a count of 1 needs 66 but two entries give
  // 99. A file that is too long is refused just like one that is too short.
  struct Case {
    const char *what;
    Bytes tmp;
    int expected_count;
  } cases[] = {
      {"complete", index_bytes({{"Anna", 0}, {"Bo", 1}}), 2},
      {"one entry short", index_bytes({{"Anna", 0}}, 2), 0},
      {"longer than its count", index_bytes({{"Anna", 0}, {"Bo", 1}}, 1), 0},
      {"empty file", Bytes{}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file("STANDARD.NDX"));
    write_bytes(file("STANDARD.TMP"), c.tmp);
    // Each case stands for a new start of the program. The reset also clears the drive letter's
    // setting, so it is given again before the opening.
    cards_reset();
    g_card_store.directory[0] = 'C';
    ASSERT_EQ(open_card_files(), 1);
    EXPECT_EQ(g_card_store.card_count, c.expected_count);
    close_card_files();
    // A recovered index is the temporary file under its new name, so its bytes match and the old
    // name is gone. A refused one gives way to a new header-only index, with a count of 0.
    if (c.expected_count > 0) {
      EXPECT_EQ(read_bytes(file("STANDARD.NDX")), c.tmp);
      EXPECT_FALSE(std::filesystem::exists(file("STANDARD.TMP")));
    } else {
      EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({}));
    }
    // A refused temporary file may still be there, and the next case needs a clean folder.
    // Removing a file that does not exist is not an error here.
    std::filesystem::remove(file("STANDARD.TMP"));
  }
}

TEST_F(CardStorage, FreeListTopThatTheIndexNamesIsDroppedAtTheFirstOpening) {
  // Left by a stop between the index's replacement and the free list's update.
  write_bytes(file("STANDARD.NDX"), index_bytes({{"Anna", 0}, {"Bo", 2}}));
  // The count is 2, so the top is the second word, record 2, which Bo already has. Handing it out
  // would give two cards the same lines. Dropping it only lowers the count to 1; the word itself
  // stays in the file.
  write_bytes(file("STANDARD.FRE"), free_list_bytes({2, 1, 2}));
  ASSERT_EQ(open_card_files(), 1);
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({1, 1, 2}));
  // A sound list is left alone.
  write_bytes(file("STANDARD.FRE"), free_list_bytes({1, 1}));
  // The check is made only when it is due. Without setting the flag again, the second opening
  // could leave the list alone simply because it never looked at it.
  g_card_store.free_list_check_due = 1;
  ASSERT_EQ(open_card_files(), 1);
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({1, 1}));
}

TEST_F(CardStorage, HeaderCountIsBoundedByWhatTheIndexFileHolds) {
  // The count is held to the whole entries after the 33-byte header. Three entries make 132 bytes,
  // so a stated 40 becomes (132 - 33) / 33 = 3. A negative count is replaced by what the file
  // holds, and a file shorter than a header counts as 0.
  struct Case {
    const char *what;
    Bytes ndx;
    int expected_count;
  } cases[] = {
      {"count larger than the file", index_bytes({{"A", 0}, {"B", 1}, {"C", 2}}, 40), 3},
      {"negative count", index_bytes({{"A", 0}, {"B", 1}}, 0x8000), 2},
      {"count -1", index_bytes({{"A", 0}}, 0xFFFF), 1},
      {"half an entry",
       [] {
         Bytes b = index_bytes({{"A", 0}, {"B", 1}});
         // Cutting 10 bytes leaves 89, and (89 - 33) / 33 rounds down to 1: the damaged second
         // entry is not counted.
         b.resize(b.size() - 10);
         return b;
       }(),
       1},
      {"shorter than a header", Bytes{5}, 0},
      {"zero bytes", Bytes{}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(file("STANDARD.NDX"), c.ndx);
    ASSERT_EQ(open_card_files(), 1);
    EXPECT_EQ(g_card_store.card_count, c.expected_count);
    close_card_files();
  }
}

TEST_F(CardStorage, TitlesAndLinesWithoutTheirNulEndAtThirtyCharacters) {
  Bytes ndx = index_bytes({});
  for (int i = 0; i < 33; ++i)
    ndx.push_back('T'); // title and record bytes all 'T'
  // Sets the low byte of the count to 1, since the header was made for no entries. The added entry
  // has no NUL in its 31-byte title, so a reader that trusted one would run on into the record
  // number.
  ndx[0] = 1;
  write_bytes(file("STANDARD.NDX"), ndx);
  write_bytes(file("STANDARD.DTA"), Bytes(217, 'L'));
  ASSERT_EQ(open_card_files(), 1);
  ASSERT_EQ(read_index_entry(1), 1);
  EXPECT_EQ(std::string(entry_title()), std::string(30, 'T'));
  // Record 0 is read directly, because the entry's own record number is made of the letters 'T'
  // too and lies far beyond this one-record file.
  read_card_record(0);
  for (int n = 1; n <= 7; ++n)
    EXPECT_EQ(std::string(form_.line(n)), std::string(30, 'L'));
  close_card_files();
}

TEST_F(CardStorage, EntryNamingNoPossibleRecordCanBeDeletedWithoutHarmingTheFreeList) {
  // As a signed word 0xFFFF is -1, which cannot be a record number.
  write_bytes(file("STANDARD.NDX"), index_bytes({{"Anna", 0}, {"Bad", 0xFFFF}}));
  ASSERT_EQ(open_card_files(), 1);
  for (int n = 1; n <= 7; ++n)
    form_.set_line(n, "keep");
  ASSERT_EQ(read_index_entry(2), 1);
  read_card_record(entry_record()); // no record to read: the lines stay
  EXPECT_STREQ(form_.line(1), "keep");
  ASSERT_EQ(remove_card(2), 1);
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({{"Anna", 0}}));
  // Deleting normally gives the record to the free list. Here there is none to give, so the list
  // is not even created; a -1 on it would later be handed to a new card.
  EXPECT_FALSE(std::filesystem::exists(file("STANDARD.FRE")));
  ASSERT_EQ(insert_card("Bo"), 1); // takes record 1, the card count
  close_card_files();
  EXPECT_EQ(read_bytes(file("STANDARD.NDX")), index_bytes({{"Anna", 0}, {"Bo", 1}}));
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({0}));
}

// Each of the six slots takes 12 bytes: a 9-byte name, a 2-byte in-use word and one zero byte.
// Only the first slot is in use.
Bytes builtin_infofile() {
  Bytes b;
  const char *names[] = {"STANDARD", "Kartote2", "Kartote3", "Kartote4", "Kartote5", "Kartote6"};
  for (int i = 0; i < 6; ++i) {
    append_text(b, names[i], 9);
    append_le16(b, i == 0 ? 1 : 0);
    append(b, {0});
  }
  return b;
}

TEST_F(CardStorage, MissingInfofileIsWrittenWithTheBuiltInTable) {
  catalogue_load();
  EXPECT_EQ(read_bytes(file("INFOFILE")), builtin_infofile());
}

TEST_F(CardStorage, InfofileIsReadAndWrittenByteForByte) {
  Bytes info = builtin_infofile();
  // Slot 3 holds ADRESSER in use; bytes after its NUL are junk that readers ignore.
  Bytes adresser;
  append_text(adresser, "ADRESSER", 9);
  append_le16(adresser, 1);
  append(adresser, {0});
  // Slot 3 starts at 3 * 12 = 36.
  std::copy(adresser.begin(), adresser.end(), info.begin() + 36);
  write_bytes(file("INFOFILE"), info);
  catalogue_load();
  EXPECT_STREQ(g_card_store.slots[3].name, "ADRESSER");
  EXPECT_EQ(g_card_store.slots[3].in_use, 1);
  EXPECT_EQ(g_card_store.slots[4].in_use, 0);
  g_card_store.slots[3].in_use = 0;
  ASSERT_EQ(catalogue_save(), 1);
  // The in-use word follows the 9-byte name, so clearing its low byte is the only change the save
  // may make to the file.
  info[36 + 9] = 0;
  EXPECT_EQ(read_bytes(file("INFOFILE")), info);
}

TEST_F(CardStorage, HostileInfofileNamesAreBoundedAndNeverLeadOutsideTheCardFiles) {
  Bytes info = builtin_infofile();
  // Slot 1: nine letters without a NUL, in use.
  for (int i = 0; i < 9; ++i)
    info[12 + i] = 'N';
  info[12 + 9] = 1;
  // Slot 2: a name that names another folder, in use.
  const char evil[9] = {'.', '.', '\\', 'A', 'G', 'E', 'N', 'D', 0};
  std::memcpy(info.data() + 24, evil, 9);
  info[24 + 9] = 1;
  // Slot 0: not in use and named with a wildcard.
  const char wild[9] = {'*', 0};
  std::memcpy(info.data(), wild, 9);
  info[9] = 0;
  write_bytes(file("INFOFILE"), info);
  catalogue_load();
  // The name is cut to eight letters to leave room for its NUL, and the slot stays in use.
  EXPECT_STREQ(g_card_store.slots[1].name, "NNNNNNNN");
  EXPECT_EQ(g_card_store.slots[1].in_use, 1);
  // A backslash would turn the name into a path to another folder, so the slot is taken out of
  // use.
  EXPECT_EQ(g_card_store.slots[2].in_use, 0);
  // Slot 0 gets its built-in name back and is put in use although the file said 0, so one card
  // file can still be opened.
  EXPECT_STREQ(g_card_store.slots[0].name, "STANDARD");
  EXPECT_EQ(g_card_store.slots[0].in_use, 1);
}

TEST_F(CardStorage, CardFileNamesCanOnlyBePlainDosNames) {
  struct Case {
    const char *name;
    int safe;
  } cases[] = {{"STANDARD", 1}, {"ADR2", 1}, {"A_B-C", 1}, {"", 0},   {"NINELONGX", 0},
               {"A.B", 0},      {"A\\B", 0}, {"A B", 0},   {"A:", 0}, {"A*", 0},
               {"A?", 0},       {"A/B", 0},  {"\x01", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(card_file_name_is_safe(c.name), c.safe) << c.name;
  // DOS devices in any letter case; names that only begin like one are ordinary names.
  const Case devices[] = {{"CON", 0},    {"con", 0},   {"AUX", 0},  {"PRN", 0},  {"NUL", 0},
                          {"CLOCK$", 0}, {"COM1", 0},  {"com9", 0}, {"LPT1", 0}, {"Lpt9", 0},
                          {"COM0", 1},   {"LPT10", 1}, {"CONS", 1}, {"NULL", 1}, {"CLOCK", 1},
                          {"COMX", 1},   {"XCON", 1},  {"AUXI", 1}};
  // COM and LPT are devices only with a single digit from 1 to 9, so COM0 and LPT10 pass.
  for (const Case &c : devices)
    EXPECT_EQ(card_file_name_is_safe(c.name), c.safe) << c.name;
  // A name read from INFOFILE may also hold blanks after its first character, as DOS
  // names may; anything else is refused as for a typed name.
  struct StoredCase {
    const char *name;
    int usable;
  } stored[] = {{"MIN FIL", 1}, {"AB  ", 1},      {"STANDARD", 1}, {" AB", 0},
                {" ", 0},       {"A.B", 0},       {"A\\B", 0},     {"A*", 0},
                {"", 0},        {"NINELONGX", 0}, {"CON", 1}}; // a card file stored under a device
                                                               // name is not hidden
  for (const StoredCase &c : stored)
    EXPECT_EQ(stored_card_file_name_is_safe(c.name), c.usable) << c.name;
}

TEST_F(CardStorage, FileNamesFollowTheCurrentSlot) {
  // The name is built anew on each call from the current slot, so changing the slot is enough.
  // Every call overwrites the one shared buffer, and a name must be used before the next is made.
  g_card_catalogue.current_slot = 0;
  card_file_name(CardFileKind::data);
  EXPECT_STREQ(g_card_store.name_buffer, "C:\\ZODIREDE\\KARTOTEK\\STANDARD.DTA");
  std::strcpy(g_card_store.slots[4].name, "KUNDER");
  g_card_catalogue.current_slot = 4;
  struct Case {
    CardFileKind kind;
    const char *name;
  } cases[] = {{CardFileKind::index, "C:\\ZODIREDE\\KARTOTEK\\KUNDER.NDX"},
               {CardFileKind::temporary, "C:\\ZODIREDE\\KARTOTEK\\KUNDER.TMP"},
               {CardFileKind::free_list, "C:\\ZODIREDE\\KARTOTEK\\KUNDER.FRE"}};
  for (const Case &c : cases) {
    card_file_name(c.kind);
    EXPECT_STREQ(g_card_store.name_buffer, c.name);
  }
}

} // namespace
} // namespace cards_test

namespace cards_test {
namespace {

// A full card file: 32767 cards, records 0 .. 32766, one free record beyond them.
TEST_F(CardStorage, FullCardFileCanBeCheckedShrunkAndFilledAgain) {
  // 32767 is the largest value of a signed 16-bit word, so both the count and the highest record
  // number here are at their limit.
  Bytes ndx;
  append_le16(ndx, 32767);
  append_text(ndx, "", 31);
  for (int i = 1; i <= 32767; ++i) {
    char t[16];
    // The zero padding makes alphabetical order the same as numeric order, as a sorted index
    // needs, and lets K99999 sort after every other title.
    std::snprintf(t, sizeof t, "K%05d", i);
    append_text(ndx, t, 31);
    append_le16(ndx, i - 1);
  }
  write_bytes(file("STANDARD.NDX"), ndx);
  write_bytes(file("STANDARD.FRE"), free_list_bytes({1, 32767}));
  ASSERT_EQ(open_card_files(), 1); // checks the free list against every entry
  EXPECT_EQ(g_card_store.card_count, 32767);
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({1, 32767}));

  ASSERT_EQ(remove_card(32767), 1);
  EXPECT_EQ(g_card_store.card_count, 32766);
  // The last card had record 32766, which goes on top of 32767. The add below takes it back first,
  // so the new last entry names 32766 and the index regains its old size.
  EXPECT_EQ(read_bytes(file("STANDARD.FRE")), free_list_bytes({2, 32767, 32766}));
  ASSERT_EQ(insert_card("K99999"), 1);
  EXPECT_EQ(g_card_store.card_count, 32767);
  EXPECT_EQ(g_browser.current_card, 32767);
  close_card_files();
  Bytes now = read_bytes(file("STANDARD.NDX"));
  ASSERT_EQ(now.size(), ndx.size());
  Bytes last(now.end() - 33, now.end());
  Bytes expected;
  append_text(expected, "K99999", 31);
  append_le16(expected, 32766);
  EXPECT_EQ(last, expected);
}

} // namespace
} // namespace cards_test
