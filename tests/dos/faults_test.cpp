// Fault injection: failing calls, short writes (a full disk), crashes at a chosen call, and
// read-only drives.
#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using Faults = DosTest;

TEST_F(Faults, NthCallOfAFunctionFailsOnce) {
  write_host(drive_ / "A", "a");
  dos::fail_call(0x3D, 2, dos::ERROR_ACCESS_DENIED);
  std::uint16_t first = open_ro("A");
  EXPECT_EQ(dos::dos_open("A", 0), fails(dos::ERROR_ACCESS_DENIED));
  // Other functions do not count, and the fault fires only once.
  create("B");
  std::uint16_t third = open_ro("A");
  EXPECT_EQ(third, first + 2); // the failed open took no handle
  // A failing call does nothing: a create that fails leaves the old file.
  dos::fail_call(0x3C, 1, dos::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(dos::dos_create("A", 0), fails(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(read_host(drive_ / "A"), "a");
}

TEST_F(Faults, EveryCallFromTheNthAndClearFaults) {
  dos::fail_every_call(0x3C, 2, dos::ERROR_ACCESS_DENIED);
  put("ONE", "1");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dos::dos_create("TWO", 0), fails(dos::ERROR_ACCESS_DENIED));
  }
  EXPECT_FALSE(fs::exists(drive_ / "TWO"));
  dos::clear_faults();
  put("TWO", "2");
  EXPECT_EQ(read_host(drive_ / "TWO"), "2");
}

TEST_F(Faults, ShortWriteIsAFullDiskWithoutAnError) {
  std::uint16_t h = create("FULL");
  dos::short_write(2, 3);
  EXPECT_EQ(dos::dos_write(h, 5, "first"), ok(5));
  EXPECT_EQ(dos::dos_write(h, 6, "second"), ok(3)); // DOS reports a full disk only by the count
  EXPECT_EQ(dos::dos_write(h, 5, "third"), ok(5));
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "FULL"), "firstsecthird");
}

TEST_F(Faults, AFullDiskCutsGrowingWritesButNotOverwrites) {
  put("OLD", "0123456789");
  dos::set_free_space(10);
  std::uint16_t a = create("A");
  EXPECT_EQ(dos::dos_write(a, 6, "aaaaaa"), ok(6));
  std::uint16_t b = create("B"); // the two files share the disk
  EXPECT_EQ(dos::dos_write(b, 6, "bbbbbb"), ok(4));
  EXPECT_EQ(dos::dos_write(b, 3, "ccc"), ok(0));
  // Writing over bytes a file already has needs no space; growing it does.
  EXPECT_EQ(dos::dos_seek(a, 1), at(1));
  EXPECT_EQ(dos::dos_write(a, 5, "AAAAA"), ok(5));
  EXPECT_EQ(dos::dos_write(a, 2, "xy"), ok(0));
  std::uint16_t old = open_rw("OLD");
  EXPECT_EQ(dos::dos_write(old, 4, "wxyz"), ok(4));
  // A seek past the end needs the gap as well.
  EXPECT_EQ(dos::dos_seek(old, 12), at(12));
  EXPECT_EQ(dos::dos_write(old, 1, "!"), ok(0));
  for (auto h : {a, b, old})
    dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "A"), "aAAAAA");
  EXPECT_EQ(read_host(drive_ / "B"), "bbbb");
  EXPECT_EQ(read_host(drive_ / "OLD"), "wxyz456789");
  dos::clear_faults();
  put("C", "room again");
  EXPECT_EQ(read_host(drive_ / "C"), "room again");
}

TEST_F(Faults, CrashStopsBeforeTheCallAndKeepsWhatTheCallsBeforeTheLastOtherCallWrote) {
  put("KEEP", "old");
  std::uint16_t h = open_rw("KEEP");
  int before = dos::calls_made();
  dos::crash_at_call(3);
  EXPECT_EQ(dos::dos_seek(h, 0), at(0));                                    // call 1
  EXPECT_EQ(dos::dos_write(h, 3, "new"), ok(3));                            // call 2
  EXPECT_THROW(static_cast<void>(dos::dos_write(h, 3, "end")), dos::Crash); // call 3 never runs
  EXPECT_EQ(dos::calls_made(), before + 3);
  // Since the open only reads, writes and seeks ran: the file is as the open left it, as
  // it would be had the program stopped at the seek.
  EXPECT_EQ(read_host(drive_ / "KEEP"), "old");
  // The handles are gone, as after the end of the program; the crash does not repeat.
  EXPECT_EQ(dos::dos_close(h), fails(dos::ERROR_INVALID_HANDLE));

  // Any other call puts what was written on the host, and a crash at that call finds it
  // there.
  for (bool crash_at_the_other_call : {false, true}) {
    SCOPED_TRACE(crash_at_the_other_call ? "crash at the other call" : "crash after it");
    put("KEEP", "old");
    h = open_rw("KEEP");
    before = dos::calls_made();
    dos::crash_at_call(crash_at_the_other_call ? 2 : 3);
    EXPECT_EQ(dos::dos_write(h, 3, "new"), ok(3));
    auto other_then_write = [h] {
      std::uint16_t cx = 0, dx = 0;
      dos::dos_get_time(cx, dx);
      static_cast<void>(dos::dos_write(h, 3, "end"));
    };
    EXPECT_THROW(other_then_write(), dos::Crash);
    EXPECT_EQ(read_host(drive_ / "KEEP"), "new");
  }
  EXPECT_EQ(create("NEXT"), 5);
}

TEST_F(Faults, SteppingACrashThroughAnOperation) {
  // What a crash-safety test does: count an operation's calls, then crash at each in turn.
  auto operation = [] {
    std::uint16_t h = dos::dos_create("1.TMP", 0).value;
    static_cast<void>(dos::dos_write(h, 4, "next"));
    dos::dos_close(h);
    dos::dos_delete("1.NDX");
    dos::dos_rename("1.TMP", "1.NDX");
  };
  write_host(drive_ / "1.NDX", "prev");
  const int start = dos::calls_made();
  operation();
  const int calls = dos::calls_made() - start;
  EXPECT_EQ(calls, 5);
  std::vector<std::string> seen;
  for (int k = 1; k <= calls; ++k) {
    fs::remove(drive_ / "1.TMP");
    write_host(drive_ / "1.NDX", "prev");
    dos::reset();
    dos::map_drive('C', drive_);
    dos::crash_at_call(k);
    EXPECT_THROW(operation(), dos::Crash) << k;
    std::string state = (fs::exists(drive_ / "1.TMP") ? read_host(drive_ / "1.TMP") : "-") + "/" +
                        (fs::exists(drive_ / "1.NDX") ? read_host(drive_ / "1.NDX") : "-");
    seen.push_back(state);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"-/prev", "/prev", "next/prev", "next/prev", "next/-"}));
}

TEST_F(Faults, ReadOnlyDrive) {
  write_host(drive_ / "A", "a");
  const auto before = snapshot(drive_);
  dos::set_drive_read_only('C', true);
  struct Case {
    const char *what;
    dos::Result result;
  };
  const Case cases[] = {
      {"create", dos::dos_create("NEW", 0)},
      {"create over", dos::dos_create("A", 0)},
      {"open for writing", dos::dos_open("A", 2)},
      {"open write-only", dos::dos_open("A", 1)},
      {"delete", dos::dos_delete("A")},
      {"rename", dos::dos_rename("A", "B")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.result, fails(dos::ERROR_ACCESS_DENIED)) << c.what;
  std::uint16_t h = open_ro("A");
  char buf[2] = {};
  EXPECT_EQ(dos::dos_read(h, 1, buf), ok(1));
  dos::dos_close(h);
  EXPECT_EQ(snapshot(drive_), before);
  dos::clear_faults();
  put("NEW", "n");
}

TEST_F(Faults, CallsAreCountedFromReset) {
  EXPECT_EQ(dos::calls_made(), 0);
  std::uint16_t cx, dx;
  dos::dos_get_date(cx, dx);
  dos::dos_set_year(1995); // reads the date, then sets it
  EXPECT_TRUE(dos::dos_open("MISSING", 0).failed);
  EXPECT_EQ(dos::calls_made(), 4);
  dos::reset();
  EXPECT_EQ(dos::calls_made(), 0);
}

} // namespace
} // namespace dostest
