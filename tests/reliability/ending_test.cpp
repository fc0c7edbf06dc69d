// Every way of ending the program keeps what the user was doing: a card line being typed is
// written, an open day page is stored as its "Afslut" stores it, and a dialog or alert that
// asks for a change is cancelled, so that nothing is added or deleted. The program then
// ends normally. The window's close button and the signals reach the screen manager as a
// Quit event, Ctrl+Q as its key; both are tried for every case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accessory/accessory.h"
#include "calendar/objects.h"
#include "platform/dos/drives.h"
#include "tests/reliability/fixture.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {
namespace {

constexpr std::uint16_t kCtrlQ = 0x1011, kTab = 0x0F09;
constexpr int kCtrl = 4;

struct Way {
  const char *name;
  std::function<void(harness::Session &)> end;
};

const std::vector<Way> &ways() {
  static const std::vector<Way> list = {
      {"the window's close button (also SIGTERM, SIGINT, SIGHUP)",
       [](harness::Session &s) { s.quit(); }},
      {"Ctrl+Q", [](harness::Session &s) { s.key(kCtrlQ, kCtrl); }},
  };
  return list;
}

struct Case {
  const char *what;
  std::function<void(harness::Session &)> before; // the work under way when the end comes
  std::function<void(const UserData &)> check;    // what the next start finds
  std::vector<std::string> alerts;                // the alerts the end answered, and how
};

std::string titles(const UserData &d) {
  std::string out;
  for (const auto &[file, cards] : d.cards)
    for (const Card &c : cards)
      out += file + ":" + c.title + " ";
  return out;
}

WORD day_cell(harness::Session &s, int day) {
  WORD cell = 0;
  s.run([&] { cell = static_cast<WORD>(10 + g_dates.first_weekday[g_dates.shown_month] + day); });
  return cell;
}

// A drive with the card "Dorte" in STANDARD, an empty card file ADRESSER and a second
// agenda, ARBEJDE.
const SavedDrive &small_drive() {
  static SavedDrive saved;
  static bool written = false;
  if (written) return saved;
  harness::Session s;
  s.start();
  s.run([] {
    catalogue_load();
    add_card_with_lines("Dorte", {"Dalgade 4"});
    close_card_files();
    g_card_store.slots[1] = {"ADRESSER", 1};
    ASSERT_EQ(catalogue_save(), 1);
    g_storage.settings.entries[1] = {"ARBEJDE", 1, 0};
    ASSERT_EQ(write_settings(), 1);
  });
  saved.save_from(s);
  written = true;
  return saved;
}

const std::vector<Case> &cases() {
  static const std::vector<Case> list = {
      {"a card line being typed",
       [](harness::Session &s) {
         s.desk("  Redozevu");
         s.click_object("card-window-form", 29);
         s.type(" st.");
         s.run([] { ASSERT_EQ(g_browser.line_editing, 1); });
       },
       [](const UserData &d) {
         ASSERT_EQ(d.cards.at("STANDARD").size(), 1u) << d.describe();
         EXPECT_EQ(d.cards.at("STANDARD")[0].lines[0], "Dalgade 4 st.");
       },
       {}},
      {"a day page with typed text",
       [](harness::Session &s) {
         s.desk("  Duzaveze");
         s.click_object("calendar-window-form", day_cell(s, 21));
         ASSERT_TRUE(s.dialog_up());
         s.type("Tandlaege");
         s.key(kTab);
         s.type("kl. 9");
       },
       [](const UserData &d) {
         bool found = false;
         for (const auto &[at, text] : d.pages)
           if (text.find("Tandlaege") != std::string::npos &&
               text.find("kl. 9") != std::string::npos)
             found = at.find("/21") != std::string::npos;
         EXPECT_TRUE(found) << d.describe();
       },
       {}},
      {"the new card's title dialog, a title typed",
       [](harness::Session &s) {
         s.desk("  Redozevu");
         s.menu("Kort", "Nyt");
         s.type("Hansen");
         ASSERT_TRUE(s.dialog_up());
       },
       [](const UserData &d) { EXPECT_EQ(titles(d), "STANDARD:Dorte ") << d.describe(); },
       {}},
      {"the delete-card dialog, the title typed",
       [](harness::Session &s) {
         s.desk("  Redozevu");
         s.menu("Kort", "Slet");
         s.type("Dorte");
         ASSERT_TRUE(s.dialog_up());
       },
       [](const UserData &d) { EXPECT_EQ(titles(d), "STANDARD:Dorte ") << d.describe(); },
       {}},
      {"the new card file's name dialog, a name typed",
       [](harness::Session &s) {
         s.desk("  Redozevu");
         s.menu("Filer", "Nyt");
         s.type("BREVE");
         ASSERT_TRUE(s.dialog_up());
       },
       [](const UserData &d) {
         EXPECT_EQ(d.card_slots[2].substr(d.card_slots[2].size() - 2), ":0") << d.describe();
         EXPECT_EQ(titles(d), "STANDARD:Dorte ");
       },
       {}},
      {"the alert that asks whether to delete the card file",
       [](harness::Session &s) {
         s.desk("  Redozevu");
         s.menu("Filer", "ADRESSER");
         s.menu("Filer", "Slet");
         ASSERT_TRUE(s.alert_up());
       },
       [](const UserData &d) {
         EXPECT_EQ(d.card_slots[1], "ADRESSER:1") << d.describe();
         EXPECT_EQ(titles(d), "STANDARD:Dorte ");
       },
       {"[3][ A D V A R S E L !!! |Redozevu ADRESSER |vil blive slettet][ OK | Fortryd] -> 2"}},
      {"the delete-agenda alert",
       [](harness::Session &s) {
         s.desk("  Duzaveze");
         s.menu("Filer", "ARBEJDE");
         s.menu("Filer", "Slet");
         ASSERT_TRUE(s.alert_up());
       },
       [](const UserData &d) { EXPECT_EQ(d.agenda_slots[1], "ARBEJDE:1") << d.describe(); },
       {"[1][ A D V A R S E L ! ! ! | Agenda ARBEJDE | vil blive slettet ][ OK | Fortryd ] -> "
        "2"}},
  };
  return list;
}

TEST(EveryWayOfEnding, KeepsTheWorkUnderWayAndChangesNothingElse) {
  for (const Way &way : ways())
    for (const Case &c : cases()) {
      SCOPED_TRACE(std::string(c.what) + ", ended by " + way.name);
      const SavedDrive &start = small_drive();
      SavedDrive saved;
      {
        harness::Session s;
        start.load_into(s);
        s.start();
        c.before(s);
        if (HasFatalFailure()) return;
        const std::size_t answered = s.alerts().size();
        way.end(s);
        ASSERT_TRUE(s.finished()) << "the program still runs";
        EXPECT_TRUE(s.ended_by_shutdown()) << "it did not end normally";
        std::vector<std::string> alerts;
        for (std::size_t i = answered; i < s.alerts().size(); ++i)
          alerts.push_back(s.alerts()[i].text_utf8 + " -> " + std::to_string(s.alerts()[i].button));
        EXPECT_EQ(alerts, c.alerts);
        saved.save_from(s);
      }
      const UserData after = data_after_fresh_start(saved);
      EXPECT_TRUE(after.broken.empty()) << after.describe();
      c.check(after);
    }
}

// The browser page out of sight keeps the work without ending anything: the line being
// typed and an open day page are on the drive at once (a tab discarded then loses nothing),
// the line's edit and the dialog go on, and later typing is kept as well.
TEST(KeepingTheWork, WritesTheLineAndStoresTheDayPageWhileTheyGoOn) {
  for (std::size_t i : {0u, 1u}) {
    const Case &c = cases()[i];
    SCOPED_TRACE(c.what);
    const SavedDrive &start = small_drive();
    SavedDrive saved;
    {
      harness::Session s;
      start.load_into(s);
      s.start();
      c.before(s);
      if (HasFatalFailure()) return;
      s.run([] {
        accessory_keep_work();
        dos::flush_before_wait();
      });
      ASSERT_FALSE(s.finished());
      if (i == 0) {
        s.run([] { EXPECT_EQ(g_browser.line_editing, 1); });
      } else {
        EXPECT_TRUE(s.dialog_up());
      }
      EXPECT_TRUE(s.alerts().empty());
      saved.save_from(s); // as a stop right now leaves it
    }
    const UserData after = data_after_fresh_start(saved);
    EXPECT_TRUE(after.broken.empty()) << after.describe();
    c.check(after);
  }
}

} // namespace
} // namespace reliability
