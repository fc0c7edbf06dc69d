// What the user sees and what stays on the disk when things fail: a full disk, a card file
// that is full, a free list or a file that cannot be created, a read-only drive.
#include <gtest/gtest.h>

#include "tests/cards/window_fixture.h"

using namespace shell;
using namespace cards;

namespace cards_test {
namespace {

const std::string kDiskFull = "[3][Disken er fuld !|Ændringen er ikke gemt.][ OK ]";
const std::string kFreeListUnusable =
    "[3][Listen over ledige kort |kan ikke bruges.|Kartoteket er ikke ændret.][ OK ]";

class CardFailure : public CardWindow {
protected:
  // Three cards Anna, Bo, Carl in records 0 to 2, the window open on the last.
  void three_cards() {
    open_window();
    for (const char *t : {"Anna", "Bo", "Carl"})
      add(t);
    ndx_ = bytes("STANDARD.NDX");
    fre_ = bytes("STANDARD.FRE");
  }
  void expect_card_file_unchanged() {
    EXPECT_EQ(bytes("STANDARD.NDX"), ndx_);
    EXPECT_EQ(bytes("STANDARD.FRE"), fre_);
    EXPECT_FALSE(std::filesystem::exists(kfile("STANDARD.TMP")));
    EXPECT_EQ(card_count(), 3);
  }
  // Arms a fault while the card title dialog is up, then confirms it.
  void confirm_with(const std::function<void()> &fault) {
    s.run(fault);
    s.key(kReturn);
  }
  Bytes ndx_, fre_;
};

TEST_F(CardFailure, ShortWriteOfTheTemporaryIndexKeepsTheOldIndex) {
  three_cards();
  s.auto_answer(1);
  // Writes of the add: the empty record, the header, then the entries.
  for (int nth : {2, 3, 5}) {
    SCOPED_TRACE("short write " + std::to_string(nth));
    s.menu("Kort", "Nyt");
    s.type("Dan");
    confirm_with([=] { dos::short_write(nth, 10); });
    expect_card_file_unchanged();
    ASSERT_FALSE(s.alerts().empty());
    EXPECT_EQ(s.alerts().back().text_utf8, kDiskFull);
  }
  EXPECT_EQ(s.alerts().size(), 3u); // one alert for each failed add
  add("Dan");                       // the disk has room again
  EXPECT_EQ(card_count(), 4);
}

TEST_F(CardFailure, FullDiskWhileAddingLeavesTheCardFileAsItWas) {
  three_cards();
  s.auto_answer(1);
  s.run([] { dos::set_free_space(100); }); // not even the new card's record fits
  add("Dan");
  expect_card_file_unchanged();
  EXPECT_EQ(alert_texts(), std::vector<std::string>{kDiskFull});
}

TEST_F(CardFailure, FullDiskWhileWritingALineBackIsReported) {
  three_cards();
  s.auto_answer(1);
  s.run([] { dos::set_free_space(0); }); // overwriting within the file needs no space...
  edit_line(1, "ok");
  s.click_object("card-window-form", obj::kRowMinus1);
  EXPECT_TRUE(s.alerts().empty());
  Bytes dta = bytes("STANDARD.DTA");
  EXPECT_EQ(Bytes(dta.begin() + 2 * 217, dta.end()), data_record({"ok"}));
  s.run([] { dos::short_write(1, 5); }); // ...but a cut write is noticed
  edit_line(1, "Bovej");
  s.click_object("card-window-form", obj::kRowMinus1);
  EXPECT_EQ(alert_texts(), std::vector<std::string>{kDiskFull});
}

TEST_F(CardFailure, AddToAFullCardFileIsRefused) {
  Bytes ndx;
  append_le16(ndx, 32767);
  append_text(ndx, "", 31);
  for (int i = 1; i <= 32767; ++i) {
    append_text(ndx, "K" + std::to_string(10000 + i), 31);
    append_le16(ndx, i - 1);
  }
  write_bytes(kfile("STANDARD.NDX"), ndx);
  open_window();
  s.auto_answer(1);
  // Said at once, before the title dialog: no title is typed in vain.
  s.menu("Kort", "Nyt");
  EXPECT_EQ(alert_texts(), std::vector<std::string>{"[1][Kartoteket er fuldt !|Der er ikke "
                                                    "plads til |flere end 32767 kort.][ OK ]"});
  EXPECT_FALSE(s.dialog_up());
  EXPECT_EQ(bytes("STANDARD.NDX"), ndx);
  EXPECT_FALSE(std::filesystem::exists(kfile("STANDARD.TMP")));
}

TEST_F(CardFailure, FreeListThatCannotBeOpenedIsNotUsed) {
  three_cards();
  edit_line(1, "Carls vej");
  s.menu("A - N", "A");
  delete_current(); // Anna: record 0 is free, Bo and Carl keep records 1 and 2
  ndx_ = bytes("STANDARD.NDX");
  fre_ = bytes("STANDARD.FRE");
  Bytes dta = bytes("STANDARD.DTA");
  s.auto_answer(1);
  // Without its free list an add cannot know a free record: the card count, 2, would
  // name Carl's record.
  s.menu("Kort", "Nyt");
  s.type("Dan");
  confirm_with([] { dos::fail_call(0x3D, 1, dos::ERROR_ACCESS_DENIED); });
  s.menu("Kort", "Slet");
  s.run([] { dos::fail_call(0x3D, 1, dos::ERROR_ACCESS_DENIED); });
  s.click_object("card-title-dialog", obj::kTitleOk);
  EXPECT_EQ(alert_texts(), (std::vector<std::string>{kFreeListUnusable, kFreeListUnusable}));
  EXPECT_EQ(bytes("STANDARD.NDX"), ndx_);
  EXPECT_EQ(bytes("STANDARD.FRE"), fre_);
  EXPECT_EQ(bytes("STANDARD.DTA"), dta);
  EXPECT_EQ(card_count(), 2);
}

// Anna, Bo and Carl with their lines in the given data records of a card file of five
// records; the data file's bytes.
Bytes write_three_cards(harness::Session &run, const int records[3]) {
  auto path = [&](const char *name) {
    return run.file(std::string("ZODIREDE\\KARTOTEK\\") + name);
  };
  write_bytes(path("STANDARD.NDX"),
              index_bytes({{"Anna", records[0]}, {"Bo", records[1]}, {"Carl", records[2]}}));
  Bytes dta(5 * 217, 0);
  const char *lines[] = {"Annas vej", "Bos vej", "Carls vej"};
  for (int i = 0; i < 3; ++i) {
    Bytes r = data_record({lines[i]});
    std::copy(r.begin(), r.end(), dta.begin() + records[i] * 217);
  }
  write_bytes(path("STANDARD.DTA"), dta);
  return dta;
}

// A damaged free list never stops the card file: it is read as what it soundly holds (no
// number, or the words present), its count is written anew, and the add still gives no
// card's record.
TEST_F(CardFailure, DamagedFreeListIsReadAsWhatItHolds) {
  struct Case {
    const char *what;
    int records[3]; // of Anna, Bo, Carl
    Bytes free_list;
    int dan;                       // the record Dan gets
    Bytes after_add, after_delete; // the list after adding Dan, and after deleting him
  } cases[] = {
      {"an empty file", {0, 1, 2}, {}, 3, free_list_bytes({0}), free_list_bytes({1, 3})},
      {"one byte", {0, 1, 2}, {5}, 3, free_list_bytes({0}), free_list_bytes({1, 3})},
      {"a negative count",
       {0, 1, 2},
       free_list_bytes({-1, 7}),
       3,
       free_list_bytes({0, 7}),
       free_list_bytes({1, 3})},
      {"a count beyond its words, the word there free",
       {0, 2, 3},
       free_list_bytes({4, 1}),
       1,
       free_list_bytes({0, 1}),
       free_list_bytes({1, 1})},
      {"a count beyond its words, the word there a card's",
       {0, 1, 2},
       free_list_bytes({5, 1}),
       3,
       free_list_bytes({0, 1}),
       free_list_bytes({1, 3})},
      {"a top that no record can have",
       {0, 1, 2},
       free_list_bytes({2, 4, -32767}),
       4,
       free_list_bytes({0, 4, -32767}),
       free_list_bytes({1, 4, -32767})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session run;
    run.start();
    auto path = [&](const char *name) {
      return run.file(std::string("ZODIREDE\\KARTOTEK\\") + name);
    };
    const Bytes dta = write_three_cards(run, c.records);
    write_bytes(path("STANDARD.FRE"), c.free_list);
    run.desk("  Redozevu");
    run.menu("Kort", "Nyt");
    run.type("Dan");
    run.key(kReturn);
    EXPECT_EQ(read_bytes(path("STANDARD.NDX")), index_bytes({{"Anna", c.records[0]},
                                                             {"Bo", c.records[1]},
                                                             {"Carl", c.records[2]},
                                                             {"Dan", c.dan}}));
    Bytes expected = dta;
    std::fill_n(expected.begin() + c.dan * 217, 217, 0);
    EXPECT_EQ(read_bytes(path("STANDARD.DTA")), expected); // no card's lines are lost
    EXPECT_EQ(read_bytes(path("STANDARD.FRE")), c.after_add);
    run.menu("Kort", "Slet");
    run.click_object("card-title-dialog", obj::kTitleOk);
    EXPECT_EQ(read_bytes(path("STANDARD.FRE")), c.after_delete);
    EXPECT_EQ(read_bytes(path("STANDARD.NDX")),
              index_bytes({{"Anna", c.records[0]}, {"Bo", c.records[1]}, {"Carl", c.records[2]}}));
    EXPECT_TRUE(run.alerts().empty());
  }
}

TEST_F(CardFailure, FreeListNamingRecordsOfCardsNeverHandsThemToANewCard) {
  struct Case {
    const char *what;
    int records[3]; // of Anna, Bo, Carl
    bool with_free_list;
    Bytes free_list;
    int dan; // the record Dan gets
  } cases[] = {
      {"both words of the list name records of cards",
       {0, 1, 2},
       true,
       free_list_bytes({2, 1, 0}),
       3},
      {"the list is lost, and a card has the record after the last", {0, 2, 3}, false, {}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session run;
    run.start();
    auto path = [&](const char *name) {
      return run.file(std::string("ZODIREDE\\KARTOTEK\\") + name);
    };
    const Bytes dta = write_three_cards(run, c.records);
    if (c.with_free_list) write_bytes(path("STANDARD.FRE"), c.free_list);
    run.desk("  Redozevu");
    run.menu("Kort", "Nyt");
    run.type("Dan");
    run.key(kReturn);
    EXPECT_EQ(read_bytes(path("STANDARD.NDX")), index_bytes({{"Anna", c.records[0]},
                                                             {"Bo", c.records[1]},
                                                             {"Carl", c.records[2]},
                                                             {"Dan", c.dan}}));
    Bytes after = read_bytes(path("STANDARD.DTA"));
    Bytes expected = dta;
    std::fill_n(expected.begin() + c.dan * 217, 217, 0);
    EXPECT_EQ(after, expected);                           // no card's lines are lost
    EXPECT_EQ(read_bytes(path("STANDARD.FRE")).at(0), 0); // nothing left on the list
    EXPECT_TRUE(run.alerts().empty());
  }
}

TEST_F(CardFailure, FailedCreateOfTheTemporaryIndexIsNeverUsed) {
  three_cards();
  s.auto_answer(1);
  s.menu("Kort", "Nyt");
  s.type("Dan");
  confirm_with([] { dos::fail_call(0x3C, 1, dos::ERROR_ACCESS_DENIED); });
  EXPECT_EQ(s.alerts().size(), 1u); // the DOS error alert
  expect_card_file_unchanged();
  Bytes dta = bytes("STANDARD.DTA");
  EXPECT_EQ(dta.size(), 3u * 217); // the card's record is emptied only beside a whole N.TMP
}

TEST_F(CardFailure, ReadOnlyDriveWithoutCardFilesKeepsTheWindowClosed) {
  s.start();
  s.run([] { dos::set_drive_read_only('C', true); });
  s.auto_answer(1);
  s.desk("  Redozevu");
  EXPECT_EQ(s.alerts().size(), 2u); // the data file and the index, each reported
  EXPECT_EQ(window_title(), "");
  EXPECT_FALSE(std::filesystem::exists(kfile("STANDARD.DTA")));
  EXPECT_FALSE(std::filesystem::exists(kfile("STANDARD.NDX")));
}

// A card file on a read-only drive (a backup on read-only media) is shown from files opened
// for reading only; every change is refused with one alert and nothing is lost.
TEST_F(CardFailure, ReadOnlyDriveShowsTheCardsAndRefusesEveryChange) {
  three_cards();
  s.menu("Filer", "Afslut");
  s.run([] { dos::set_drive_read_only('C', true); });
  s.auto_answer(1);
  s.desk("  Redozevu");
  EXPECT_TRUE(s.alerts().empty());
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  EXPECT_EQ(card_count(), 3);
  s.menu("A - N", "B");
  EXPECT_EQ(current_card(), 2); // browsing works
  const std::string kReadOnly =
      "[1][Kartoteket er skrivebeskyttet |og kan ikke \u00e6ndres.][ OK ]";
  struct Change {
    const char *what;
    std::function<void()> make;
  } changes[] = {
      {"add a card", [&] { s.menu("Kort", "Nyt"); }},
      {"delete a card", [&] { s.menu("Kort", "Slet"); }},
      {"edit a line", [&] { s.click_object("card-window-form", obj::kLine1 + 1); }},
      {"delete the card file", [&] { s.menu("Filer", "Slet"); }},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.what);
    std::size_t before = s.alerts().size();
    c.make();
    ASSERT_EQ(s.alerts().size(), before + 1);
    EXPECT_EQ(s.alerts().back().text_utf8, kReadOnly);
    EXPECT_FALSE(s.dialog_up());
    expect_card_file_unchanged();
  }
  s.run([] { dos::set_drive_read_only('C', false); });
  s.menu("Filer", "Afslut");
  s.desk("  Redozevu");
  add("Dan");
  EXPECT_EQ(card_count(), 4);
}

TEST_F(CardFailure, CardFileWhoseIndexCannotBeOpenedShowsNoCardsOfAnother) {
  three_cards();
  create_file("ARKIV");
  s.menu("Filer", "STANDARD");
  // Something that is not a file stands where ARKIV's index should be.
  std::filesystem::remove(kfile("ARKIV.NDX"));
  std::filesystem::create_directory(kfile("ARKIV.NDX"));
  s.auto_answer(1);
  s.menu("Filer", "ARKIV");
  EXPECT_FALSE(s.alerts().empty()); // the failed opening is reported
  EXPECT_EQ(window_title(), " GEM Redozevu: ARKIV ");
  // Not STANDARD's three cards: nothing to search, delete or edit, and the card is in
  // the stack.
  EXPECT_EQ(card_count(), 0);
  EXPECT_EQ(menu_item_state(obj::kMenuSearch) & DISABLED, DISABLED);
  EXPECT_EQ(menu_item_state(obj::kMenuDeleteCard) & DISABLED, DISABLED);
  EXPECT_EQ(window_value(WF_VSLSIZE), 1000);
  EXPECT_EQ(in_program<int>([] { return g_browser.card_out; }), 0);
  std::filesystem::remove(kfile("ARKIV.NDX"));
  s.menu("Filer", "STANDARD");
  expect_card_file_unchanged();
}

} // namespace
} // namespace cards_test
