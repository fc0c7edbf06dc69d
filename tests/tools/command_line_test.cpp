// mirvo-data's commands on drives built by hand: finding files as DOS does, refusing links
// out of the drive, the exit statuses, the exports' texts and the command line itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>

#include "mirvo_data/exports.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace tools_test;

// Two cards and an agenda with two months, all sound.
struct SoundDrive : DriveDir {
  // The index lists Anna before Æbler, which is title order, while their record numbers are 1 and
  // 0. Title order and record order therefore differ, and a reader that confused the two would
  // print Frugt under Anna. Kunder is named in INFOFILE but gets no index or data file of its own,
  // and check still has to call this drive sound.
  SoundDrive() {
    const std::vector<CardSpec> cards = {{"Anna", 1, {"Vej 1", "8000 \x8frhus"}},
                                         {"\x92"
                                          "bler",
                                          0,
                                          {"Frugt"}}};
    write_bytes(kartotek() / "INFOFILE", infofile({"STANDARD", "Kunder"}));
    write_bytes(kartotek() / "STANDARD.NDX", index_file(cards));
    write_bytes(kartotek() / "STANDARD.DTA", data_file(cards, 2));
    // The daily alarm packs the hour into the high byte and the minute into the low byte: 7 * 256
    // + 30 is 07:30, and the 1 after it switches the alarm on. The list test reads both back as
    // "07:30, on".
    write_bytes(agendas() / "00000100", settings_file({"STANDARD", "Arbejde"}, 7 * 256 + 30, 1));
    DaySpec d;
    d.day = 17;
    d.appointments[0] = "M\x9b"
                        "de";
    d.alarms[0] = "0745";
    // The name carries the agenda, the month and a two-digit year: 01 99 05 90 is agenda 1, May
    // 1990. In the two files of agenda 2 below, 84 has to read as 2084 and 85 as 1985, the two
    // ends of the hundred years that two digits can tell apart.
    write_bytes(agendas() / "01990590", agenda_file({d}));
    d.day = 2;
    write_bytes(agendas() / "01990690", agenda_file({d}));
    write_bytes(agendas() / "02991284", agenda_file({d})); // Arbejde, December 2084
    write_bytes(agendas() / "02990185", agenda_file({d})); // Arbejde, January 1985
  }
  // Takes its arguments by value and appends the drive last, so a case may pass an empty list and
  // still reach the tool with a drive but no command.
  std::vector<std::string> with_drive(std::vector<std::string> args) const {
    args.push_back("--drive");
    args.push_back(path().string());
    return args;
  }
};

TEST(Commands, ListShowsCatalogueCountsMonthsAndTheDailyAlarm) {
  SoundDrive drive;
  Ran r = run_tool(drive.with_drive({"list"}));
  EXPECT_EQ(r.status, 0) << r.err;
  // Whole rows are compared, up to the line end where the last column closes the row, so a wrong
  // count or an extra month fails. Kunder shows 0 because it is named but has no files. Row 2 is
  // not in INFOFILE, so it shows "no" and a dash instead of a count.
  EXPECT_NE(r.out.find("  0     STANDARD  yes     2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1     Kunder    yes     0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  2     Kartote3  no      -\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1    STANDARD  yes     1990-05 1990-06\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  2    Arbejde   yes     1985-01 2084-12\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Daily alarm: 07:30, on"), std::string::npos) << r.out;
}

TEST(Commands, CheckOfASoundDriveSucceeds) {
  SoundDrive drive;
  Ran r = run_tool(drive.with_drive({"check"}));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("files are sound"), std::string::npos) << r.out;
}

TEST(Commands, CheckNamesEachDamagedFileAndOffsetAndFails) {
  SoundDrive drive;
  // Index entries are 33 bytes long and the header takes the place of entry 0, so card 2 stands at
  // 2 * 33 = 66, the offset expected below. The record numbers still point at the two records of
  // the data file, which leaves the order of the titles as the only damage here.
  auto ndx = index_file({{"Bo", 0, {}}, {"Anna", 1, {}}});
  write_bytes(drive.kartotek() / "STANDARD.NDX", ndx);
  auto agenda = read_text(drive.agendas() / "01990590");
  // The file opens with one 16-bit little-endian day number per slot, so byte 2 is the low byte of
  // slot 1. Its high byte is already zero, and the single assignment makes the slot read 17, the
  // same day as slot 0.
  agenda[2] = 17; // day 17 in slot 1 as well
  write_text(drive.agendas() / "01990590", agenda);
  Ran r = run_tool(drive.with_drive({"check"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ZODIREDE\\KARTOTEK\\STANDARD.NDX: offset 66: card 2 \"Anna\" stands "
                       "after \"Bo\", out of title order"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("ZODIREDE\\AGENDAS\\01990590: offset 2: day 17 stands in slots 0 and 1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 problems in 2 files."), std::string::npos) << r.out;

  // A file far larger than its kind can be is read only as far as it can mean anything.
  auto huge = infofile({"STANDARD", "Kunder"});
  huge.resize(1 << 20, 0xEE);
  write_bytes(drive.kartotek() / "INFOFILE", huge);
  r = run_tool(drive.with_drive({"check"}));
  // The index and the agenda damaged above are still on the drive, so status 1 would come without
  // this file too. The text below is what proves the point: it gives the full size, 1 << 20 =
  // 1048576, beside the offset 4096.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("INFOFILE: offset 4096: is 1048576 bytes long, more than such a file can "
                       "hold"),
            std::string::npos)
      << r.out;
}

TEST(Commands, ExportOfADamagedFileShowsWhatItCanAndWarns) {
  SoundDrive drive;
  // Anna keeps record 1 and Bo takes record 0, which the data file still fills with Frugt, so both
  // rows come out with lines. Only the count in the header is wrong.
  auto ndx = index_file({{"Anna", 1, {}}, {"Bo", 0, {}}});
  put16(ndx, 0, 5); // counts five, holds two
  write_bytes(drive.kartotek() / "STANDARD.NDX", ndx);
  Ran r = run_tool(drive.with_drive({"cards", "STANDARD", "--format", "csv"}));
  // Damage gives status 1 even though both cards were printed. The rows go to standard output and
  // the warning to standard error, so a CSV file made by redirection stays free of messages.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "title,line1,line2,line3,line4,line5,line6,line7\r\n"
                   "Anna,Vej 1,8000 Århus,,,,,\r\nBo,Frugt,,,,,,\r\n");
  EXPECT_NE(r.err.find("warning: ZODIREDE\\KARTOTEK\\STANDARD.NDX: offset 0: the header counts 5"),
            std::string::npos)
      << r.err;
}

TEST(Commands, NamesAndFoldersResolveInAnyLetterCaseAsDosDoes) {
  TempDir drive;
  const fs::path k = drive.path() / "zodirede" / "Kartotek",
                 a = drive.path() / "zodirede" / "agendas";
  write_bytes(k / "infofile", infofile({"STANDARD"}));
  write_bytes(k / "Standard.ndx", index_file({{"Anna", 0, {"Vej 1"}}}));
  write_bytes(k / "standard.DTA", data_file({{"Anna", 0, {"Vej 1"}}}, 1));
  write_bytes(k / "STANDARD.DTA.bak", {1, 2, 3}); // not an 8.3 name: DOS cannot see it
  fs::create_directories(a);
  Ran r = run_tool({"cards", "standard", "--drive", drive.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The heading reads STANDARD although the command line said "standard", and the lines come from
  // a data file whose name mixes both cases.
  EXPECT_EQ(r.out, "Card file STANDARD: 1 card\n\n1. Anna\n   Vej 1\n");
}

TEST(Commands, LinksLeadingOutOfTheDriveAreNotFollowed) {
  SoundDrive drive;
  TempDir outside;
  write_bytes(outside.path() / "secret.NDX", index_file({{"Hemmelig", 0, {}}}));
  // The real index has to go first, since create_symlink fails when the name is already taken.
  fs::remove(drive.kartotek() / "STANDARD.NDX");
  fs::create_symlink(outside.path() / "secret.NDX", drive.kartotek() / "STANDARD.NDX");
  Ran r = run_tool(drive.with_drive({"cards", "STANDARD"}));
  EXPECT_EQ(r.out.find("Hemmelig"), std::string::npos) << r.out;
  // A link that is not followed counts as an absent file, so cards reports the index as missing.
  // Only check says that links were passed over.
  EXPECT_NE(r.err.find("index file is missing"), std::string::npos) << r.err;
  Ran check = run_tool(drive.with_drive({"check"}));
  EXPECT_NE(check.out.find("links in the drive folder were not followed"), std::string::npos)
      << check.out;

  // Nor is a link that stays inside the drive, as the program follows none.
  fs::remove(drive.kartotek() / "STANDARD.NDX");
  write_bytes(drive.path() / "inside.ndx", index_file({{"Inde", 0, {}}}));
  fs::create_symlink(drive.path() / "inside.ndx", drive.kartotek() / "STANDARD.NDX");
  EXPECT_EQ(run_tool(drive.with_drive({"cards", "STANDARD"})).out.find("Inde"), std::string::npos);
}

// list and check look at each file of a drive once: the folders' names are read, and each
// file is opened to be read, with no look-up of its own before (strace counts the calls).
TEST(Commands, ListAndCheckLookAtEachFileOnce) {
  // Running strace on "true" tests more than whether it is installed: where tracing is forbidden
  // the status is nonzero as well. The test then returns early and counts as passed, with only the
  // printed line to tell that nothing was measured.
  if (std::system("strace -qq -o /dev/null true > /dev/null 2>&1") != 0) {
    std::cout << "[  SKIPPED ] strace cannot run here (installed by ./test)\n";
    return;
  }
  SoundDrive drive;
  constexpr int kMonths = 600;
  DaySpec d;
  for (int m = 0; m < kMonths; ++m) {
    char name[16];
    // Each m gives a name of its own, because the month and year parts alone determine it: m = 599
    // becomes 06991249, agenda 6, December, year 49. The years run from 00 to 49 and so never meet
    // the 84, 85 and 90 of SoundDrive's own files.
    std::snprintf(name, sizeof name, "%02d99%02d%02d", 1 + m / 100, 1 + m % 12, (m / 12) % 100);
    write_bytes(drive.agendas() / name, agenda_file({d}));
  }
  for (const char *command : {"list", "check"}) {
    SCOPED_TRACE(command);
    const fs::path log = drive.path() / "strace.txt";
    // The log goes to the root of the drive, outside AGENDAS, and strace passes on the exit status
    // of the program it runs, so the 0 expected below is the tool's own.
    const std::string cmd =
        "strace -f -qq -o " + shell_quote(log.string()) +
        " -e trace=stat,lstat,newfstatat,statx,fstat,readlink,readlinkat,openat " +
        // The leak checker of a sanitizer build cannot run under ptrace.
        "/usr/bin/env ASAN_OPTIONS=detect_leaks=0 " + shell_quote(MIRVO_DATA_BINARY) + " " +
        command + " --drive " + shell_quote(drive.path().string()) + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::istringstream in(read_text(log));
    int looks = 0, links = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.find(drive.agendas().string()) == std::string::npos &&
          line.find("AGENDAS/") == std::string::npos)
        continue;
      // Each comparison adds 0 or 1 for the line. "readlink" also matches readlinkat, and "stat"
      // matches stat, lstat, fstat, newfstatat and statx, so it makes no difference which of them
      // the C++ library uses.
      links += line.find("readlink") != std::string::npos;
      looks += line.find("stat") != std::string::npos;
    }
    EXPECT_EQ(links, 0);
    // An open of each file it reads, and no more than a few looks besides.
    EXPECT_LT(looks, 20) << read_text(log).substr(0, 2000);
  }
}

// Case twins show as the program shows them: the exact upper-case spelling, and check
// names the others.
TEST(Commands, CaseTwinsShowTheUpperCaseSpellingAndCheckNamesTheOthers) {
  SoundDrive drive;
  // This needs a file system that tells letter cases apart; both spellings then stand side by side
  // in one folder. The twin holds a title found nowhere else, so any trace of Gammel in the output
  // shows that the wrong file was read.
  write_bytes(drive.kartotek() / "standard.ndx", index_file({{"Gammel", 0, {}}}));
  Ran r = run_tool(drive.with_drive({"cards", "STANDARD"}));
  EXPECT_EQ(r.out.find("Gammel"), std::string::npos) << r.out;
  Ran check = run_tool(drive.with_drive({"check"}));
  EXPECT_NE(check.out.find("standard.ndx (the drive shows "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("STANDARD.NDX) is the same DOS name in another letter case"),
            std::string::npos)
      << check.out;
  // An import adds to the card file the program shows, and the twin stays unread.
  write_text(drive.path() / "one.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n");
  Ran import = run_tool(
      drive.with_drive({"import", "cards", "STANDARD", (drive.path() / "one.vcf").string()}));
  EXPECT_EQ(import.status, 0) << import.err;
  Ran after = run_tool(drive.with_drive({"cards", "STANDARD"}));
  // Three cards are Anna, Æbler and the imported Bo. Had the import built on the twin, there would
  // be two, Gammel and Bo.
  EXPECT_NE(after.out.find("Card file STANDARD: 3 cards"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("Gammel"), std::string::npos) << after.out;
}

TEST(Commands, WhatCannotBeReadEndsWithStatusTwo) {
  SoundDrive drive;
  TempDir empty;
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *says;
  };
  // Kunder is listed in INFOFILE, so the look-up by name succeeds and the command fails only when
  // it comes to the index. The case asks for "kunder" in lower case, and the message gives the
  // name as it stands on the drive.
  fs::create_directories(drive.kartotek() / "KUNDER.NDX"); // a folder where a file belongs
  const std::vector<Case> cases = {
      {"no such drive folder",
       {"list", "--drive", (empty.path() / "nowhere").string()},
       "the drive folder"},
      {"no ZODIREDE folders",
       {"check", "--drive", empty.path().string()},
       "has no folder ZODIREDE\\KARTOTEK"},
      {"no such card file", drive.with_drive({"cards", "Adresser"}),
       "no card file Adresser in ZODIREDE\\KARTOTEK\\INFOFILE (card files: STANDARD, Kunder)"},
      {"no such agenda", drive.with_drive({"agenda", "Fritid"}),
       "no agenda Fritid in ZODIREDE\\AGENDAS\\00000100 (agendas: STANDARD, Arbejde)"},
      {"a folder in place of a file", drive.with_drive({"cards", "kunder"}),
       "ZODIREDE\\KARTOTEK\\KUNDER.NDX: is a folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ran r = run_tool(c.args);
    // Status 2 means that the command could not do its work at all, unlike the 1 for damage, where
    // whatever could be read is still shown. A misspelt name is answered with the names that do
    // exist.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(Commands, OutputThatCannotBeWrittenIsAFailure) {
  SoundDrive drive;
  // Writes to /dev/full fail with "no space left". Output this short may sit in a buffer until the
  // program ends, so the error can first appear at the final flush, and the status has to reflect
  // it even then. The shell is called directly because standard output must go to that device.
  const std::string cmd = std::string(MIRVO_DATA_BINARY) + " cards STANDARD --format csv --drive " +
                          shell_quote(drive.path().string()) + " > /dev/full 2> /dev/null";
  const int status = std::system(cmd.c_str());
  // The exit status has a meaning only if the shell ended normally, so this is asserted before
  // WEXITSTATUS is used.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(Commands, BadCommandLinesAreRefusedWithStatusTwo) {
  SoundDrive drive;
  TempDir scratch;
  // One byte short of the 58 that a key must have, to test the length check right at its edge.
  write_bytes(scratch.path() / "short.key", std::vector<std::uint8_t>(57, 1));
  // The cases run against a sound drive, so nothing but the command line can cause the refusal.
  // "cards A B" is refused for its number of arguments although neither name is a card file, and a
  // month must have four digits for the year and a number that exists.
  const std::vector<std::pair<std::vector<std::string>, const char *>> cases = {
      {{}, "no command given"},
      {{"export"}, "unknown command export"},
      {{"list", "--colour"}, "unknown option --colour"},
      {{"cards"}, "cards needs the name of a card file"},
      {{"cards", "A", "B"}, "too many arguments"},
      {{"cards", "STANDARD", "--format", "ics"}, "--format ics is not a format of cards"},
      {{"agenda", "STANDARD", "--format", "csv"}, "--format csv is not a format of agenda"},
      {{"list", "--format", "json"}, "--format is for cards and agenda"},
      {{"agenda", "STANDARD", "--from", "1990-13"}, "give the month as YYYY-MM"},
      {{"agenda", "STANDARD", "--to", "90-05"}, "give the month as YYYY-MM"},
      {{"agenda", "STANDARD", "--from", "1990-06", "--to", "1990-05"}, "--from is after --to"},
      {{"check", "--scramble-key", (scratch.path() / "short.key").string()},
       "a key has exactly 58 bytes"},
  };
  for (const auto &[args, says] : cases) {
    SCOPED_TRACE(says);
    Ran r = run_tool(drive.with_drive(args));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
  // Run without with_drive, because the words it appends would stand after the bare option and
  // could be taken for its value.
  Ran r = run_tool({"list", "--drive"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--drive needs a value"), std::string::npos) << r.err;
}

TEST(Commands, FromAndToPickMonthsByTheTwoDigitYearRule) {
  SoundDrive drive;
  // The range ends one month before Arbejde's December 2084, so the 1985 file is shown and the
  // other is not. The agenda's name is in lower case and the format is joined to its option with
  // "=", which has to work as well as two separate words.
  Ran r = run_tool(drive.with_drive(
      {"agenda", "arbejde", "--from", "1985-01", "--to", "2084-11", "--format=json"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"year\": 1985, \"month\": 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"year\": 2084"), std::string::npos) << r.out;
  // Without --to the range has no end. May is left out and June stays; slot 0 is printed as 08:00
  // and the stored "0745" as 07:45.
  r = run_tool(drive.with_drive({"agenda", "STANDARD", "--from", "1990-06"}));
  EXPECT_EQ(r.out.find("1990-05-17"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Saturday 1990-06-02\n  08:00  Møde  [alarm 07:45]\n"), std::string::npos)
      << r.out;
}

TEST(Commands, TheDefaultDriveIsTheProgramsDataFolderAndIsNeverCreated) {
  TempDir home;
  // The value is copied into a string at once, since the pointer from getenv may no longer hold
  // after setenv. An unset variable and an empty one both become "" and are unset again at the
  // end; the XDG rules treat the two alike.
  const std::string old_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  Ran missing = run_tool({"list"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_FALSE(fs::exists(home.path() / "mirvo")) << "the data folder was created";
  fs::create_directories(home.path() / "mirvo" / "C" / "ZODIREDE" / "KARTOTEK");
  fs::create_directories(home.path() / "mirvo" / "C" / "ZODIREDE" / "AGENDAS");
  write_bytes(home.path() / "mirvo" / "C" / "ZODIREDE" / "KARTOTEK" / "INFOFILE",
              infofile({"Adresser"}));
  Ran found = run_tool({"list"});
  EXPECT_NE(found.out.find("Adresser"), std::string::npos) << found.out << found.err;
  // The checks above are EXPECTs, which go on after a failure, so the environment is put back for
  // later tests even when one of them fails. An ASSERT placed above this point would skip it.
  if (old_xdg.empty())
    ::unsetenv("XDG_DATA_HOME");
  else
    ::setenv("XDG_DATA_HOME", old_xdg.c_str(), 1);
}

TEST(Commands, AnotherScrambleKeyReadsFilesWrittenWithIt) {
  SoundDrive drive;
  TempDir scratch;
  std::vector<std::uint8_t> key(58);
  // The cast keeps the low eight bits: i = 36 gives 253, i = 37 gives 260 and so 4, and the last,
  // i = 57, gives 400 and so 144. All 58 bytes differ and none is zero, so a byte used at the
  // wrong position shows.
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  write_bytes(scratch.path() / "our.key", key);
  DaySpec d;
  d.day = 3;
  d.appointments[2] = "Fremmed n\x9bgle";
  d.alarms[2] = "0955";
  write_bytes(drive.agendas() / "01990790", agenda_file({d}, key.data()));

  // Starting at July 1990 leaves out the May and June files, which were written with the standard
  // key and would not read with this one.
  Ran with_key =
      run_tool(drive.with_drive({"agenda", "STANDARD", "--from", "1990-07", "--scramble-key",
                                 (scratch.path() / "our.key").string()}));
  EXPECT_EQ(with_key.status, 0) << with_key.err;
  EXPECT_NE(with_key.out.find("10:00  Fremmed nøgle  [alarm 09:55]"), std::string::npos)
      << with_key.out;
  Ran without = run_tool(drive.with_drive({"check"}));
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.out.find("written with another scramble key"), std::string::npos)
      << without.out;
}

// [SECTION] Texts in the exports

TEST(Exports, EightBitTextsBecomeUtf8AndControlBytesAreEscaped) {
  DriveDir drive;
  // æ as typed (0x91) and as the program writes it (0xB4), ø, å and the capitals, and a
  // control byte that is no text.
  const std::string title = "\x91\xB4\x9B\x86\x92\x9D\x8F";
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the "b" would become part of it.
  const std::string line = std::string("a\x01"
                                       "b\x1b") +
                           "\"q\",c";
  write_bytes(drive.kartotek() / "INFOFILE", infofile({"STANDARD"}));
  write_bytes(drive.kartotek() / "STANDARD.NDX", index_file({{title, 0, {line}}}));
  write_bytes(drive.kartotek() / "STANDARD.DTA", data_file({{title, 0, {line}}}, 1));
  const std::string d = drive.path().string();
  struct Want {
    const char *format;
    const char *title, *line;
  };
  // The control byte is first turned into the visible text \x01, and only then does each format
  // apply its own escapes. JSON and vCard therefore double that backslash, while text and CSV show
  // it single. The quotes and the comma in the line make the formats differ further.
  const Want wants[] = {
      {"text", "1. ææøåÆØÅ\n", "   a\\x01b\\x1B\"q\",c\n"},
      {"csv", "ææøåÆØÅ,", ",\"a\\x01b\\x1B\"\"q\"\",c\","},
      {"json", "\"title\": \"ææøåÆØÅ\"", "\"a\\\\x01b\\\\x1B\\\"q\\\",c\""},
      {"vcard", "FN:ææøåÆØÅ\r\n", "NOTE:a\\\\x01b\\\\x1B\"q\"\\,c\r\n"},
  };
  for (const Want &w : wants) {
    SCOPED_TRACE(w.format);
    Ran r = run_tool({"cards", "STANDARD", "--format", w.format, "--drive", d});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(w.title), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(w.line), std::string::npos) << r.out;
    // The cast matters where char is signed: the bytes of "æ" in UTF-8 would be negative and fail
    // the comparison with 0x20.
    for (char c : r.out)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r')
          << "a raw control byte in the output";
  }
}

TEST(Exports, LinesFoldAtSeventyFiveOctetsWithoutSplittingALetter) {
  std::string long_line = "NOTE:";
  // The text is 171 octets long. "NOTE:" and fourteen rounds of x, æ, æ fill the first 75 exactly.
  // The next line has room for 74 after its blank, and that limit falls between the two bytes of
  // an æ, so the fold has to come one octet earlier.
  for (int i = 0; i < 100; ++i)
    long_line += i % 3 ? "\xC3\xA6" : "x"; // æ and x
  const std::string folded = mirvo_data::fold_line(long_line);
  std::string unfolded;
  std::size_t start = 0;
  while (start < folded.size()) {
    const std::size_t end = folded.find("\r\n", start);
    // Every physical line, the last included, must end in CRLF; without this assertion a missing
    // one would send the loop astray.
    ASSERT_NE(end, std::string::npos);
    const std::string physical = folded.substr(start, end - start);
    EXPECT_LE(physical.size(), 75u);
    const std::string content = start == 0 ? physical : physical.substr(1);
    if (start != 0) {
      EXPECT_EQ(physical[0], ' ');
    }
    ASSERT_FALSE(content.empty());
    // In UTF-8 a byte of the form 10xxxxxx only ever continues a letter. A line whose content
    // starts with one was cut inside that letter.
    EXPECT_NE(static_cast<unsigned char>(content[0]) & 0xC0, 0x80) << "a letter split";
    unfolded += content;
    start = end + 2;
  }
  EXPECT_EQ(unfolded, long_line);
}

TEST(Exports, TextEscapesAndDurations) {
  EXPECT_EQ(mirvo_data::ical_text("a\\b;c,d\ne"), "a\\\\b\\;c\\,d\\ne");
  // Blanks at either end are quoted as well as commas and quotes, so that a reader that trims bare
  // fields keeps them.
  const std::pair<const char *, const char *> csv[] = {
      {"plain", "plain"},     {"", ""},
      {"a,b", "\"a,b\""},     {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" lead", "\" lead\""}, {"trail ", "\"trail \""}};
  for (auto [in, out] : csv)
    EXPECT_EQ(mirvo_data::csv_field(in), out) << in;
  // The sign stands before the P and units of zero are left out: 75 minutes is PT1H15M and -120 is
  // -PT2H. Zero still needs one unit, since "PT" alone is no duration.
  const std::pair<int, const char *> durations[] = {
      {0, "PT0S"}, {-15, "-PT15M"}, {75, "PT1H15M"}, {-120, "-PT2H"}, {9 * 60 + 30, "PT9H30M"}};
  for (auto [minutes, text] : durations)
    EXPECT_EQ(mirvo_data::ical_duration(minutes), text) << minutes;
  EXPECT_EQ(mirvo_data::json_string("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
}

TEST(Exports, UnreadableTimesKeepTheAppointmentForTheWholeDayAndWarn) {
  SoundDrive drive;
  DaySpec d;
  d.day = 9;
  d.slot_times[3] = "";
  d.appointments[3] = "Uden tid";
  d.alarms[3] = "99";
  d.reminders[0] = "2561";
  write_bytes(drive.agendas() / "01990890", agenda_file({d}));
  // Starting at August keeps out the May and June pages, whose alarm at 07:45 would bring a
  // TRIGGER into the output and spoil the check that there is none.
  Ran r =
      run_tool(drive.with_drive({"agenda", "STANDARD", "--from", "1990-08", "--format", "ics"}));
  EXPECT_NE(r.out.find("DTSTART;VALUE=DATE:19900809\r\nDURATION:P1D\r\nSUMMARY:Uden tid\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("TRIGGER"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("the slot time \"\" is not a time"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the alarm time \"99\" is not a time; left out"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("reminder 1 \"2561\" is not a time; left out"), std::string::npos) << r.err;
}

// [SECTION] The manual page keeps up with --help

std::set<std::string> options_in(const std::string &text) {
  std::set<std::string> out;
  // The expression is a named local because the iterators refer to it for as long as they run. It
  // asks for a letter after the two hyphens, so a bare dash is not taken for an option.
  std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

// A manual page's text with the roff escapes of hyphens undone.
std::string man_text(const char *name) {
  std::string text = read_text(fs::path(MIRVO_SOURCE_DIR) / "docs" / "man" / name);
  // Man pages write an option as \-\-drive; with the backslashes left in, no option from the help
  // would be found.
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(ManualPages, EveryOptionAndCommandOfMirvoDataHelpIsInItsPage) {
  const std::string help = mirvo_data::help_text();
  const std::string page = man_text("mirvo-data.1");
  // An empty set would let the loop below pass without comparing anything.
  ASSERT_FALSE(options_in(help).empty());
  for (const std::string &option : options_in(help))
    EXPECT_NE(page.find(option), std::string::npos) << option << " is not in mirvo-data.1";
  // The commands are looked up together with their roff macro, as a plain word such as "list"
  // could stand anywhere in the prose.
  for (const char *command : {".B list", ".BI cards", ".BI agenda", ".B check"})
    EXPECT_NE(page.find(command), std::string::npos) << command;
  for (const char *format : {"text", "csv", "json", "vcard", "ics"})
    EXPECT_NE(page.find(format), std::string::npos) << format;
}

TEST(ManualPages, EveryOptionOfMirvoHelpIsInItsPage) {
  TempDir scratch;
  Ran r = run_program({MIRVO_BINARY, "--help"}, scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = man_text("mirvo.1");
  ASSERT_GT(options_in(r.out).size(), 10u) << r.out;
  for (const std::string &option : options_in(r.out))
    EXPECT_NE(page.find(option), std::string::npos) << option << " is not in mirvo.1";
}

} // namespace
