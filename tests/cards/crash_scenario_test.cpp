// A stop of the program at every DOS call of an add and of a delete made through the
// card window, then a fresh start of the program on the same folder: every card is there
// with its lines, the operation has happened or not, and each data record is named once.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/cards/window_fixture.h"

using namespace shell;
using namespace cards;

namespace cards_test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Cards = std::map<std::string, Lines>;

fs::path kartotek(const harness::Session &s) {
  return s.file("ZODIREDE\\KARTOTEK");
}

void copy_folder(const fs::path &from, const fs::path &to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The cards of a card file as its files hold them; checks the data-record invariant.
Cards cards_on_disk(const fs::path &folder, const std::string &name = "STANDARD") {
  if (!fs::exists(folder / (name + ".NDX"))) return {};
  Bytes ndx = read_bytes(folder / (name + ".NDX")), dta = read_bytes(folder / (name + ".DTA")),
        fre = read_bytes(folder / (name + ".FRE"));
  if (ndx.size() < 2) return {}; // stopped between creating the index and its header
  auto word = [](const Bytes &b, std::size_t at) { return b[at] | b[at + 1] << 8; };
  int c = word(ndx, 0), f = fre.size() >= 2 ? word(fre, 0) : 0;
  EXPECT_EQ(ndx.size(), static_cast<std::size_t>(c + 1) * 33);
  Cards cards;
  std::multiset<int> named;
  for (int p = 1; p <= c; ++p) {
    std::string title(reinterpret_cast<const char *>(&ndx[p * 33]));
    int record = word(ndx, static_cast<std::size_t>(p) * 33 + 31);
    named.insert(record);
    Lines lines;
    for (int k = 0; k < 7; ++k) {
      std::size_t at = static_cast<std::size_t>(record) * 217 + k * 31;
      lines.push_back(at < dta.size() ? std::string(reinterpret_cast<const char *>(&dta[at])) : "");
    }
    cards[title] = lines;
  }
  for (int k = 1; k <= f; ++k)
    named.insert(word(fre, 2 * k));
  std::multiset<int> expected;
  for (int r = 0; r < c + f; ++r)
    expected.insert(r);
  EXPECT_EQ(named, expected) << c << " cards, " << f << " free";
  return cards;
}

class CardCrashScenario : public ::testing::Test {
protected:
  void SetUp() override {
    // Five cards with lines, one of them deleted: a free record to reuse.
    harness::Session s;
    s.start();
    s.desk("  Redozevu");
    for (const char *title : {"Anna", "Bo", "Carl", "Dorte", "Erik"}) {
      s.menu("Kort", "Nyt");
      s.type(title);
      s.key(kReturn);
      s.click_object("card-window-form", obj::kLine1);
      s.type(std::string("vej ") + title);
      s.key(kReturn);
      s.type("2100");
    }
    s.menu("A - N", "C"); // writes Erik's lines, shows Carl
    s.menu("Kort", "Slet");
    s.click_object("card-title-dialog", obj::kTitleOk);
    s.menu("Filer", "Afslut");
    saved_ = fs::temp_directory_path() / ("mirvo-crash-" + std::to_string(::getpid()));
    copy_folder(kartotek(s), saved_);
    before_ = cards_on_disk(saved_);
    ASSERT_EQ(before_.size(), 4u);
  }
  void TearDown() override { fs::remove_all(saved_); }

  // Runs `operation` (which ends with the step that confirms it, `confirm`) on a copy of
  // the saved card file; crash_at 0 runs it cleanly and gives its DOS calls.
  int run_once(const std::function<void(harness::Session &)> &prepare,
               const std::function<void(harness::Session &)> &confirm, int crash_at,
               fs::path &result) {
    harness::Session s;
    copy_folder(saved_, kartotek(s));
    s.start();
    s.desk("  Redozevu");
    prepare(s);
    int first = 0;
    s.run([&] {
      first = dos::calls_made();
      if (crash_at > 0) dos::crash_at_call(crash_at);
    });
    confirm(s);
    int calls = 0;
    if (crash_at == 0) {
      s.run([&] { calls = dos::calls_made() - first; });
    } else {
      EXPECT_TRUE(s.finished());
      bool crashed = false;
      try {
        std::rethrow_exception(s.last_exception());
      } catch (const dos::Crash &) {
        crashed = true;
      } catch (...) {
      }
      EXPECT_TRUE(crashed);
    }
    result = saved_.string() + "-run";
    copy_folder(kartotek(s), result);
    return calls;
  }

  // A fresh start on the folder: the card window opens on what is there.
  Cards after_fresh_start(const fs::path &folder) {
    harness::Session s;
    copy_folder(folder, kartotek(s));
    s.start();
    s.desk("  Redozevu");
    EXPECT_EQ(s.windows().size(), 1u);
    EXPECT_TRUE(s.alerts().empty());
    s.menu("Filer", "Afslut");
    return cards_on_disk(kartotek(s));
  }

  void crash_at_every_call(const std::function<void(harness::Session &)> &prepare,
                           const std::function<void(harness::Session &)> &confirm,
                           const Cards &after) {
    fs::path result;
    int calls = run_once(prepare, confirm, 0, result);
    ASSERT_GT(calls, 20);
    RecordProperty("crash_points", calls);
    EXPECT_EQ(after_fresh_start(result), after);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE("stopped at DOS call " + std::to_string(n) + " of " + std::to_string(calls));
      run_once(prepare, confirm, n, result);
      Cards now = after_fresh_start(result);
      EXPECT_TRUE(now == before_ || now == after);
    }
    fs::remove_all(result);
  }

  fs::path saved_;
  Cards before_;
};

TEST_F(CardCrashScenario, AddThroughTheWindow) {
  Cards after = before_;
  after["Bent"] = Lines(7, "");
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("Kort", "Nyt");
        s.type("Bent");
      },
      [](harness::Session &s) { s.key(kReturn); }, after);
}

TEST_F(CardCrashScenario, DeleteThroughTheWindow) {
  Cards after = before_;
  after.erase("Dorte");
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("A - N", "D");
        s.menu("Kort", "Slet");
      },
      [](harness::Session &s) { s.click_object("card-title-dialog", obj::kTitleOk); }, after);
}

TEST_F(CardCrashScenario, LineWrittenBackWhenMovingOn) {
  Cards after = before_;
  after["Bo"][1] = "4000";
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("A - N", "B");
        s.click_object("card-window-form", obj::kLine1 + 1);
        s.key(0x0E08); // Backspace four times
        s.key(0x0E08);
        s.key(0x0E08);
        s.key(0x0E08);
        s.type("4000");
      },
      [](harness::Session &s) { s.click_object("card-window-form", obj::kRowPlus1); }, after);
}

// The same for the card-file catalogue: a second card file ADR with one card beside
// STANDARD; every stop leaves both catalogue and card files as before or as after.
class CatalogueCrashScenario : public CardCrashScenario {
protected:
  void SetUp() override {
    CardCrashScenario::SetUp();
    harness::Session s;
    copy_folder(saved_, kartotek(s));
    s.start();
    s.desk("  Redozevu");
    s.menu("Filer", "Nyt");
    s.type("ADR");
    s.click_object("new-file-name-dialog", obj::kNameOk);
    s.menu("Kort", "Nyt");
    s.type("Kunde");
    s.key(kReturn);
    s.click_object("card-window-form", obj::kLine1);
    s.type("Havnegade 9");
    s.menu("Filer", "Afslut");
    copy_folder(kartotek(s), saved_);
    info_before_ = read_bytes(saved_ / "INFOFILE");
    adr_before_ = cards_on_disk(saved_, "ADR");
    ASSERT_EQ(adr_before_.size(), 1u);
    ASSERT_EQ(adr_before_.begin()->second[0], "Havnegade 9");
  }

  // Runs the operation cleanly, then stopped at each of its DOS calls; `check` gets the
  // folder after a fresh start.
  void crash_at_every_call(const std::function<void(harness::Session &)> &prepare,
                           const std::function<void(harness::Session &)> &confirm,
                           const std::function<void(const fs::path &, bool clean)> &check) {
    fs::path result;
    int calls = run_once(prepare, confirm, 0, result);
    ASSERT_GT(calls, 5);
    RecordProperty("crash_points", calls);
    after_fresh_start(result);
    check(result, true);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE("stopped at DOS call " + std::to_string(n) + " of " + std::to_string(calls));
      run_once(prepare, confirm, n, result);
      EXPECT_EQ(after_fresh_start(result), before_); // STANDARD untouched
      check(result, false);
    }
    fs::remove_all(result);
  }

  Bytes info_before_;
  Cards adr_before_;
};

TEST_F(CatalogueCrashScenario, CreateACardFile) {
  Bytes info_after = info_before_;
  const char ny[9] = "NY";
  std::copy(ny, ny + 9, info_after.begin() + 24);
  info_after[24 + 9] = 1;
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("Filer", "Nyt");
        s.type("NY");
      },
      [](harness::Session &s) { s.click_object("new-file-name-dialog", obj::kNameOk); },
      [&](const fs::path &folder, bool clean) {
        Bytes info = read_bytes(folder / "INFOFILE");
        if (clean) {
          EXPECT_EQ(info, info_after);
        }
        EXPECT_TRUE(info == info_before_ || info == info_after);
        EXPECT_EQ(cards_on_disk(folder, "ADR"), adr_before_);
        EXPECT_TRUE(cards_on_disk(folder, "NY").empty());
      });
}

TEST_F(CatalogueCrashScenario, DeleteACardFile) {
  Bytes info_after = info_before_;
  info_after[12 + 9] = 0; // ADR in slot 1, no longer in use
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("Filer", "ADR");
        s.menu("Filer", "Slet");
      },
      [](harness::Session &s) { s.answer_alert(1); },
      [&](const fs::path &folder, bool clean) {
        Bytes info = read_bytes(folder / "INFOFILE");
        if (clean) {
          EXPECT_EQ(info, info_after);
        }
        EXPECT_TRUE(info == info_before_ || info == info_after);
        // The card file's cards are all there or all gone, never titles without lines.
        Cards adr = cards_on_disk(folder, "ADR");
        EXPECT_TRUE(adr == adr_before_ || adr.empty());
        if (info == info_after) {
          EXPECT_TRUE(adr.empty());
        }
      });
}

TEST_F(CatalogueCrashScenario, DeleteACardFileBesideALeftoverTemporaryIndex) {
  // A stop inside an earlier rebuild, after N.TMP was closed and before N.NDX went, leaves
  // a complete N.TMP beside the index that the card file goes on using.
  fs::copy_file(saved_ / "ADR.NDX", saved_ / "ADR.TMP");
  crash_at_every_call(
      [](harness::Session &s) {
        s.menu("Filer", "ADR");
        s.menu("Filer", "Slet");
      },
      [](harness::Session &s) { s.answer_alert(1); },
      [&](const fs::path &folder, bool) {
        if (read_bytes(folder / "INFOFILE") != info_before_) return;
        // ADR is still in the catalogue: opening it shows all its cards or none.
        harness::Session s;
        copy_folder(folder, kartotek(s));
        s.start();
        s.desk("  Redozevu");
        s.menu("Filer", "ADR");
        s.menu("Filer", "Afslut");
        Cards adr = cards_on_disk(kartotek(s), "ADR");
        EXPECT_TRUE(adr == adr_before_ || adr.empty());
      });
}

} // namespace
} // namespace cards_test
