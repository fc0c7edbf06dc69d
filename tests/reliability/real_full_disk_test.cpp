// Every writing operation on a real file system that is full (a small tmpfs, filled to its
// last block just before the operation): it shows the full-disk alert or its own, never a
// system error, loses nothing, leaves no card file listed without its index header, and
// once space is free it works, in the same program and after a restart.
#include "tests/reliability/operations.h"
#include "tests/support/small_disk.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {
namespace {

// Listed card files whose index exists without its header.
std::vector<std::string> indexes_without_header(const fs::path &drive) {
  std::vector<std::string> wrong;
  fs::path kartotek = drive / "ZODIREDE" / "KARTOTEK";
  Bytes info = read_bytes(kartotek / "INFOFILE");
  for (std::size_t i = 0; i + 12 <= info.size(); i += 12) {
    if (word_at(info, i + 9) == 0 && i != 0) continue;
    std::string name(reinterpret_cast<const char *>(&info[i]),
                     strnlen(reinterpret_cast<const char *>(&info[i]), 8));
    fs::path ndx = kartotek / (name + ".NDX");
    if (fs::exists(ndx) && fs::file_size(ndx) < 33) wrong.push_back(name + ".NDX");
  }
  return wrong;
}

class RealFullDisk : public RichDrive {
protected:
  void SetUp() override {
    if (!disk_.unavailable().empty()) GTEST_SKIP() << disk_.unavailable();
  }
  // A fresh drive folder on the small disk (removed by run_operation).
  harness::Options on_disk() {
    harness::Options o;
    o.folder = disk_.path() / ("C" + std::to_string(++folders_));
    fs::create_directories(o.folder);
    return o;
  }
  int folders_ = 0;
  testdisk::SmallDisk disk_{2 * 1024 * 1024};
};

// The operation (its steps before it, then it) on `drive`; the alerts it showed. With
// `then`, the same program goes on after it (`after_it`) and does it once more into `then`.
std::vector<std::string> run_operation(const Operation &op, const SavedDrive &drive,
                                       SavedDrive &result, const harness::Options &o,
                                       const std::function<void()> &just_before = {},
                                       bool again = false, SavedDrive *then = nullptr,
                                       const std::function<void()> &after_it = {}) {
  std::vector<std::string> alerts;
  struct Remove {
    fs::path folder;
    ~Remove() {
      std::error_code ec;
      if (!folder.empty()) fs::remove_all(folder, ec);
    }
  } remove{o.folder};
  harness::Session s(o);
  drive.load_into(s);
  s.start();
  // Done again, the steps before it may meet what the first time made ("exists").
  if (again) s.auto_answer(1);
  op.prepare(s);
  if (again) s.auto_answer(0);
  std::size_t first = s.alerts().size();
  if (just_before) just_before();
  op.act(s);
  for (int i = 0; i < 20 && s.alert_up(); ++i)
    s.answer_alert(1);
  EXPECT_FALSE(s.finished()) << "the program ended";
  for (std::size_t i = first; i < s.alerts().size(); ++i)
    alerts.push_back(s.alerts()[i].text_utf8);
  EXPECT_EQ(indexes_without_header(s.drive()), std::vector<std::string>{});
  result.save_from(s);
  if (then) {
    if (after_it) after_it();
    try {
      s.auto_answer(1);
      op.prepare(s);
      s.auto_answer(0);
      op.act(s);
      for (int i = 0; i < 20 && s.alert_up(); ++i)
        s.answer_alert(1);
    } catch (const harness::Error &) {
      // Done the first time, it may not be there to do again; only a retry of what was
      // not done is looked at.
    }
    then->save_from(s);
  }
  return alerts;
}

TEST_F(RealFullDisk, EveryOperationTellsLosesNothingAndWorksOnceThereIsRoomAgain) {
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.name);
    // What the user has just before the operation, and after it on a disk with room.
    SavedDrive prepared, clean, full;
    {
      harness::Session s;
      drive().load_into(s);
      s.start();
      op.prepare(s);
      prepared.save_from(s);
    }
    UserData before = data_after_fresh_start(prepared);
    std::size_t clean_alerts = run_operation(op, drive(), clean, {}).size();
    UserData after = data_after_fresh_start(clean);

    SavedDrive retried;
    std::vector<std::string> alerts = run_operation(
        op, drive(), full, on_disk(), [&] { disk_.fill(); }, false, &retried,
        [&] { disk_.free_space(); });
    for (const std::string &text : alerts)
      EXPECT_EQ(text.find("Fejl nr."), std::string::npos) << "a system error: " << text;
    UserData on_full = data_after_fresh_start(full);
    std::string mixed = mixed_state(on_full, before, after);
    if (!mixed.empty() && op.also_acceptable && on_full == op.also_acceptable(before, after))
      mixed.clear();
    EXPECT_EQ(mixed, "") << on_full.describe();
    const bool done = on_full == after;
    if (!done) {
      EXPECT_GT(alerts.size(), clean_alerts) << "not done, and nothing said";
    }

    if (on_full == before) {
      // With room again, the same program does it, and so does the program started afresh
      // on what the full disk left.
      op.check_effect(on_full, data_after_fresh_start(retried));
      SavedDrive again;
      for (const std::string &text : run_operation(op, full, again, on_disk(), {}, true)) {
        EXPECT_EQ(text.find("Disken er fuld"), std::string::npos) << text;
      }
      op.check_effect(on_full, data_after_fresh_start(again));
    }
    std::printf("[ figures  ] %-34s on a full disk: %s, %zu alerts (%zu with room)\n", op.name,
                done                ? "done"
                : on_full == before ? "not done"
                                    : "partly done",
                alerts.size(), clean_alerts);
  }
}

// The first agenda on a full disk whose drive has no settings file yet: the agenda is not
// made, no settings file without its bytes is left, and with room it is made.
TEST_F(RealFullDisk, TheFirstAgendaOnAFullDiskLeavesNoDamagedSettingsFile) {
  harness::Options o = on_disk();
  fs::path settings = o.folder / "ZODIREDE" / "AGENDAS" / "00000100";
  {
    harness::Session s(o);
    s.start();
    s.desk("  Duzaveze");
    ASSERT_FALSE(fs::exists(settings)) << "made by the start already";
    disk_.fill();
    s.auto_answer(1);
    s.menu("Filer", "Nyt"); // reads the settings, and makes them when there are none
    s.type("PRIVAT");
    s.key(kReturn);
    ASSERT_FALSE(s.alerts().empty());
    EXPECT_FALSE(fs::exists(settings) && fs::file_size(settings) != 80);
    disk_.free_space();
    s.menu("Filer", "Nyt");
    s.type("PRIVAT");
    s.key(kReturn);
    ASSERT_TRUE(fs::exists(settings));
    EXPECT_EQ(fs::file_size(settings), 80u);
    EXPECT_EQ(read_user_data(s).agenda_slots[1], "PRIVAT:1");
  }
  fs::remove_all(o.folder);
}

} // namespace
} // namespace reliability
