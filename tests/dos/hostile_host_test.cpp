// A host that works against the program: case twins of a file, folders swapped for links
// while calls run, FIFOs where files are expected, links where the data folders belong.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using HostileHost = DosTest;

// Host names that show as one DOS name are one file: deleting it or renaming it away
// takes every spelling, so that no older copy comes into view under the name.
TEST_F(HostileHost, CaseTwinsAreOneFileToDeleteAndRename) {
  struct Case {
    const char *what;
    dos::Result (*call)();
  };
  const Case cases[] = {
      {"delete", [] { return dos::dos_delete("CARDS.NDX"); }},
      {"rename", [] { return dos::dos_rename("CARDS.NDX", "MOVED.NDX"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto &entry : fs::directory_iterator(drive_))
      fs::remove_all(entry.path());
    write_host(drive_ / "CARDS.NDX", "new");
    write_host(drive_ / "cards.ndx", "old");
    write_host(drive_ / "Cards.Ndx", "older");
    ASSERT_EQ(find_all("*.*"), std::vector<std::string>{"CARDS.NDX"});
    EXPECT_EQ(c.call(), ok(0));
    EXPECT_EQ(dos::dos_open("CARDS.NDX", 0), fails(dos::ERROR_FILE_NOT_FOUND))
        << "an older copy came into view";
    EXPECT_FALSE(fs::exists(drive_ / "cards.ndx"));
    EXPECT_FALSE(fs::exists(drive_ / "Cards.Ndx"));
  }
  EXPECT_EQ(read_host(drive_ / "MOVED.NDX"), "new");
  // The target's spellings count as the target: DOS does not rename onto a file.
  write_host(drive_ / "A.TMP", "a");
  write_host(drive_ / "b.ndx", "b");
  EXPECT_EQ(dos::dos_rename("A.TMP", "B.NDX"), fails(dos::ERROR_ACCESS_DENIED));
  EXPECT_EQ(read_host(drive_ / "A.TMP"), "a");
  // A create makes the file DOS shows empty; a twin behind it stays unseen.
  write_host(drive_ / "c.dta", "twin");
  write_host(drive_ / "C.DTA", "shown");
  std::uint16_t h = create("C.DTA");
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "C.DTA"), "");
  EXPECT_EQ(find_all("C.*"), std::vector<std::string>{"C.DTA"});
}

// A run of deletes (the start-up's purge) keeps the folder's names through its own deletes
// instead of reading the folder at each one: every file's twins still go with it, and a twin
// that another program makes between two deletes is seen and goes too.
TEST_F(HostileHost, ARunOfDeletesTakesEveryTwinEvenOnesMadeMeanwhile) {
  for (const char *n : {"M1.DAT", "M2.DAT", "M3.DAT", "M4.DAT"})
    write_host(drive_ / n, "shown");
  write_host(drive_ / "m2.dat", "twin");
  write_host(drive_ / "M4.dat", "twin");
  EXPECT_EQ(dos::dos_delete("M1.DAT"), ok(0));
  EXPECT_EQ(dos::dos_delete("M2.DAT"), ok(0));
  EXPECT_FALSE(fs::exists(drive_ / "m2.dat"));
  // Another program's create, in a later tick of the file system's clock than the delete
  // (within one tick a folder's time does not tell two changes apart).
  struct stat folder {};
  ASSERT_EQ(::stat(drive_.c_str(), &folder), 0);
  const auto tick = [] {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
  };
  const std::int64_t deleted_at =
      std::int64_t{folder.st_mtim.tv_sec} * 1'000'000'000 + folder.st_mtim.tv_nsec;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (tick() <= deleted_at && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  write_host(drive_ / "m3.Dat", "made meanwhile");
  EXPECT_EQ(dos::dos_delete("M3.DAT"), ok(0));
  EXPECT_FALSE(fs::exists(drive_ / "m3.Dat"));
  EXPECT_EQ(dos::dos_delete("M4.DAT"), ok(0));
  EXPECT_FALSE(fs::exists(drive_ / "M4.dat"));
  EXPECT_EQ(find_all("*.*"), std::vector<std::string>{});
}

// A folder swapped again and again with a link to a folder outside (renameat2 with
// RENAME_EXCHANGE, as another program of the user can do while Mirvo runs): whatever each
// call finds, nothing is created, deleted or renamed outside the drive.
TEST_F(HostileHost, AFolderSwappedForALinkDuringCallsLeadsNowhereOutside) {
  fs::create_directories(drive_ / "ZODIREDE" / "KARTOTEK");
  fs::create_directories(outside_ / "KARTOTEK");
  write_host(outside_ / "KARTOTEK" / "KEEP.NDX", "keep");
  fs::create_symlink(outside_ / "KARTOTEK", drive_ / "ZODIREDE" / "SWAP");
  const auto before = snapshot(outside_);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  const std::string real = (drive_ / "ZODIREDE" / "KARTOTEK").string();
  const std::string link = (drive_ / "ZODIREDE" / "SWAP").string();
  std::thread swapper([&] {
    while (!stop) {
      if (::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
        ++swaps;
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int made = 0;
  for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < deadline; ++i) {
    const std::string name = "ZODIREDE\\KARTOTEK\\F" + std::to_string(i % 50) + ".NDX";
    const dos::Result created = dos::dos_create(name.c_str(), 0);
    if (!created.failed) {
      ++made;
      static_cast<void>(dos::dos_write(created.value, 1, "x"));
      dos::dos_close(created.value);
    }
    dos::dos_rename(name.c_str(), "ZODIREDE\\KARTOTEK\\R.TMP");
    dos::dos_delete("ZODIREDE\\KARTOTEK\\R.TMP");
    dos::dos_delete("ZODIREDE\\KARTOTEK\\KEEP.NDX");
    static_cast<void>(dos::dos_open("ZODIREDE\\KARTOTEK\\KEEP.NDX", 2));
    dos::reset();
    dos::map_drive('C', drive_);
    dos::set_current_drive('C');
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(made, 0);
  EXPECT_EQ(snapshot(outside_), before) << "a call reached outside the drive";
}

// The usual open in one call and the walk alike look at an entry before they open it:
// a FIFO where a file is expected is never opened (its reader would see a writer come and
// go), whatever the letter case and the access asked for.
TEST_F(HostileHost, AFifoWhereAFileIsExpectedIsNeverOpened) {
  fs::create_directories(drive_ / "ZODIREDE" / "KARTOTEK");
  const fs::path fifo = drive_ / "ZODIREDE" / "KARTOTEK" / "PIPE.NDX";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((drive_ / "ZODIREDE" / "KARTOTEK" / "low.ndx").c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int low_reader =
      ::open((drive_ / "ZODIREDE" / "KARTOTEK" / "low.ndx").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(low_reader, 0);
  for (int mode : {0, 1, 2}) {
    EXPECT_EQ(dos::dos_open("ZODIREDE\\KARTOTEK\\PIPE.NDX", mode),
              fails(dos::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(dos::dos_open("ZODIREDE\\KARTOTEK\\LOW.NDX", mode), fails(dos::ERROR_FILE_NOT_FOUND));
  }
  EXPECT_EQ(dos::dos_create("ZODIREDE\\KARTOTEK\\PIPE.NDX", 0), fails(dos::ERROR_ACCESS_DENIED));
  for (int fd : {reader, low_reader}) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "a writer came and went: the FIFO was opened";
    ::close(fd);
  }
}

// The start-up's folder making finds the data folders as DOS does and follows no link: a
// ZODIREDE (or a KARTOTEK in it) that is a link to a folder elsewhere gets nothing made
// through it, and the reason names the link.
TEST_F(HostileHost, DataFoldersAreNeverMadeThroughALink) {
  fs::create_directories(outside_ / "Z");
  fs::create_symlink(outside_ / "Z", drive_ / "ZODIREDE");
  const auto before = snapshot(outside_);
  std::string error;
  EXPECT_TRUE(dos::make_data_directories(drive_, error).empty());
  EXPECT_NE(error.find("ZODIREDE is a link"), std::string::npos) << error;
  EXPECT_EQ(snapshot(outside_), before);

  fs::remove(drive_ / "ZODIREDE");
  fs::create_directories(drive_ / "zodirede");
  fs::create_symlink(outside_ / "Z", drive_ / "zodirede" / "Kartotek");
  EXPECT_TRUE(dos::make_data_directories(drive_, error).empty());
  EXPECT_NE(error.find("zodirede/Kartotek is a link"), std::string::npos) << error;
  EXPECT_EQ(snapshot(outside_), before);

  // Found under any letter case, and made in capitals where missing.
  fs::remove(drive_ / "zodirede" / "Kartotek");
  EXPECT_EQ(dos::make_data_directories(drive_, error),
            (std::vector<std::string>{"ZODIREDE\\KARTOTEK", "ZODIREDE\\AGENDAS"}));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(fs::is_directory(drive_ / "zodirede" / "KARTOTEK"));
  EXPECT_TRUE(fs::is_directory(drive_ / "zodirede" / "AGENDAS"));
  EXPECT_TRUE(dos::make_data_directories(drive_, error).empty());
  EXPECT_EQ(error, "");
}

} // namespace
} // namespace dostest
