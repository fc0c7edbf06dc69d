// A drive as an archive and back: what "download my data" packs, what "load data" takes as
// a drive (and what it refuses), and the drive that replaces the old one.
#include "platform/host/formats/drive_archive.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/host/program.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Makes archive entries from names alone. The name has to be set before folder() is asked, as
// nothing else in the entry tells a folder from a file. A file gets the single byte 'x', which the
// size check in the replace test counts on; a folder stays without data.
std::vector<zip::Entry> named(std::initializer_list<const char *> names) {
  std::vector<zip::Entry> entries;
  for (const char *n : names) {
    zip::Entry e;
    e.name = n;
    if (!e.folder()) e.data = {'x'};
    entries.push_back(e);
  }
  return entries;
}

// Keeps the order of the entries, so comparing the result also catches entries that are out of
// order, missing or extra.
std::vector<std::string> names_of(const std::vector<zip::Entry> &entries) {
  std::vector<std::string> names;
  for (const auto &e : entries)
    names.push_back(e.name);
  return names;
}

// as_drive rewrites the list in place: it cuts off what stands above ZODIREDE and drops what lies
// outside it. "backup/C/ZODIREDE/AGENDAS/00000100" becomes "ZODIREDE/AGENDAS/00000100", while
// "backup/photos/a.jpg" goes. The entry "C/" vanishes too, as nothing of its name is left. The
// folder is found in small letters as well, and its spelling is kept.
TEST(DriveArchive, ADriveIsFoundUnderOneTopFolderOrNone) {
  struct Case {
    const char *what;
    std::vector<zip::Entry> entries;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"as downloaded",
       named({"C/", "C/ZODIREDE/", "C/ZODIREDE/KARTOTEK/", "C/ZODIREDE/KARTOTEK/STANDARD.DTA"}),
       {"ZODIREDE/", "ZODIREDE/KARTOTEK/", "ZODIREDE/KARTOTEK/STANDARD.DTA"}},
      {"the drive's own files",
       named({"ZODIREDE/AGENDAS/01990590", "NOTES.TXT"}),
       {"ZODIREDE/AGENDAS/01990590"}},
      {"another top folder, small letters",
       named({"backup/zodirede/kartotek/INFOFILE", "backup/README"}),
       {"zodirede/kartotek/INFOFILE"}},
      {"the folder above the drive's, with other things in it",
       named({"backup/C/ZODIREDE/AGENDAS/00000100", "backup/photos/a.jpg", "backup/notes.txt"}),
       {"ZODIREDE/AGENDAS/00000100"}},
      {"an empty drive as downloaded",
       named({"C/", "C/ZODIREDE/", "C/ZODIREDE/AGENDAS/"}),
       {"ZODIREDE/", "ZODIREDE/AGENDAS/"}},
  };
  for (const Case &c : cases) {
    // A copy, because the cases are const and as_drive changes the list it is given.
    auto entries = c.entries;
    std::string error;
    ASSERT_TRUE(as_drive(entries, error)) << c.what << ": " << error;
    EXPECT_EQ(names_of(entries), c.kept) << c.what;
  }
}

// Two folders above ZODIREDE are accepted in the test before, three are refused here. An unsafe
// name counts wherever it stands: "../../x" beside a good drive refuses the whole archive instead
// of being dropped like a stray photo, and "..\..\x" is reported as unsafe although there is no
// ZODIREDE folder to find either.
TEST(DriveArchive, WhatIsNoDriveOrUnsafeIsRefused) {
  struct Case {
    const char *what;
    std::vector<zip::Entry> entries;
    const char *reason;
  };
  const Case cases[] = {
      {"photos", named({"Fotos/a.jpg", "Fotos/b.jpg"}), "no ZODIREDE folder"},
      {"two drives", named({"C/ZODIREDE/KARTOTEK/X", "D/ZODIREDE/KARTOTEK/Y"}),
       "more than one drive (C/, D/)"},
      {"ZODIREDE three folders down", named({"a/b/c/ZODIREDE/KARTOTEK/X"}), "no ZODIREDE folder"},
      {"nothing", {}, "no ZODIREDE folder"},
      {"ZODIREDE without the tools' folders", named({"C/ZODIREDE/README.txt"}), "neither KARTOTEK"},
      {"a way out", named({"C/ZODIREDE/../../etc/passwd"}), "unsafe name"},
      // Hostile names outside ZODIREDE are named as what they are, too.
      {"a way out beside the drive", named({"../../x", "C/ZODIREDE/KARTOTEK/X"}), "unsafe name"},
      {"backslashes", named({"..\\..\\x"}), "unsafe name"},
      {"a drive letter at the top", named({"C:/x"}), "unsafe name"},
      {"a backslash", named({"C/ZODIREDE/KARTOTEK\\..\\X"}), "unsafe name"},
      {"a drive letter", named({"ZODIREDE/D:X"}), "unsafe name"},
      {"an empty part", named({"C/ZODIREDE//X"}), "unsafe name"},
      {"absolute", named({"/ZODIREDE/KARTOTEK/X"}), "absolute path"},
  };
  for (const Case &c : cases) {
    auto entries = c.entries;
    std::string error;
    EXPECT_FALSE(as_drive(entries, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DriveArchive, ReplacingADriveKeepsOnlyTheLoadedFilesAndTheLock) {
  hosttest::TempDir dir;
  const fs::path root = dir.make_drive("C");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so its text is written before replace_drive runs.
  std::ofstream(root / "ZODIREDE" / "KARTOTEK" / "OLD.DTA") << "old";
  std::ofstream(root / ".mirvo-lock") << "123\n";
  std::ofstream(root / "LEFT.TXT") << "left";
  // KARTOTEK has no entry of its own here, so replace_drive has to make the parent folder from the
  // path of the file.
  auto entries = named({"ZODIREDE/", "ZODIREDE/KARTOTEK/STANDARD.DTA", "ZODIREDE/AGENDAS/"});
  std::string error;
  ASSERT_TRUE(replace_drive(root, entries, error)) << error;
  EXPECT_FALSE(fs::exists(root / "ZODIREDE" / "KARTOTEK" / "OLD.DTA"));
  EXPECT_FALSE(fs::exists(root / "LEFT.TXT"));
  EXPECT_TRUE(fs::exists(root / ".mirvo-lock"));
  EXPECT_EQ(fs::file_size(root / "ZODIREDE" / "KARTOTEK" / "STANDARD.DTA"), 1u);

  // A load without the two folders still gives a drive the program can use.
  ASSERT_TRUE(replace_drive(root, named({"ZODIREDE/KARTOTEK/INFOFILE"}), error)) << error;
  // The load names only KARTOTEK, so AGENDAS has to come from replace_drive itself.
  EXPECT_TRUE(fs::is_directory(root / "ZODIREDE" / "AGENDAS"));
}

TEST(DriveArchive, ALoadThatCannotBeWrittenLeavesTheOldDriveAsItWas) {
  hosttest::TempDir dir;
  const fs::path root = dir.make_drive("C");
  std::ofstream(root / "ZODIREDE" / "KARTOTEK" / "OLD.DTA") << "old";
  // A file and a folder of the same name: the second cannot be made.
  std::string error;
  // The order matters: X is listed first as a file, so the path X/Y then needs a folder where that
  // file stands. The failure thus comes when part of the load has already been handled.
  EXPECT_FALSE(replace_drive(root, named({"ZODIREDE/KARTOTEK/X", "ZODIREDE/KARTOTEK/X/Y"}), error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(root / "ZODIREDE" / "KARTOTEK" / "OLD.DTA");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // A failed load must also leave neither of these two names beside the drive.
  EXPECT_FALSE(fs::exists(dir.path() / "C.loading"));
  EXPECT_FALSE(fs::exists(dir.path() / "C.old"));
}

TEST(DriveArchive, ADownloadedDriveLoadsBackAsItWas) {
  hosttest::TempDir dir;
  const fs::path root = dir.make_drive("C");
  // The length 3 is needed because the text starts with a zero byte; without it the string would
  // be empty. The zero, the bytes above 0x7F and the Ø in the file name are what a text conversion
  // on the way would damage.
  std::ofstream(root / "ZODIREDE" / "KARTOTEK" / "BØGER.DTA", std::ios::binary)
      << std::string("\0\x91\xB4", 3);
  std::ofstream(root / ".mirvo-lock") << "123\n";
  auto entries = drive_entries(root);
  // Folders come before what they hold and are listed even when empty, as AGENDAS is. The lock
  // file is not packed.
  EXPECT_EQ(names_of(entries),
            (std::vector<std::string>{"C/", "C/ZODIREDE/", "C/ZODIREDE/AGENDAS/",
                                      "C/ZODIREDE/KARTOTEK/", "C/ZODIREDE/KARTOTEK/BØGER.DTA"}));
  std::vector<zip::Entry> back;
  std::string error;
  // Each step feeds the next, so a failure stops the test. as_drive takes off the "C/" that
  // drive_entries put in front, which lets the files go into a drive of another letter.
  ASSERT_TRUE(zip::read(zip::write(entries), back, error)) << error;
  ASSERT_TRUE(as_drive(back, error)) << error;
  const fs::path other = dir.make_drive("D");
  ASSERT_TRUE(replace_drive(other, back, error)) << error;
  std::ifstream in(other / "ZODIREDE" / "KARTOTEK" / "BØGER.DTA", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\0\x91\xB4", 3));
}

} // namespace
} // namespace host
