// A folder of 10,000 files: DOS keeps its names between calls, and every answer is still
// the folder's as it is now, after changes made by the host or by DOS itself.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

class LargeFolder : public DosTest {
protected:
  void SetUp() override {
    DosTest::SetUp();
    folder_ = drive_ / "AGENDAS";
    fs::create_directories(folder_);
    for (int i = 0; i < 10000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%08d", 1000000 + i);
      std::ofstream(folder_ / name) << "x";
    }
    std::ofstream(folder_ / "lower.txt") << "lower";
    settle();
  }

  // Dates the folder's last change an hour back, so that its names, once read, are kept.
  void settle() {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder_.c_str(), times, 0), 0);
  }

  std::uint16_t open_code(const char *name) {
    const dos::Result opened = dos::dos_open(name, 0);
    if (opened.failed) return opened.value;
    dos::dos_close(opened.value);
    return 0;
  }

  fs::path folder_;
};

TEST_F(LargeFolder, OpensFindAndChangesSeeTheFolderAsItIs) {
  // A file with a host name in lower case is found only among the folder's names.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(open_code("AGENDAS\\NOPE.DAT"), dos::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open_code("AGENDAS\\LOWER.TXT"), 0);
    EXPECT_EQ(open_code("AGENDAS\\01009999"), 0);
  }
  // The host changes the folder: new, removed and renamed names count at once.
  std::ofstream(folder_ / "later.txt") << "later";
  fs::remove(folder_ / "lower.txt");
  EXPECT_EQ(open_code("AGENDAS\\LATER.TXT"), 0);
  EXPECT_EQ(open_code("AGENDAS\\LOWER.TXT"), dos::ERROR_FILE_NOT_FOUND);
  settle();
  EXPECT_EQ(open_code("AGENDAS\\LATER.TXT"), 0); // read again, and now kept
  fs::rename(folder_ / "later.txt", folder_ / "moved.txt");
  EXPECT_EQ(open_code("AGENDAS\\LATER.TXT"), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(open_code("AGENDAS\\MOVED.TXT"), 0);
  // DOS's own changes, with the folder's time put back each time as if it had not moved.
  settle();
  EXPECT_EQ(open_code("AGENDAS\\MOVED.TXT"), 0);
  EXPECT_EQ(dos::dos_rename("AGENDAS\\MOVED.TXT", "AGENDAS\\AGAIN.TXT"), ok(0));
  settle();
  EXPECT_EQ(open_code("AGENDAS\\MOVED.TXT"), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(open_code("AGENDAS\\AGAIN.TXT"), 0);
  // A name DOS cannot create twice, also when the host holds it in lower case.
  std::ofstream(folder_ / "twice.dat") << "t";
  settle();
  EXPECT_EQ(open_code("AGENDAS\\TWICE.DAT"), 0);
  EXPECT_EQ(dos::dos_rename("AGENDAS\\AGAIN.TXT", "AGENDAS\\TWICE.DAT"),
            fails(dos::ERROR_ACCESS_DENIED));
  EXPECT_EQ(dos::dos_delete("AGENDAS\\TWICE.DAT"), ok(0));
  settle();
  EXPECT_EQ(open_code("AGENDAS\\TWICE.DAT"), dos::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(folder_ / "twice.dat"));
  // Find first and next list the folder as it is.
  EXPECT_EQ(find_all("AGENDAS\\0100999?"),
            (std::vector<std::string>{"01009990", "01009991", "01009992", "01009993", "01009994",
                                      "01009995", "01009996", "01009997", "01009998", "01009999"}));
  fs::remove(folder_ / "01009995");
  std::ofstream(folder_ / "01009989") << "x"; // already there: overwritten
  std::ofstream(folder_ / "0100999a") << "x"; // a lower-case host name
  EXPECT_EQ(find_all("AGENDAS\\0100999?"),
            (std::vector<std::string>{"01009990", "01009991", "01009992", "01009993", "01009994",
                                      "01009996", "01009997", "01009998", "01009999", "0100999A"}));
  EXPECT_EQ(find_all("AGENDAS\\*.TXT"), (std::vector<std::string>{"AGAIN.TXT"}));
}

// A change in the same tick of the file system's clock as the reading of the folder leaves
// its time as it was; names read that soon after a change are not kept.
TEST_F(LargeFolder, NamesReadJustAfterAChangeAreReadAgain) {
  std::ofstream(folder_ / "first.txt") << "1";
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(open_code("AGENDAS\\NOPE.DAT"), dos::ERROR_FILE_NOT_FOUND); // reads the folder
  std::ofstream(folder_ / "second.txt") << "2";
  const struct timespec same[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder_.c_str(), same, 0), 0);
  EXPECT_EQ(open_code("AGENDAS\\SECOND.TXT"), 0);
  EXPECT_EQ(open_code("AGENDAS\\FIRST.TXT"), 0);
}

} // namespace
} // namespace dostest
