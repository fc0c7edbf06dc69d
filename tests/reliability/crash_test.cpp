// The program stopped at every DOS call of each writing operation in turn, then started
// again on the same drive folder: every part of the user's data (each card file, each
// catalogue, the daily alarm, each day page) is as it was before the operation or as it is
// after it, and every invariant holds.
#include "tests/reliability/fixture.h"

namespace reliability {
namespace {

// The part of `now` that is neither as in `before` nor as in `after`; "" when none.
std::string mixed_state(const UserData &now, const UserData &before, const UserData &after) {
  if (!now.broken.empty()) return "broken: " + now.broken.front();
  if (now.card_slots != before.card_slots && now.card_slots != after.card_slots)
    return "card-file catalogue";
  if (now.agenda_slots != before.agenda_slots && now.agenda_slots != after.agenda_slots)
    return "agenda catalogue";
  if (now.daily_alarm != before.daily_alarm && now.daily_alarm != after.daily_alarm)
    return "daily alarm " + now.daily_alarm;
  // A card file or a page is "absent" when it is not in the map.
  auto check = [](const auto &a, const auto &b, const auto &c, const char *what) -> std::string {
    std::set<std::string> keys;
    for (const auto *m : {&a, &b, &c})
      for (const auto &kv : *m)
        keys.insert(kv.first);
    for (const auto &k : keys) {
      auto value = [&](const auto &m) { return m.count(k) ? &m.at(k) : nullptr; };
      auto same = [](auto *x, auto *y) { return (!x && !y) || (x && y && *x == *y); };
      if (!same(value(a), value(b)) && !same(value(a), value(c)))
        return std::string(what) + " " + k;
    }
    return "";
  };
  if (auto m = check(now.cards, before.cards, after.cards, "card file"); !m.empty()) return m;
  return check(now.pages, before.pages, after.pages, "day page");
}

struct Operation {
  const char *name;
  std::function<void(harness::Session &)> prepare; // steps before it (not stepped through)
  std::function<bool(harness::Session &)> act;     // the operation; true when it was stopped
  std::function<void(const UserData &before, const UserData &after)> check_effect;
  // A state between the two that loses nothing and that the user can finish by hand.
  std::function<UserData(const UserData &before, const UserData &after)> also_acceptable;
};

bool ui(harness::Session &s, const std::function<void(harness::Session &)> &step) {
  step(s);
  return ended_by_stop(s);
}

class CrashAtEveryCall : public RichDrive {
protected:
  struct Figures {
    int points = 0, mixed = 0;
  };

  // One run of the operation on the rich drive, stopped at DOS call `stop_at` (0: never);
  // the drive as it is afterwards goes to `result`. Gives the DOS calls it made.
  int run_once(const Operation &op, int stop_at, SavedDrive &result, bool &stopped) {
    harness::Session s;
    drive().load_into(s);
    s.start();
    op.prepare(s);
    int first = 0;
    s.run([&] {
      first = dos::calls_made();
      if (stop_at > 0) dos::crash_at_call(stop_at);
    });
    stopped = op.act(s);
    int calls = 0;
    if (!s.finished()) s.run([&] { calls = dos::calls_made() - first; });
    result.save_from(s);
    return calls;
  }

  Figures stop_everywhere(const Operation &op) {
    Figures figures;
    UserData before = data_after_fresh_start(drive());
    SavedDrive result;
    bool stopped = false;
    int calls = run_once(op, 0, result, stopped);
    EXPECT_FALSE(stopped);
    UserData after = data_after_fresh_start(result);
    EXPECT_TRUE(after.broken.empty()) << after.describe();
    op.check_effect(before, after);
    EXPECT_GT(calls, 0);
    for (int n = 1; n <= calls; ++n) {
      run_once(op, n, result, stopped);
      if (!stopped) continue; // the calls after the operation's own (an idle pass)
      ++figures.points;
      UserData now = data_after_fresh_start(result);
      std::string mixed = mixed_state(now, before, after);
      if (!mixed.empty() && op.also_acceptable && now == op.also_acceptable(before, after))
        mixed.clear();
      if (!mixed.empty()) {
        ++figures.mixed;
        ADD_FAILURE() << op.name << ": stopped at DOS call " << n << " of " << calls << ": "
                      << mixed << "\n--- now:\n"
                      << now.describe() << "\n--- before:\n"
                      << before.describe() << "\n--- after:\n"
                      << after.describe();
      }
    }
    RecordProperty(std::string("crash_points ") + op.name, figures.points);
    std::printf("[ figures  ] %-34s %3d crash points, %d with data neither before nor after\n",
                op.name, figures.points, figures.mixed);
    return figures;
  }
};

void open_cards(harness::Session &s) {
  s.desk("  Redozevu");
}
void open_calendar(harness::Session &s) {
  s.desk("  Duzaveze");
}

TEST_F(CrashAtEveryCall, CardFileCatalogue) {
  const Operation ops[] = {
      {"create a card file",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Filer", "Nyt");
         s.type("KUNDER");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.card_slots[2], "KUNDER:1");
         EXPECT_TRUE(after.cards.at("KUNDER").empty());
         EXPECT_EQ(after.cards.at("ADRESSER"), before.cards.at("ADRESSER"));
       }},
      {"delete a card file",
       [](harness::Session &s) {
         open_cards(s);
         s.menu("Filer", "ADRESSER");
         s.menu("Filer", "Slet");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.answer_alert(1); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.card_slots[1], "ADRESSER:0");
         EXPECT_EQ(after.cards.count("ADRESSER"), 0u);
         EXPECT_EQ(after.cards.at("STANDARD"), before.cards.at("STANDARD"));
       },
       // Stopped after its first file went, the card file is still listed, and empty: its
       // cards are gone as asked, and it can be deleted again.
       [](const UserData &before, const UserData &after) {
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
         EXPECT_TRUE(after.cards.at("STANDARD").empty());
         EXPECT_EQ(after.cards.at("ADRESSER"), before.cards.at("ADRESSER"));
       }},
  };
  for (const Operation &op : ops) {
    SCOPED_TRACE(op.name);
    stop_everywhere(op);
  }
}

TEST_F(CrashAtEveryCall, AgendaCatalogueAndSettings) {
  const Operation ops[] = {
      {"create an agenda",
       [](harness::Session &s) {
         open_calendar(s);
         s.menu("Filer", "Nyt");
         s.type("PRIVAT");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.key(kReturn); }); },
       [](const UserData &, const UserData &after) {
         EXPECT_EQ(after.agenda_slots[2], "PRIVAT:1");
       }},
      {"delete an agenda",
       [](harness::Session &s) {
         open_calendar(s);
         s.menu("Filer", "ARBEJDE");
         s.menu("Filer", "Slet");
       },
       [](harness::Session &s) { return ui(s, [](harness::Session &t) { t.answer_alert(1); }); },
       [](const UserData &before, const UserData &after) {
         EXPECT_EQ(after.agenda_slots[1], "ARBEJDE:0");
         EXPECT_LT(after.pages.size(), before.pages.size());
       }},
      {"switch the daily alarm off", [](harness::Session &s) { open_calendar(s); },
       [](harness::Session &s) {
         return ui(s, [](harness::Session &t) {
           t.click_object("calendar-window-form", calobj::kAlarmToggle);
         });
       },
       [](const UserData &before, const UserData &after) {
         EXPECT_NE(before.daily_alarm, after.daily_alarm);
         EXPECT_NE(after.daily_alarm.find("on 0"), std::string::npos) << after.daily_alarm;
       }},
      {"set the daily alarm's hour", [](harness::Session &) {},
       [](harness::Session &s) { return run_until_stop(s, [] { set_alarm_hour(7); }); },
       [](const UserData &, const UserData &after) {
         EXPECT_EQ(after.daily_alarm.substr(0, 5), "7:17 ") << after.daily_alarm;
       }},
  };
  for (const Operation &op : ops) {
    SCOPED_TRACE(op.name);
    stop_everywhere(op);
  }
}

TEST_F(CrashAtEveryCall, AlarmsGiven) {
  // Two slot alarms at 10:16 (agendas 1 and 2) and the daily alarm at 10:17 fall due while
  // the program waits; each is marked given in its file.
  Operation op{"give the alarms of a day", [](harness::Session &s) { s.auto_answer(1); },
               [](harness::Session &s) {
                 return ui(s, [](harness::Session &t) {
                   t.wait_ms(150'000);
                   t.wait_ms(120'000);
                 });
               },
               [](const UserData &before, const UserData &after) {
                 EXPECT_NE(before.pages, after.pages);
                 EXPECT_NE(after.daily_alarm.find("given 1"), std::string::npos)
                     << after.daily_alarm;
               }};
  stop_everywhere(op);
}

// The start itself deletes the appointment files of four months back: stopped anywhere
// in the start-up, the next start finishes the job and nothing else is touched.
TEST_F(CrashAtEveryCall, StartUpPurge) {
  UserData before = data_after_fresh_start(drive(), early_clock());
  ASSERT_EQ(before.pages.count("01990190/5"), 1u);
  int calls = 0;
  {
    harness::Session s;
    drive().load_into(s);
    int first = dos::calls_made();
    s.start();
    calls = dos::calls_made() - first;
  }
  UserData after = data_after_fresh_start(drive());
  EXPECT_EQ(after.pages.count("01990190/5"), 0u);
  EXPECT_EQ(after.pages.count("02990190/9"), 0u);
  EXPECT_EQ(after.pages.count("01991289/30"), 1u);
  int points = 0, mixed = 0;
  SavedDrive result;
  for (int n = 1; n <= calls; ++n) {
    harness::Session s;
    drive().load_into(s);
    dos::crash_at_call(n);
    s.start();
    if (!ended_by_stop(s)) continue;
    ++points;
    result.save_from(s);
    UserData now = data_after_fresh_start(result, early_clock());
    // Started again before the purge day, nothing more is deleted: every page of the old
    // month is there or gone, every other page as it was.
    std::string m = mixed_state(now, before, after);
    if (!m.empty()) {
      ++mixed;
      ADD_FAILURE() << "stopped at call " << n << ": " << m << "\n" << now.describe();
    }
  }
  EXPECT_GT(points, 10);
  std::printf("[ figures  ] %-34s %3d crash points, %d with data neither before nor after\n",
              "the start-up purge", points, mixed);
}

} // namespace
} // namespace reliability
