// A card file whose folder also holds older copies of its files under another letter case
// (a backup restored from a medium that ignores case): adds and deletes keep every card the
// user sees, and a step of the index's replacement that fails is told and loses nothing.
#include <gtest/gtest.h>

#include "tests/cards/window_fixture.h"

namespace cards_test {
namespace {

namespace fs = std::filesystem;

const std::string kAccessDenied =
    "[3][Der findes allerede noget med det|navn, eller det er skrivebeskyttet.][ Fortryd ]";

class CaseTwins : public CardWindow {
protected:
  // Five cards, with the index as it was after the first one kept as `first_index_`.
  void five_cards() {
    open_window();
    add("Anna");
    first_index_ = bytes("STANDARD.NDX");
    for (const char *t : {"Bo", "Carl", "Dan", "Eve"})
      add(t);
    ASSERT_EQ(card_count(), 5);
  }
  // The card count a fresh start of the program on the folder opens with.
  int count_after_fresh_start() {
    harness::Options options;
    options.folder = s.drive();
    harness::Session again(options);
    again.start();
    again.desk("  Redozevu");
    int count = -1;
    again.run([&] { count = g_card_store.card_count; });
    EXPECT_TRUE(again.alerts().empty());
    again.menu("Filer", "Afslut");
    return count;
  }
  // A host file of the card files' folder by its exact host name.
  fs::path host_file(const std::string &name) const {
    return s.drive() / "ZODIREDE" / "KARTOTEK" / name;
  }
  Bytes first_index_;
};

TEST_F(CaseTwins, AnAddBesideAnOlderLowerCaseIndexKeepsEveryCard) {
  five_cards();
  write_bytes(host_file("standard.ndx"), first_index_);
  write_bytes(host_file("Standard.Tmp"), first_index_);
  add("Finn");
  EXPECT_TRUE(s.alerts().empty());
  EXPECT_EQ(card_count(), 6);
  add("Gry");
  EXPECT_EQ(card_count(), 7);
  delete_current();
  EXPECT_EQ(card_count(), 6);
  EXPECT_TRUE(s.alerts().empty());
  s.menu("Filer", "Afslut");
  EXPECT_FALSE(fs::exists(host_file("standard.ndx"))) << "an older copy of the index is left";
  EXPECT_FALSE(fs::exists(host_file("Standard.Tmp")));
  EXPECT_EQ(count_after_fresh_start(), 6);
}

TEST_F(CaseTwins, AnIndexThatCannotBeReplacedStaysAndIsTold) {
  five_cards();
  s.auto_answer(1);
  // The add's deletes: N.TMP before it is made, then the old N.NDX.
  s.menu("Kort", "Nyt");
  s.type("Finn");
  s.run([] { dos::fail_call(0x41, 2, dos::ERROR_ACCESS_DENIED); });
  s.key(kReturn);
  EXPECT_EQ(alert_texts(), std::vector<std::string>{kAccessDenied});
  EXPECT_EQ(card_count(), 5);
  EXPECT_FALSE(fs::exists(kfile("STANDARD.TMP")));
  add("Finn");
  EXPECT_EQ(card_count(), 6);
  s.menu("Filer", "Afslut");
  EXPECT_EQ(count_after_fresh_start(), 6);
}

TEST_F(CaseTwins, ANewIndexThatCannotBeRenamedIsPutInPlaceAtTheNextOpening) {
  five_cards();
  s.auto_answer(1);
  s.menu("Kort", "Nyt");
  s.type("Finn");
  s.run([] { dos::fail_call(0x56, 1, dos::ERROR_ACCESS_DENIED); });
  s.key(kReturn);
  EXPECT_EQ(alert_texts(), std::vector<std::string>{kAccessDenied});
  // The new index is whole in N.TMP: the card is added, and the next use renames it.
  EXPECT_EQ(card_count(), 6);
  add("Gry");
  EXPECT_EQ(card_count(), 7);
  EXPECT_FALSE(fs::exists(kfile("STANDARD.TMP")));
  s.menu("Filer", "Afslut");
  EXPECT_EQ(count_after_fresh_start(), 7);
}

TEST_F(CaseTwins, ATemporaryIndexThatCannotBeRenamedIsNeverReplacedByAnEmptyOne) {
  five_cards();
  s.menu("Filer", "Afslut");
  // As a stop between the delete and the rename leaves it, with the rename refused.
  fs::rename(kfile("STANDARD.NDX"), kfile("STANDARD.TMP"));
  const Bytes index = bytes("STANDARD.TMP");
  harness::Options options;
  options.folder = s.drive();
  harness::Session again(options);
  again.start();
  again.auto_answer(1);
  again.run([] { dos::fail_every_call(0x56, 1, dos::ERROR_ACCESS_DENIED); });
  again.desk("  Redozevu");
  EXPECT_FALSE(again.alerts().empty());
  EXPECT_FALSE(fs::exists(kfile("STANDARD.NDX")));
  EXPECT_EQ(bytes("STANDARD.TMP"), index);
  again.run([] { dos::clear_faults(); });
  again.menu("Filer", "Afslut");
  EXPECT_EQ(count_after_fresh_start(), 5);
}

} // namespace
} // namespace cards_test
