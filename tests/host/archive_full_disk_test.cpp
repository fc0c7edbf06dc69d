// The start-up's archive step on a real file system that is full (a small tmpfs with few
// files, mounted as root; skipped otherwise): without room for the archive folder the old
// month stays where it is, whole, and goes once there is room; into an archive folder that
// exists already it goes on a full disk too (a rename needs no room).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/host/program.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ArchiveOnAFullDisk, TheMonthIsArchivedOrStaysNeverLost) {
  if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  hosttest::TempDir dir;
  const fs::path script = dir.write("type.txt", "desk \"  Duzaveze\"\n"
                                                "click-object calendar-window-form 30\n"
                                                "type \"Tandlæge\"\n"
                                                "key Return\n");
  const fs::path nothing = dir.write("nothing.txt", "wait 1s\n");
  for (const bool archive_there : {false, true}) {
    SCOPED_TRACE(archive_there ? "the archive folder is there" : "no archive folder yet");
    testdisk::SmallDisk disk(512 * 1024, 64);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const fs::path drive = disk.path() / "C";
    fs::create_directories(drive / "ZODIREDE" / "KARTOTEK");
    fs::create_directories(drive / "ZODIREDE" / "AGENDAS");
    if (archive_there) fs::create_directories(drive / "ZODIREDE" / "ARKIV");
    auto start = [&](const fs::path &lines, const char *clock) {
      return hosttest::run({hosttest::mirvo_binary(), "--headless", "--script", lines.string(),
                            "--drive", "C=" + drive.string(), "--clock", clock},
                           {{"ASAN_OPTIONS", "detect_leaks=0"}});
    };
    const hosttest::Result typed = start(script, "2025-03-12 10:00:00");
    ASSERT_EQ(typed.status, 0) << typed.err;
    const fs::path month = drive / "ZODIREDE" / "AGENDAS" / "01990325";
    const fs::path archived = drive / "ZODIREDE" / "ARKIV" / "01990325";
    const std::string page = bytes_of(month);
    ASSERT_EQ(page.size(), 64u + 809u); // the directory and one record

    disk.fill();
    disk.fill_inodes();
    const hosttest::Result full = start(nothing, "2025-07-02 10:00:00");
    EXPECT_EQ(full.status, 0) << full.err;
    if (archive_there) {
      EXPECT_EQ(full.err, "mirvo: moved the appointments of 2025-03 (1 agenda file) to "
                          "ZODIREDE\\ARKIV; mirvo-data agenda NAME --archive shows them\n");
      EXPECT_FALSE(fs::exists(month));
      EXPECT_EQ(bytes_of(archived), page);
      continue;
    }
    EXPECT_EQ(full.err, "mirvo: could not move 1 agenda file of 2025-03 to ZODIREDE\\ARKIV; it "
                        "stays in ZODIREDE\\AGENDAS\n");
    EXPECT_EQ(bytes_of(month), page);
    EXPECT_FALSE(fs::exists(archived));

    disk.free_space();
    const hosttest::Result room = start(nothing, "2025-07-02 10:00:00");
    EXPECT_EQ(room.status, 0) << room.err;
    EXPECT_FALSE(fs::exists(month));
    EXPECT_EQ(bytes_of(archived), page);
  }
}

} // namespace
