// Every writing operation on a full disk, with each of its writes cut short in turn, on a
// read-only drive and with every create refused: nothing that was on the disk is lost, the
// user's data are as before or as after, and whatever did not happen was told in an alert.
#include "platform/dos/dos.h"
#include "tests/reliability/operations.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {
namespace {

struct Outcome {
  UserData data;
  std::size_t alerts = 0;
};

class FaultyDisk : public RichDrive {
protected:
  // The operation on the rich drive with `arm` setting up the fault just before it.
  Outcome run_with(const Operation &op, const std::function<void()> &arm) {
    SavedDrive result;
    std::size_t alerts = 0;
    {
      harness::Session s;
      drive().load_into(s);
      s.start();
      op.prepare(s);
      std::size_t first = s.alerts().size();
      s.run(arm);
      op.act(s);
      // Alerts about the failure may still be up (an alert answered by the operation itself,
      // a dialog's button, is not among them).
      for (int i = 0; i < 20 && s.alert_up(); ++i)
        s.answer_alert(1);
      EXPECT_FALSE(s.finished()) << "the program ended";
      s.run([] { dos::clear_faults(); });
      alerts = s.alerts().size() - first;
      result.save_from(s);
    }
    return {data_after_fresh_start(result), alerts};
  }

  void expect_sound(const Operation &op, const Outcome &clean, const Outcome &faulty,
                    const UserData &before, const std::string &fault) {
    std::string mixed = mixed_state(faulty.data, before, clean.data);
    if (!mixed.empty() && op.also_acceptable &&
        faulty.data == op.also_acceptable(before, clean.data))
      mixed.clear();
    EXPECT_EQ(mixed, "") << op.name << ", " << fault << "\n" << faulty.data.describe();
    // What did not happen was told: more alerts than the operation shows when it works.
    if (faulty.data != clean.data) {
      EXPECT_GT(faulty.alerts, clean.alerts)
          << op.name << ", " << fault << ": not done, and nothing said";
    }
  }
};

TEST_F(FaultyDisk, NothingIsLostAndEveryFailureIsTold) {
  UserData before = data_after_fresh_start(drive());
  struct Fault {
    const char *name;
    std::function<void()> arm;
  } faults[] = {
      {"a full disk", [] { dos::set_free_space(0); }},
      {"a read-only drive", [] { dos::set_drive_read_only('C', true); }},
      {"every create refused", [] { dos::fail_every_call(0x3C, 1, dos::ERROR_ACCESS_DENIED); }},
      {"every write refused", [] { dos::fail_every_call(0x40, 1, dos::ERROR_ACCESS_DENIED); }},
  };
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.name);
    Outcome clean = run_with(op, [] {});
    ASSERT_EQ(mixed_state(clean.data, before, clean.data), "");
    for (const Fault &fault : faults)
      expect_sound(op, clean, run_with(op, fault.arm), before, fault.name);
  }
}

// Each write of each operation cut short in turn (a disk that fills up just then).
TEST_F(FaultyDisk, AWriteCutShortAnywhere) {
  UserData before = data_after_fresh_start(drive());
  for (const Operation &op : operations()) {
    SCOPED_TRACE(op.name);
    Outcome clean = run_with(op, [] {});
    int reached = 0, told = 0;
    for (int n = 1, unreached = 0; n < 200 && unreached < 3; ++n) {
      Outcome cut = run_with(op, [n] { dos::short_write(n, 1); });
      bool noticed = cut.data != clean.data || cut.alerts != clean.alerts;
      unreached = noticed ? 0 : unreached + 1;
      if (noticed) ++reached;
      if (cut.alerts > clean.alerts) ++told;
      expect_sound(op, clean, cut, before, "write " + std::to_string(n) + " cut short");
    }
    std::printf("[ figures  ] %-34s %3d short writes that changed the outcome, %d told\n", op.name,
                reached, told);
  }
}

} // namespace
} // namespace reliability
