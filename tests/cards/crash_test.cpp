// A stop of the program at every DOS call of an add and of a delete, followed by a fresh
// start on the same folder: every card is still there with its lines, the operation has
// happened or not, and the data records are each named exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "cards/editing.h"
#include "cards/storage.h"
#include "tests/cards/card_fixture.h"

using namespace cards;

namespace cards_test {
namespace {

using Lines = std::vector<std::string>;
using Cards = std::map<std::string, Lines>; // title -> its seven lines

class CardCrash : public StorageTest {
protected:
  // A fresh start of the program on the folder as it is.
  void restart() {
    dos::reset();
    dos::map_drive('C', root_);
    dos::set_current_drive('C');
    cards_reset();
    g_card_store.directory[0] = 'C';
  }

  void add(const std::string &title, const Lines &lines) {
    ASSERT_EQ(insert_card(title.c_str()), 1);
    for (int n = 1; n <= 7; ++n)
      form_.set_line(n, lines[n - 1].c_str());
    ASSERT_EQ(open_card_files(), 1); // the commit closed the index
    ASSERT_EQ(read_index_entry(g_browser.current_card), 1);
    ASSERT_EQ(write_card_record(entry_record()), 1);
  }

  // Four cards, and a fifth deleted so that its record is free.
  Cards make_card_file(bool with_free_record) {
    free_list_in_use_ = with_free_record;
    Cards cards = {{"Anna", {"Vej 1", "", "", "", "", "", "a7"}},
                   {"Bo", {"Vej 2", "b2", "", "", "", "", ""}},
                   {"Carl", {"", "", "c3", "", "", "", ""}},
                   {"Dorte", {"d1", "d2", "d3", "d4", "d5", "d6", "d7"}}};
    EXPECT_EQ(open_card_files(), 1);
    add("Dorte", cards["Dorte"]);
    add("Zorro", {"z", "", "", "", "", "", ""});
    add("Bo", cards["Bo"]);
    add("Carl", cards["Carl"]);
    add("Anna", cards["Anna"]);
    if (with_free_record) {
      EXPECT_EQ(remove_card(5), 1); // Zorro
    } else {
      cards["Zorro"] = {"z", "", "", "", "", "", ""};
    }
    close_card_files();
    return cards;
  }

  void snapshot() {
    std::filesystem::remove_all(saved_);
    std::filesystem::copy(root_, saved_, std::filesystem::copy_options::recursive);
  }
  void back_to_snapshot() {
    std::filesystem::remove_all(root_);
    std::filesystem::copy(saved_, root_, std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    std::filesystem::remove_all(saved_);
    StorageTest::TearDown();
  }

  // Every card of the open card file with its lines; checks the data-record invariant.
  Cards read_card_file() {
    Cards cards;
    EXPECT_EQ(open_card_files(), 1);
    std::multiset<int> named;
    std::string previous;
    for (WORD p = 1; p <= g_card_store.card_count; ++p) {
      EXPECT_EQ(read_index_entry(p), 1);
      std::string title = entry_title();
      WORD record = entry_record();
      named.insert(record);
      read_card_record(record);
      Lines lines;
      for (int n = 1; n <= 7; ++n)
        lines.push_back(form_.line(n));
      cards[title] = lines;
    }
    int c = g_card_store.card_count;
    close_card_files();
    Bytes fre = read_bytes(file("STANDARD.FRE"));
    int f = fre.size() >= 2 ? fre[0] | fre[1] << 8 : 0;
    for (int k = 1; k <= f; ++k)
      named.insert(fre[2 * k] | fre[2 * k + 1] << 8);
    std::multiset<int> expected;
    for (int r = 0; r < c + f; ++r)
      expected.insert(r);
    EXPECT_EQ(named, expected) << "data records of " << c << " cards and " << f << " free";
    return cards;
  }

  // Runs `operation` on the saved card file once cleanly, counting its DOS calls, then
  // stops it at each call in turn and checks the fresh start that follows.
  template <typename Operation>
  void crash_at_every_call(const Cards &before, const Cards &after, Operation operation) {
    back_to_snapshot();
    restart();
    ASSERT_EQ(open_card_files(), 1); // the window was open before the operation
    close_card_files();
    int first = dos::calls_made();
    ASSERT_EQ(operation(), 1);
    close_card_files();
    int calls = dos::calls_made() - first;
    ASSERT_GT(calls, 10);
    RecordProperty(free_list_in_use_ ? "crash_points_free_list" : "crash_points", calls);
    restart();
    ASSERT_EQ(read_card_file(), after);

    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE("stopped at DOS call " + std::to_string(n) + " of " + std::to_string(calls));
      back_to_snapshot();
      restart();
      ASSERT_EQ(open_card_files(), 1);
      close_card_files();
      dos::crash_at_call(n);
      EXPECT_THROW(
          {
            operation();
            close_card_files();
          },
          dos::Crash);
      restart();
      Cards now = read_card_file();
      EXPECT_TRUE(now == before || now == after) << "cards: " << now.size();
    }
  }

  std::filesystem::path saved_ = root_.string() + "-saved";
  bool free_list_in_use_ = false;
};

TEST_F(CardCrash, AddLosesNoCardAtAnyPoint) {
  for (bool with_free_record : {false, true}) {
    SCOPED_TRACE(with_free_record ? "record from the free list" : "new record");
    std::filesystem::remove_all(root_ / "ZODIREDE" / "KARTOTEK");
    std::filesystem::create_directories(root_ / "ZODIREDE" / "KARTOTEK");
    saved_ = root_.string() + "-saved";
    restart();
    Cards before = make_card_file(with_free_record);
    snapshot();
    Cards after = before;
    after["Bent"] = Lines(7, "");
    crash_at_every_call(before, after, [] { return insert_card("Bent"); });
  }
}

TEST_F(CardCrash, DeleteLosesNoCardAtAnyPoint) {
  for (bool with_free_record : {false, true}) {
    SCOPED_TRACE(with_free_record ? "free list in use" : "empty free list");
    std::filesystem::remove_all(root_ / "ZODIREDE" / "KARTOTEK");
    std::filesystem::create_directories(root_ / "ZODIREDE" / "KARTOTEK");
    saved_ = root_.string() + "-saved";
    restart();
    Cards before = make_card_file(with_free_record);
    snapshot();
    Cards after = before;
    after.erase("Bo");
    crash_at_every_call(before, after, [] { return remove_card(2); });
  }
}

} // namespace
} // namespace cards_test
