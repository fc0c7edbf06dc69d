// The writing operations of the program, each as a user (or the clock) sets it off on the
// rich drive, with what it must have done; and the rule that a state of the user's data
// is "as before or as after".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/fixture.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {

// The part of `now` that is neither as in `before` nor as in `after`; "" when none.
inline std::string mixed_state(const UserData &now, const UserData &before, const UserData &after) {
  // Damaged data fails outright, even if the same damage were in `before` or `after`; just the
  // first entry is reported.
  if (!now.broken.empty()) return "broken: " + now.broken.front();
  // Each part is judged on its own, so a new catalogue beside old cards passes here. What fails is
  // a part that matches neither state as a whole.
  if (now.card_slots != before.card_slots && now.card_slots != after.card_slots)
    return "card-file catalogue";
  if (now.agenda_slots != before.agenda_slots && now.agenda_slots != after.agenda_slots)
    return "agenda catalogue";
  if (now.daily_alarm != before.daily_alarm && now.daily_alarm != after.daily_alarm)
    return "daily alarm " + now.daily_alarm;
  // A card file or a page is "absent" when it is not in the map.
  auto check = [](const auto &a, const auto &b, const auto &c, const char *what) -> std::string {
    // Keys come from all three maps, so a file missing from `now` is checked as well as one found
    // nowhere else.
    std::set<std::string> keys;
    for (const auto *m : {&a, &b, &c})
      for (const auto &kv : *m)
        keys.insert(kv.first);
    for (const auto &k : keys) {
      // A null pointer stands for an absent key, which keeps `at` from throwing.
      auto value = [&](const auto &m) { return m.count(k) ? &m.at(k) : nullptr; };
      // Absent and empty are different values. If KUNDER is absent before, holds one card after
      // and is empty now, it matches neither and is reported.
      auto same = [](auto *x, auto *y) { return (!x && !y) || (x && y && *x == *y); };
      if (!same(value(a), value(b)) && !same(value(a), value(c)))
        return std::string(what) + " " + k;
    }
    return "";
  };
  // Card files go first, so a bad day page shows up only once every card file passes.
  if (auto m = check(now.cards, before.cards, after.cards, "card file"); !m.empty()) return m;
  return check(now.pages, before.pages, after.pages, "day page");
}

// The tests run `prepare`, arm the fault, then run `act`. Whatever `prepare` writes therefore
// succeeds, and only the writes set off by `act` meet the fault.
struct Operation {
  const char *name;
  std::function<void(harness::Session &)> prepare; // steps before it (not stepped through)
  std::function<bool(harness::Session &)> act;     // the operation; true when it was stopped
  // Must be set for each operation, since callers invoke it without a test; `also_acceptable` may
  // be empty and is tested first.
  std::function<void(const UserData &before, const UserData &after)> check_effect;
  // A state between the two that loses nothing and that the user can finish by hand.
  std::function<UserData(const UserData &before, const UserData &after)> also_acceptable;
};

// For operations set off by user input; those that call program code directly use `run_until_stop`
// instead. The stop is asked about after the step, once it has had its chance to happen.
inline bool ui(harness::Session &s, const std::function<void(harness::Session &)> &step) {
  step(s);
  return ended_by_stop(s);
}

inline void open_cards(harness::Session &s) {
  s.desk("  Redozevu");
}
inline void open_calendar(harness::Session &s) {
  s.desk("  Duzaveze");
}

// Every writing operation, by name.
inline const std::vector<Operation> &operations() {
  // Built once and kept for the whole run, so references handed out by `operation` stay valid.
  // Each name must be unique, because the lookup takes the first match.
  static const std::vector<Operation> ops = {
      {"add a card",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Kort", "Nyt");
         // The title is typed but not confirmed: the Return that stores the card belongs to `act`.
         s.type("Bent");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.cards.at("STANDARD").size(), before.cards.at("STANDARD").size() + 1);
       },
       {}},
      {"the first card of a new card file",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Filer", "Nyt");
         s.type("KUNDER");
         // This Return completes the card file while the disk still works, leaving only the card
         // itself to fail.
         s.key(kReturn);
         s.menu("Kort", "Nyt");
         s.type("Mette");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &, const UserData &after) {
         // ASSERT leaves the check here if the list is empty, before the next line indexes into
         // it.
         ASSERT_EQ(after.cards.at("KUNDER").size(), 1u);
         EXPECT_EQ(after.cards.at("KUNDER")[0].title, "Mette");
       },
       // The card file itself was made before the add.
       [](const UserData &, const UserData &after) {
         // Starting from `after` keeps the catalogue entry for KUNDER; only its card is taken
         // away.
         UserData made = after;
         made.cards["KUNDER"] = {};
         return made;
       }},
      {"delete a card",
       [](harness::Session &s) {
         open_cards(s);
         // Bo is the only title under B on the rich drive, so it is the card that gets deleted.
         s.menu("A - N", "B");
         s.menu("Kort", "Slet");
       },
       [](harness::Session &s) {
         return ui(s, [](harness::Session &t) { t.click_object("card-title-dialog", 2); });
       },
       [](const UserData &before, const UserData &after) {
         // The one is added to the smaller side: four cards before, three after, and 3 + 1 equals
         // 4.
         EXPECT_EQ(after.cards.at("STANDARD").size() + 1, before.cards.at("STANDARD").size());
       },
       {}},
      {"edit a line and move on",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("A - N", "B");
         // Card lines are objects 29 to 35. Index 2 is blank on Bo's card, so the typed text
         // becomes the whole line.
         s.click_object("card-window-form", 29 + 2);
         s.type("tlf 55");
       },
       [](harness::Session &s) {
         return ui(s, [](harness::Session &t) { t.click_object("card-window-form", 21); });
       },
       [](const UserData &, const UserData &after) {
         // Titles are in sorted order, anna before Bo, which puts Bo at index 1.
         EXPECT_EQ(after.cards.at("STANDARD").at(1).lines.at(2), "tlf 55");
       },
       {}},
      {"create a card file",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Filer", "Nyt");
         s.type("KUNDER");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &before, const UserData &after) {
         // STANDARD and ADRESSER hold slots 0 and 1, so the new file takes slot 2. The number
         // after the colon is 1 for a file in use and 0 for a deleted one.
         EXPECT_EQ(after.card_slots[2], "KUNDER:1");
         EXPECT_TRUE(after.cards.at("KUNDER").empty());
         EXPECT_EQ(after.cards.at("ADRESSER"), before.cards.at("ADRESSER"));
       },
       {}},
      {"delete a card file",
       [](harness::Session &s) {
         open_cards(s);
         // Choosing ADRESSER makes it the current file, the one that Slet then acts on.
         s.menu("Filer", "ADRESSER");
         s.menu("Filer", "Slet");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.answer_alert(1); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.card_slots[1], "ADRESSER:0");
         // A deleted file has to be absent from the map; an empty entry would not do.
         EXPECT_EQ(after.cards.count("ADRESSER"), 0u);
         EXPECT_EQ(after.cards.at("STANDARD"), before.cards.at("STANDARD"));
       },
       // Stopped after its first file went, the card file is still listed, and empty: its
       // cards are gone as asked, and it can be deleted again.
       [](const UserData &before, const UserData &after) {
         // Needed because `mixed_state` rejects this state: ADRESSER has two cards before and is
         // absent after, so an empty one matches neither.
         UserData listed_empty = after;
         listed_empty.card_slots = before.card_slots;
         listed_empty.cards["ADRESSER"] = {};
         return listed_empty;
       }},
      {"delete the card file STANDARD",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Filer", "Slet");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.answer_alert(1); }); },
       [](const UserData &before, const UserData &after) {
         // Unlike ADRESSER, STANDARD stays in the map after its deletion, with no cards.
         EXPECT_TRUE(after.cards.at("STANDARD").empty());
         EXPECT_EQ(after.cards.at("ADRESSER"), before.cards.at("ADRESSER"));
       },
       {}},
      {"store a day page over a day",
       [](harness::Session &) {},
       [](harness::Session &s) {
         // Months count from 0, so this is 3 May in agenda 1, where the rich drive already has an
         // appointment and a note. `store_page` clears the page form first, so the old note is not
         // carried over.
         return run_until_stop(s, [] { store_page(1990, 4, 3, 1, "Tandlaege kl 9", "0845"); });
       },
       [](const UserData &before, const UserData &after) {
         EXPECT_NE(before.pages.at("01990590/3"), after.pages.at("01990590/3"));
       },
       {}},
      {"store a day page of a new month",
       [](harness::Session &) {},
       [](harness::Session &s) {
         // Month 7 is August, for which the rich drive has no page in either agenda.
         return run_until_stop(s, [] { store_page(1990, 7, 8, 2, "ferie", "", "Skagen"); });
       },
       [](const UserData &, const UserData &after) {
         EXPECT_EQ(after.pages.count("02990890/8"), 1u);
       },
       {}},
      {"create an agenda",
       [](harness::Session &s) {
         open_calendar(s);
         s.menu("Filer", "Nyt");
         s.type("PRIVAT");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &, const UserData &after) {
         EXPECT_EQ(after.agenda_slots[2], "PRIVAT:1");
       },
       {}},
      {"delete an agenda",
       [](harness::Session &s) {
         open_calendar(s);
         s.menu("Filer", "ARBEJDE");
         s.menu("Filer", "Slet");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.answer_alert(1); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.agenda_slots[1], "ARBEJDE:0");
         // Checks only that pages went, not which ones.
         EXPECT_LT(after.pages.size(), before.pages.size());
       },
       {}},
      {"switch the daily alarm off",
       [](harness::Session &s) { open_calendar(s); },
       [](harness::Session &s) {
         return ui(s, [](harness::Session &t) {
           // The click toggles, and it means off here because the rich drive was saved with the
           // alarm enabled.
           t.click_object("calendar-window-form", calobj::kAlarmToggle);
         });
       },
       [](const UserData &before, const UserData &after) {
         EXPECT_NE(before.daily_alarm, after.daily_alarm);
         EXPECT_NE(after.daily_alarm.find("on 0"), std::string::npos) << after.daily_alarm;
       },
       {}},
      {"set the daily alarm's hour",
       [](harness::Session &) {},
       [](harness::Session &s) { return run_until_stop(s, [] { set_alarm_hour(7); }); },
       [](const UserData &, const UserData &after) {
         // The stored time is hour * 256 + minute, 10:17 at first. Setting the hour to 7 must
         // leave the minute alone, giving 7:17; the space in the comparison ends the minute.
         EXPECT_EQ(after.daily_alarm.substr(0, 5), "7:17 ") << after.daily_alarm;
       },
       {}},
      // Two slot alarms at 10:16 (agendas 1 and 2) and the daily alarm at 10:17 fall due
      // while the program waits; each is marked given in its file.
      {"give the alarms of a day",
       [](harness::Session &s) { s.auto_answer(1); },
       [](harness::Session &s) {
         return ui(s, [](harness::Session &t) {
           // Counted from 10:15, 150 seconds lead to 10:17:30, past both alarm times; the second
           // wait ends at 10:19:30.
           t.wait_ms(150'000);
           t.wait_ms(120'000);
         });
       },
       [](const UserData &before, const UserData &after) {
         EXPECT_NE(before.pages, after.pages);
         EXPECT_NE(after.daily_alarm.find("given 1"), std::string::npos) << after.daily_alarm;
       },
       {}},
  };
  return ops;
}

inline const Operation &operation(const std::string &name) {
  for (const Operation &op : operations())
    if (name == op.name) return op;
  // A misspelled name throws, as there is no operation to return a reference to.
  throw std::runtime_error("no operation " + name);
}

} // namespace reliability
