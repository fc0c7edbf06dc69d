// The program stopped at every DOS call of each writing operation in turn, then started
// again on the same drive folder: every part of the user's data (each card file, each
// catalogue, the daily alarm, each day page) is as it was before the operation or as it is
// after it, and every invariant holds.
#include "tests/reliability/operations.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {
namespace {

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

// Adding, deleting and editing cards and creating and deleting other card files are
// stepped through by the card index's own tests. Deleting STANDARD, whose free list holds a
// record, is stepped through here: stopped between its files, the free list must not
// outlive the index.
TEST_F(CrashAtEveryCall, DeletingTheFirstCardFile) {
  stop_everywhere(operation("delete the card file STANDARD"));
}

TEST_F(CrashAtEveryCall, AgendaCatalogueAndSettings) {
  for (const char *name : {"create an agenda", "delete an agenda", "switch the daily alarm off",
                           "set the daily alarm's hour"}) {
    SCOPED_TRACE(name);
    stop_everywhere(operation(name));
  }
}

TEST_F(CrashAtEveryCall, AlarmsGiven) {
  stop_everywhere(operation("give the alarms of a day"));
}

// The calendar's own tests step through stores into an existing file; here a store that
// starts a new month's file.
TEST_F(CrashAtEveryCall, DayPageOfANewMonth) {
  stop_everywhere(operation("store a day page of a new month"));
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
