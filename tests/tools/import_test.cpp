// mirvo-data import as a user runs it: realistic address-book and calendar exports, the
// title order of the program's own "add a card", and the drive's safety: the lock, --dry-run,
// bad input, a card file that would overflow, a full disk, and a stop or a failure at every
// file-system call the import makes (strace kills it or fails the call).
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "platform/dos/drives.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace tools_test;

// Runs mirvo-data, and in some tests Mirvo itself, as separate processes on temporary drives, and
// judges them by output, exit status and the bytes of the drive's files. UsedDrive supplies a
// drive already in use; visible takes its files before and after a step, so that a refused import
// can be held to have changed nothing, and hidden_names looks for leftovers. The stop tests first
// run an import undisturbed under strace to list its calls and get the wanted end state. Then they
// begin again from a copy of the same drive for each chosen call, stop the import there, check
// what is left, and import once more.
const fs::path kFixtures = fs::path(MIRVO_SOURCE_DIR) / "tests" / "tools" / "fixtures";

// The zone is set with env for the child alone, so tests can ask for different zones without
// touching this process. The argument list is a copy, and a constant list can be used for a second
// run.
Ran data_tool(std::vector<std::string> args, const fs::path &drive, const fs::path &scratch,
              const char *tz = "Europe/Copenhagen") {
  args.insert(args.begin(), {"/usr/bin/env", std::string("TZ=") + tz, MIRVO_DATA_BINARY});
  args.push_back("--drive");
  args.push_back(drive.string());
  return run_program(args, scratch);
}

// The drive's files that DOS can see, with their bytes (hidden names such as the lock are
// left out).
struct Files {
  // The key is the path relative to the drive's root. That makes the files of two different drives
  // comparable, as the stop tests need when they hold a stopped copy against a finished one.
  std::map<std::string, std::string> bytes;
  friend bool operator==(const Files &, const Files &) = default;
};

// The drive must already have its ZODIREDE folder, since walking a folder that is not there
// throws. Files in the root are not taken in, so a test may keep its script or input file there.
Files visible(const fs::path &root) {
  Files out;
  for (auto it = fs::recursive_directory_iterator(root / "ZODIREDE");
       it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().filename().string()[0] != '.')
      out.bytes[fs::relative(it->path(), root).string()] = read_text(it->path());
  return out;
}

// Names the files that differ, rather than printing their bytes.
std::ostream &operator<<(std::ostream &os, const Files &f) {
  for (const auto &[name, bytes] : f.bytes)
    os << name << " (" << bytes.size() << " bytes) ";
  return os;
}

// Searches the whole drive and not just ZODIREDE, for anything that begins with a dot. The lock
// file is excepted by its name, as it may stay behind. An empty result means that no working file
// was left.
std::string hidden_names(const fs::path &root) {
  std::string out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    if (it->path().filename().string()[0] == '.' && it->path().filename() != dos::kLockFileName)
      out += it->path().string() + " ";
  return out;
}

// Tries strace on a harmless command, since it can be installed and still be forbidden to trace.
// The static keeps the answer, so the trial is made once per process.
bool strace_works() {
  static const bool works = std::system("strace -qq -o /dev/null true > /dev/null 2>&1") == 0;
  return works;
}

// A card file STANDARD of three cards with a free record, and an agenda with one day.
struct UsedDrive : DriveDir {
  UsedDrive() {
    // The second value is the card's record in the data file. Bo has record 2 and Carl record 1,
    // so the order of the titles differs from that of the records, and code that mixes up the two
    // shows.
    std::vector<CardSpec> cards = {{"Anna", 0, {"Vej 1"}}, {"Bo", 2, {"Vej 2"}}, {"Carl", 1, {}}};
    write_bytes(kartotek() / "INFOFILE", infofile({"STANDARD"}));
    write_bytes(kartotek() / "STANDARD.NDX", index_file(cards));
    // Four records for three cards: record 3 is in no card's use and is listed in the free file
    // below, so an import into this card file meets a record it can take again.
    write_bytes(kartotek() / "STANDARD.DTA", data_file(cards, 4));
    write_bytes(kartotek() / "STANDARD.FRE", free_file({3}));
    DaySpec day;
    day.day = 10;
    // Index 1 is the appointment at 09:00, as the listings further down show. The calendar fixture
    // has the same appointment on 10 March, so an import of it here finds one item already there.
    // The byte 0x91 is æ in the drive's character set.
    day.appointments[1] = "Tandl\x91ge";
    day.notes[0] = "Husk kortet";
    write_bytes(agendas() / "01990327", agenda_file({day}));
    write_bytes(agendas() / "00000100", settings_file({"STANDARD"}));
  }
};

// [SECTION] What comes in

TEST(ImportFixtures, AnAddressBookExportBecomesCardsInTitleOrder) {
  DriveDir drive;
  // The name is given in mixed case and becomes ADRESSER on the drive. The second import gives it
  // in small letters and must still find the same card file.
  Ran r = data_tool({"import", "cards", "Adresser", (kFixtures / "address_book.vcf").string()},
                    drive.path(), drive.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // What did not fit is told with the line of its card.
  EXPECT_NE(r.out.find("address_book.vcf:1: card \"Anna Marie Hansen\": 3 lines left out (a card "
                       "has 7): \"8000 Århus C\", \"Danmark\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("address_book.vcf:32: card \"Zoë Łukasiewicz-Nowak\": the title: 1 "
                       "character replaced"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nIn all: 0 texts cut, 4 characters replaced.\n"), std::string::npos)
      << r.out;
  Ran text = data_tool({"cards", "ADRESSER"}, drive.path(), drive.path());
  // The whole text is compared, because the order of the cards and of the lines in each is the
  // point. Anna's card has seven lines and ends at the street; her town and country are among the
  // lines the notice reported.
  EXPECT_EQ(text.out,
            "Card file ADRESSER: 5 cards\n\n"
            "1. Anna Marie Hansen\n   Hansen & Søn ApS, Regnskab\n   Bogholder\n"
            "   Mobil +45 20 12 34 56\n   +45 86 12 34 56\n   anna@hansen-son.dk\n"
            "   anna.hansen@example.org\n   Ærøvej 12, 2. th.\n\n"
            "2. Bjørn Østergård\n   33 12 45 67\n   Mobil 40 11 22 33\n   Fax 33 12 45 68\n"
            "   bjorn@ostergaard.example\n   Nørregade 7\n   1165 København K\n"
            "   https://ostergaard.example/\n\n"
            "3. Søren Jørgensen\n   Mobil +4522334455\n   +4598765432\n   soren@example.dk\n"
            "   Gråbrødrestræde 3\n   9000 Aalborg\n   Nabo til mormor.\n"
            "   Har nøgle til huset.\n\n"
            "4. Tandlægerne på Torvet\n   86 11 22 33\n   86 11 22 34\n   86 11 22 35\n"
            "   info@tandlaeger.example\n   booking@tandlaeger.example\n   Store Torv 1\n"
            "   8000 Aarhus C\n\n"
            "5. Zoë Lukasiewicz-Nowak\n   Mobil +48-601-234-567\n   zoe@example.pl\n"
            "   Konference i Kraków \"2024\"\n   Spørg om foredraget...\n");
  Ran list = data_tool({"list"}, drive.path(), drive.path());
  EXPECT_NE(list.out.find("  1     ADRESSER  yes     5\n"), std::string::npos) << list.out;
  // The program's own check must find nothing wrong with the files just written.
  EXPECT_EQ(data_tool({"check"}, drive.path(), drive.path()).status, 0);

  // The same file again adds nothing.
  Ran again = data_tool({"import", "cards", "adresser", (kFixtures / "address_book.vcf").string()},
                        drive.path(), drive.path());
  EXPECT_EQ(again.status, 0) << again.err;
  // All five are recognised, also the cards that lost lines or had characters replaced, so the
  // comparison is made with the form in which a card is kept.
  EXPECT_NE(again.out.find("Adding 0 cards to card file ADRESSER (slot 1); 5 already there"),
            std::string::npos)
      << again.out;
}

TEST(ImportFixtures, ACalendarExportBecomesDayPagesInLocalTime) {
  DriveDir drive;
  // The import covers the whole of 2027; the listings below then look at parts of it, so that each
  // expected text stays short.
  Ran r = data_tool({"import", "agenda", "Familie", (kFixtures / "calendar.ics").string(), "--from",
                     "2027-01", "--to", "2027-12"},
                    drive.path(), drive.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("calendar.ics: 1 cancelled event(s) left out"), std::string::npos) << r.out;
  Ran text = data_tool({"agenda", "FAMILIE", "--from", "2027-02", "--to", "2027-03"}, drive.path(),
                       drive.path());
  // An alarm on the same day as its appointment is shown beside it. One that falls on another day
  // stands alone under Reminders there, as 09:00 on 13 February does. The notes of 14 February
  // hold an item that has no time of day.
  EXPECT_EQ(text.out, "Agenda FAMILIE (agenda 2)\n\n"
                      "Monday 2027-02-01\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Monday 2027-02-08\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Saturday 2027-02-13\n  Reminders: 09:00\n\n"
                      "Sunday 2027-02-14\n  Notes:\n    Mors fødselsdag\n\n"
                      "Monday 2027-02-15\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Monday 2027-02-22\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Friday 2027-02-26\n  15:00  Fredagsbar\n\n"
                      "Monday 2027-03-01\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Monday 2027-03-08\n  08:15  Ugemøde  [alarm 08:05]\n\n"
                      "Wednesday 2027-03-10\n  09:00  Tandlæge  [alarm 08:30]\n\n"
                      "Monday 2027-03-15\n  14:00  Opkald med kontoret i London\n\n"
                      "Tuesday 2027-03-16\n  14:00  Videomøde New York\n\n"
                      "Friday 2027-03-26\n  15:00  Fredagsbar\n");
  Ran january = data_tool({"agenda", "FAMILIE", "--to", "2027-01"}, drive.path(), drive.path());
  // The third Monday was excluded, the fourth moved to 10:00.
  EXPECT_EQ(january.out.find("2027-01-18"), std::string::npos) << january.out;
  // Both halves of the change count: the moved appointment stands at 10:00, and as the only one
  // directly under its date it has not left its old hour of 08:15 behind.
  EXPECT_NE(january.out.find("Monday 2027-01-25\n  10:00  Ugemøde (flyttet)\n"), std::string::npos)
      << january.out;
  Ran july = data_tool({"agenda", "FAMILIE", "--from", "2027-07", "--to", "2027-07"}, drive.path(),
                       drive.path());
  EXPECT_NE(july.out.find("Wednesday 2027-07-07\n  Notes:\n    Sommerhus i Blokhus\n"
                          "    Nøglen ligger under måtten.\n    Husk sengetøj.\n"),
            std::string::npos)
      << july.out;
  EXPECT_EQ(data_tool({"check"}, drive.path(), drive.path()).status, 0);

  // The same hours read in another zone come out there.
  DriveDir utc;
  // In winter time Copenhagen is one hour ahead of UTC, and on 10 March summer time has not begun.
  // The appointment at 09:00 with its alarm at 08:30 therefore comes out at 08:00 and 07:30. A new
  // drive is used, as the first already holds the local times.
  ASSERT_EQ(data_tool({"import", "agenda", "Familie", (kFixtures / "calendar.ics").string(),
                       "--from", "2027-03-10", "--to", "2027-03-10"},
                      utc.path(), utc.path(), "UTC")
                .status,
            0);
  EXPECT_NE(data_tool({"agenda", "FAMILIE"}, utc.path(), utc.path(), "UTC")
                .out.find("Wednesday 2027-03-10\n  08:00  Tandlæge  [alarm 07:30]\n"),
            std::string::npos);
}

// The months are written one after the other: an alarm that falls in the month before its
// appointment or after it, and an all-day item over a month's end, land on their days, the
// month already on the drive keeps its page, and a second import adds nothing.
TEST(ImportFixtures, AlarmsAndDaysAcrossTheEndsOfMonthsLandOnTheirDays) {
  UsedDrive drive;
  TempDir files;
  const fs::path file = files.path() / "ends.ics";
  // Fifteen minutes before 00:05 on 1 March is 23:50 on 28 February, and 35 days before it is 25
  // January. The end of an all-day item is the first day after it, so the trip fills 30 January to
  // 2 February. The last alarm counts from the end of its event: 23:00 and two hours give 01:00 on
  // 1 April.
  write_text(file, "BEGIN:VCALENDAR\r\n"
                   "BEGIN:VEVENT\r\nUID:midnat\r\nSUMMARY:Natmøde\r\nDTSTART:20270301T000500\r\n"
                   "BEGIN:VALARM\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
                   "BEGIN:VALARM\r\nTRIGGER:-P35D\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:tur\r\nSUMMARY:Skitur\r\nDTSTART;VALUE=DATE:20270130\r\n"
                   "DTEND;VALUE=DATE:20270203\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:sen\r\nSUMMARY:Sen vagt\r\nDTSTART:20270331T220000\r\n"
                   "DTEND:20270331T230000\r\nBEGIN:VALARM\r\nTRIGGER;RELATED=END:PT2H\r\n"
                   "END:VALARM\r\nEND:VEVENT\r\n"
                   "END:VCALENDAR\r\n");
  const std::vector<std::string> import = {"import", "agenda",  "STANDARD", file.string(),
                                           "--from", "2027-01", "--to",     "2027-04"};
  Ran r = data_tool(import, drive.path(), files.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The nine days are 25, 30 and 31 January, 1, 2 and 28 February, 1 and 31 March and 1 April. The
  // 10th of March was on the drive before and is not counted, though it must still be in the
  // listing.
  EXPECT_NE(r.out.find("Added 3 items on 9 days"), std::string::npos) << r.out;
  const std::string want = "Agenda STANDARD (agenda 1)\n\n"
                           "Monday 2027-01-25\n  Reminders: 00:05\n\n"
                           "Saturday 2027-01-30\n  Notes:\n    Skitur\n\n"
                           "Sunday 2027-01-31\n  Notes:\n    Skitur\n\n"
                           "Monday 2027-02-01\n  Notes:\n    Skitur\n\n"
                           "Tuesday 2027-02-02\n  Notes:\n    Skitur\n\n"
                           "Sunday 2027-02-28\n  Reminders: 23:50\n\n"
                           "Monday 2027-03-01\n  00:05  Natmøde\n\n"
                           "Wednesday 2027-03-10\n  09:00  Tandlæge\n  Notes:\n    Husk kortet\n\n"
                           "Wednesday 2027-03-31\n  22:00  Sen vagt\n\n"
                           "Thursday 2027-04-01\n  Reminders: 01:00\n";
  EXPECT_EQ(data_tool({"agenda", "STANDARD"}, drive.path(), files.path()).out, want);
  EXPECT_EQ(data_tool({"check"}, drive.path(), files.path()).status, 0);
  // Taken after the first import, so the comparison at the end asks that the second one leaves
  // each file the same to the byte.
  const auto before = visible(drive.path());
  r = data_tool(import, drive.path(), files.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Adding 0 items from 3 events"), std::string::npos) << r.out;
  EXPECT_EQ(visible(drive.path()), before);
}

TEST(ImportFixtures, AnExportOfTheProgramsCardsImportsBackInTheSameOrder) {
  // Titles of equal keys typed through the card window one after the other stand in the
  // order the program gives them; exported, imported into an empty drive and exported again,
  // they stand in that order still, and a second import adds nothing.
  const std::vector<std::string> titles = {"Bo",   "anna", "Anna",  "",   "ANNA", "Ærø",
                                           "Zola", "Åse",  "9 liv", "ål", "Bo",   "æble"};
  // The cards are typed into the real program, so the order they are compared with is the one its
  // own card window gives them.
  std::string script = "auto-answer 1\ndesk \"  Redozevu\"\n";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    script += "menu \"  Kort  \" \"  Nyt      \"\n";
    // For the empty title nothing is typed and only Return is pressed, which makes a card without
    // a title.
    if (!titles[i].empty()) script += "type \"" + titles[i] + "\"\n";
    // Each card gets its running number as text. Without it the two cards "Bo" would be alike, and
    // a change in their order could not be seen in the export.
    script +=
        "key Return\nclick-object card-window-form 29\ntype \"kort " + std::to_string(i) + "\"\n";
  }
  script += "menu \"  Filer  \" \"  Afslut   \"\n";
  DriveDir typed;
  write_text(typed.path() / "script.txt", script);
  Ran program =
      run_program({MIRVO_BINARY, "--headless", "--script", (typed.path() / "script.txt").string(),
                   "--drive", "C=" + typed.path().string(), "--clock", "1990-05-17 07:00:00"},
                  typed.path());
  ASSERT_EQ(program.status, 0) << program.out << program.err;
  for (const char *format : {"csv", "vcard"}) {
    SCOPED_TRACE(format);
    DriveDir imported;
    // The export file lies in the root of the new drive, outside the folders where card files are
    // kept.
    const fs::path file = imported.path() / (std::string("cards.") + format);
    Ran a = data_tool({"cards", "STANDARD", "--format", format}, typed.path(), typed.path());
    ASSERT_EQ(a.status, 0) << a.err;
    write_text(file, a.out);
    // The first round fills an empty drive with all 12 cards, the one without a title included.
    // The second must add none of them, although several titles differ only in the case of their
    // letters.
    for (int round = 0; round < 2; ++round) {
      Ran in = data_tool({"import", "cards", "STANDARD", file.string()}, imported.path(),
                         imported.path());
      ASSERT_EQ(in.status, 0) << in.err;
      EXPECT_NE(in.out.find(round == 0 ? "Adding 12 cards" : "Adding 0 cards"), std::string::npos)
          << in.out;
      Ran b =
          data_tool({"cards", "STANDARD", "--format", format}, imported.path(), imported.path());
      // The two exports are compared as whole texts, so a card that changed its place or lost a
      // line shows in either format.
      EXPECT_EQ(b.out, a.out);
    }
  }
}

// The program itself on an imported drive: the new card file is in its menu and takes a
// card of its own, the new agenda's appointment is announced at its alarm time, and the
// drive is sound after.
TEST(ImportFixtures, TheProgramOpensWhatWasImportedAndAnnouncesItsAlarms) {
  // Two imports prepare the drive, and each must succeed before the program is started, since the
  // script opens the card file by its new name in the menu.
  DriveDir drive;
  ASSERT_EQ(data_tool({"import", "cards", "Adresser", (kFixtures / "address_book.vcf").string()},
                      drive.path(), drive.path())
                .status,
            0);
  ASSERT_EQ(data_tool({"import", "agenda", "Familie", (kFixtures / "calendar.ics").string(),
                       "--from", "2027-03", "--to", "2027-03"},
                      drive.path(), drive.path())
                .status,
            0);
  // The script adds a card of its own to the imported file, closes the card program, and then
  // waits two minutes, so that the alarm comes while only the desktop is open.
  write_text(drive.path() / "script.txt", "auto-answer 1\n"
                                          "desk \"  Redozevu\"\n"
                                          "menu \"  Filer  \" \"  ADRESSER\"\n"
                                          "menu \"  Kort  \" \"  Nyt      \"\n"
                                          "type \"Bo Nyborg\"\n"
                                          "key Return\n"
                                          "print-screen\n"
                                          "menu \"  Filer  \" \"  Afslut   \"\n"
                                          "wait 2m\n");
  // The clock starts at 08:29, one minute before the alarm of the 09:00 appointment on 10 March,
  // and the wait of two minutes carries it past 08:30. The zone is the one the import used.
  Ran program = run_program({"/usr/bin/env", "TZ=Europe/Copenhagen", MIRVO_BINARY, "--headless",
                             "--script", (drive.path() / "script.txt").string(), "--drive",
                             "C=" + drive.path().string(), "--clock", "2027-03-10 08:29:00"},
                            drive.path());
  ASSERT_EQ(program.status, 0) << program.out << program.err;
  EXPECT_NE(program.out.find("window 1 \" GEM Redozevu: ADRESSER \""), std::string::npos)
      << program.out;
  EXPECT_NE(program.out.find("alert: [1][ GEM Mirvo:  FAMILIE | Klokken er nu  8:30 | Du har en "
                             "aftale kl.  9:00| | Tandlæge ][ OK ]"),
            std::string::npos)
      << program.out;
  Ran check = data_tool({"check"}, drive.path(), drive.path());
  EXPECT_EQ(check.status, 0) << check.out;
  Ran cards = data_tool({"cards", "ADRESSER"}, drive.path(), drive.path());
  EXPECT_NE(cards.out.find("Card file ADRESSER: 6 cards\n"), std::string::npos) << cards.out;
  EXPECT_NE(cards.out.find("\n2. Bjørn Østergård\n"), std::string::npos) << cards.out;
  // The typed card takes its place between imported ones: "Bo" comes after "Bj" and before "Sø",
  // so the index written by the import was usable for the program's own insertion. The blank line
  // right after the title shows that the card has no lines.
  EXPECT_NE(cards.out.find("\n3. Bo Nyborg\n\n4. Søren"), std::string::npos) << cards.out;
}

// Agenda files written with another key (Mirvo's --scramble-key) get the import's pages in
// that key; card files whose host names are in small letters keep their names.
TEST(ImportFixtures, AnotherScrambleKeyAndHostNamesInAnyCase) {
  DriveDir drive;
  TempDir scratch;
  // The key only has to differ from the usual one. The cast keeps the low byte of each sum: at
  // index 37 the sum 260 becomes 4.
  std::vector<std::uint8_t> key(58);
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  write_bytes(scratch.path() / "our.key", key);
  DaySpec d;
  d.day = 9;
  d.appointments[0] = "Fremmed n\x9bgle";
  // The month already has a page on 9 March, written with this key. The import puts 10 March into
  // the same file, and the listing shows both days readable with the one key, so the old page was
  // neither lost nor written in another.
  write_bytes(drive.agendas() / "01990327", agenda_file({d}, key.data()));
  const std::string key_file = (scratch.path() / "our.key").string();
  Ran in = data_tool({"import", "agenda", "STANDARD", (kFixtures / "calendar.ics").string(),
                      "--from", "2027-03-10", "--to", "2027-03-10", "--scramble-key", key_file},
                     drive.path(), scratch.path());
  ASSERT_EQ(in.status, 0) << in.err;
  Ran shown =
      data_tool({"agenda", "STANDARD", "--scramble-key", key_file}, drive.path(), scratch.path());
  EXPECT_NE(shown.out.find("Tuesday 2027-03-09\n  08:00  Fremmed nøgle\n\n"
                           "Wednesday 2027-03-10\n  09:00  Tandlæge  [alarm 08:30]\n"),
            std::string::npos)
      << shown.out;
  EXPECT_EQ(data_tool({"check", "--scramble-key", key_file}, drive.path(), scratch.path()).status,
            0);

  // DOS does not tell small letters from capitals in a name, but the host's file system may. The
  // import has to find these two files under the name STANDARD.
  std::vector<CardSpec> cards = {{"Anna", 0, {"Vej 1"}}};
  write_bytes(drive.kartotek() / "standard.ndx", index_file(cards));
  write_bytes(drive.kartotek() / "Standard.Dta", data_file(cards, 1));
  write_text(scratch.path() / "bo.csv", "title,line1\nBo,Vej 2\n");
  ASSERT_EQ(data_tool({"import", "cards", "STANDARD", (scratch.path() / "bo.csv").string()},
                      drive.path(), scratch.path())
                .status,
            0);
  // The names in the folder are compared as a set. A second file in capitals beside
  // "standard.ndx", or a working file left over, would make it differ.
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(drive.kartotek()))
    names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Standard.Dta", "standard.ndx"}));
  Ran text = data_tool({"cards", "STANDARD"}, drive.path(), scratch.path());
  EXPECT_EQ(text.out, "Card file STANDARD: 2 cards\n\n1. Anna\n   Vej 1\n\n2. Bo\n   Vej 2\n");
}

// [SECTION] The drive's safety

TEST(ImportSafety, RefusedWhileAMirvoHoldsTheDriveAndHeldWhileItWrites) {
  UsedDrive drive;
  TempDir files;
  const fs::path input = files.path() / "in.csv";
  write_text(input, "title,line1\nDora,Vej 4\n");
  std::string message;
  // The test process takes the lock itself and so plays the running Mirvo. That is why the refusal
  // must name this process's own number.
  ASSERT_TRUE(dos::lock_drive(drive.path(), message)) << message;
  const auto before = visible(drive.path());
  Ran r = data_tool({"import", "cards", "STANDARD", input.string()}, drive.path(), drive.path());
  // Let go as soon as the command has ended, so that a failed check below cannot leave the drive
  // locked for the second half.
  dos::unlock_drives();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("is in use by Mirvo (process " + std::to_string(::getpid()) + "); end it first"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(visible(drive.path()), before);

  if (!strace_works()) {
    std::cout << "[  SKIPPED ] the lock held while writing: strace cannot run here\n";
  } else {
    // Slowed down at its renames, the import holds the lock: Mirvo cannot take it meanwhile.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e "
                            "inject=rename,renameat,renameat2:delay_enter=3000000 " +
                            shell_quote(MIRVO_DATA_BINARY) + " import cards STANDARD " +
                            shell_quote(input.string()) + " --drive " +
                            shell_quote(drive.path().string()) + " > /dev/null 2>&1 &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Once, while the import waits at its rename (a try earlier could take the lock from it).
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const bool refused = !dos::lock_drive(drive.path(), message);
    // If the lock was got after all, it is given back before the failure is reported, since the
    // import is still at work.
    if (!refused) dos::unlock_drives();
    EXPECT_TRUE(refused && message.find("in use by another Mirvo") != std::string::npos) << message;
    // Waits for the import to end and its lock to come free, with up to 100 tries 200 milliseconds
    // apart, about 20 seconds in all. Only then is the card file read.
    bool taken = false;
    for (int i = 0; i < 100 && !taken; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      taken = dos::lock_drive(drive.path(), message);
    }
    // Reached with the lock held when a try succeeded. It has to be released before the listing
    // below and before the drive is removed.
    dos::unlock_drives();
    EXPECT_TRUE(taken) << message;
    Ran text = data_tool({"cards", "STANDARD"}, drive.path(), drive.path());
    EXPECT_NE(text.out.find("4. Dora\n   Vej 4\n"), std::string::npos) << text.out;
  }
}

TEST(ImportSafety, ADryRunTellsWhatWouldBeAddedAndChangesNothing) {
  UsedDrive drive;
  // The child's own files go to a folder apart from the drive, so they cannot count as a change to
  // it.
  TempDir scratch;
  const auto before = snapshot(drive.path());
  Ran cards =
      data_tool({"import", "cards", "Nye", (kFixtures / "address_book.vcf").string(), "--dry-run"},
                drive.path(), scratch.path());
  EXPECT_EQ(cards.status, 0) << cards.err;
  // The card file does not exist yet; the report says so with "new" and names the slot it would
  // get, without making anything.
  EXPECT_NE(cards.out.find("Would add 5 cards to card file NYE (slot 1, new)\n"
                           "  + Anna Marie Hansen | Hansen & Søn ApS, Regnskab | Bogholder |"),
            std::string::npos)
      << cards.out;
  Ran agenda = data_tool({"import", "agenda", "STANDARD", (kFixtures / "calendar.ics").string(),
                          "--from", "2027-03", "--to", "2027-03", "--dry-run"},
                         drive.path(), scratch.path());
  EXPECT_EQ(agenda.status, 0) << agenda.err;
  EXPECT_NE(agenda.out.find("; 1 already there\n"), std::string::npos) << agenda.out; // 10 March
  EXPECT_NE(agenda.out.find("  2027-03-15\n    14:00  Opkald med kontoret i London\n"),
            std::string::npos)
      << agenda.out;
  EXPECT_TRUE(snapshot(drive.path()) == before) << "a dry run changed the drive";
  // Not even the lock file may appear, so a dry run leaves a drive as it found it down to the
  // hidden names.
  EXPECT_FALSE(fs::exists(drive.path() / dos::kLockFileName));
}

TEST(ImportSafety, BadInputIsRefusedWithItsFileAndLineAndTheDriveStaysAsItWas) {
  UsedDrive drive;
  TempDir files;
  // The texts are built with std::string so that the binary case can hold zero bytes; its length
  // of 7 is given because the first zero would otherwise end it.
  struct Case {
    const char *name;
    std::string what, card_file, content;
    const char *says; // after "FILE"
  } cases[] = {
      {"a binary file", "cards", "STANDARD",
       std::string("\x7F"
                   "ELF\0\0\x01",
                   7),
       ":1: not a text file (it holds NUL bytes)"},
      {"no vCard, no CSV", "cards", "STANDARD", "Kære Anna,\nhusk mødet.\n",
       ":1: the header's columns are neither title, line1 .. line7"},
      {"a broken vCard line", "cards", "STANDARD",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nTEL 1234\r\nEND:VCARD\r\n",
       ":4: not a property line"},
      {"an iCalendar file for cards", "cards", "STANDARD", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n",
       ": an iCalendar file; import it with mirvo-data import agenda"},
      {"a vCard file for an agenda", "agenda", "STANDARD", "BEGIN:VCARD\r\nEND:VCARD\r\n",
       ":1: a vCard file; import it with mirvo-data import cards"},
      {"a broken iCalendar line", "agenda", "STANDARD",
       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART 20270310\r\nEND:VEVENT\r\nEND:"
       "VCALENDAR\r\n",
       ":4: not a property line"},
      {"a device name", "cards", "con", "title\nA\n", ""},
      {"a name that is no file name", "cards", "A/B", "title\nA\n", ""},
  };
  const auto before = visible(drive.path());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The name tells nothing of the kind of file, so whether it is a vCard, a calendar or a CSV
    // has to be seen from its content.
    const fs::path file = files.path() / "input.txt";
    write_text(file, c.content);
    Ran r = data_tool({"import", c.what, c.card_file, file.string()}, drive.path(), files.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // The last two cases hold a good CSV file and a name that cannot be used. The message is then
    // about the name and has no place in the input to point at.
    if (c.says[0] != 0)
      EXPECT_NE(r.err.find(file.string() + c.says), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find("cannot name a card file"), std::string::npos) << r.err;
    // Checked after each case and against the same first picture, so damage done by one refused
    // file cannot be covered up by the next.
    EXPECT_EQ(visible(drive.path()), before);
    EXPECT_EQ(hidden_names(drive.path()), "");
  }
  // A file too large to be an address book or a calendar, and one that is not there.
  const fs::path huge = files.path() / "huge.vcf";
  { std::ofstream(huge).put('x'); }
  // The file is stretched to one byte over 64 MiB, which gives 67108865. Growing it this way sets
  // its length without writing the bytes. The stream above stands in a block of its own and is
  // closed by now.
  fs::resize_file(huge, (64ull << 20) + 1);
  Ran r = data_tool({"import", "cards", "STANDARD", huge.string()}, drive.path(), files.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(huge.string() + ": is 67108865 bytes long, more than the 64 MiB"),
            std::string::npos)
      << r.err;
  r = data_tool({"import", "agenda", "STANDARD", (files.path() / "none.ics").string()},
                drive.path(), files.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.ics: No such file or directory"), std::string::npos) << r.err;
  EXPECT_EQ(visible(drive.path()), before);
}

TEST(ImportSafety, ADamagedCardFileOrAgendaGetsNothingAdded) {
  UsedDrive drive;
  // The index lists Carl before Anna and Bo. A new card is placed by title order, so in a list
  // that is out of order there is no right place for Dora, and the import has to refuse.
  auto ndx = index_file({{"Carl", 0, {}}, {"Anna", 2, {}}, {"Bo", 1, {}}}); // out of order
  write_bytes(drive.kartotek() / "STANDARD.NDX", ndx);
  write_text(drive.path() / "in.csv", "title\nDora\n");
  const auto before = visible(drive.path());
  Ran r = data_tool({"import", "cards", "STANDARD", (drive.path() / "in.csv").string()},
                    drive.path(), drive.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out of title order"), std::string::npos) << r.err;
  // The refusal comes before anything is written, which the comparison of the files then confirms.
  EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
  EXPECT_EQ(visible(drive.path()), before);
}

TEST(ImportSafety, ACardFileThatWouldPass32767CardsIsRefused) {
  DriveDir drive;
  std::vector<CardSpec> cards;
  // Makes one card less than the limit: 32766. Two more would give 32768 and are refused as a
  // whole, not cut down to the one that fits, while one more reaches 32767 exactly and is taken.
  for (int i = 0; i < card_files::kMaxCards - 1; ++i) {
    char title[16];
    // The number is filled up with zeros to five digits so that the titles are in title order as
    // they are made: K00002 comes before K00010. Otherwise the index would be refused as out of
    // order.
    std::snprintf(title, sizeof title, "K%05d", i);
    cards.push_back({title, static_cast<std::uint16_t>(i), {}});
  }
  write_bytes(drive.kartotek() / "STANDARD.NDX", index_file(cards));
  // The data file only has to be long enough for the records the index names, so it is made of
  // records without text.
  write_bytes(drive.kartotek() / "STANDARD.DTA", data_file({}, cards.size()));
  write_text(drive.path() / "two.csv", "title\nA\nB\n");
  write_text(drive.path() / "one.csv", "title\nA\n");
  const auto before = visible(drive.path());
  Ran r = data_tool({"import", "cards", "STANDARD", (drive.path() / "two.csv").string()},
                    drive.path(), drive.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("two.csv: 2 cards would give card file STANDARD 32768 cards, more than the "
                       "32767 it can hold; nothing imported"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(visible(drive.path()), before);
  r = data_tool({"import", "cards", "STANDARD", (drive.path() / "one.csv").string()}, drive.path(),
                drive.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("card file STANDARD holds 32767."), std::string::npos) << r.out;
  Ran first = data_tool({"cards", "STANDARD"}, drive.path(), drive.path());
  // A search backwards that may only begin at place 0 is a test for how the text starts. The new
  // card "A" sorts before the thousands of "K" titles and must come first.
  EXPECT_EQ(first.out.rfind("Card file STANDARD: 32767 cards\n\n1. A\n", 0), 0u);
}

TEST(ImportSafety, ARealFullDiskLeavesTheDriveAsItWas) {
  if (::geteuid() != 0) {
    std::cout << "[  SKIPPED ] a real full disk needs root to mount a small tmpfs\n";
    return;
  }
  TempDir mount_point, files;
  // A file system of 96 KiB really runs out of room, so the failure comes from the kernel and not
  // from an injected error.
  if (::mount("tmpfs", mount_point.path().c_str(), "tmpfs", 0, "size=96k") != 0) {
    std::cout << "[  SKIPPED ] cannot mount a tmpfs here: " << std::strerror(errno) << "\n";
    return;
  }
  {
    // The block ends before the file system is unmounted, and that has to happen before
    // mount_point goes and removes its folder.
    const fs::path drive = mount_point.path() / "C";
    fs::create_directories(drive / "ZODIREDE" / "KARTOTEK");
    fs::create_directories(drive / "ZODIREDE" / "AGENDAS");
    std::vector<CardSpec> cards = {{"Anna", 0, {"Vej 1"}}};
    write_bytes(drive / "ZODIREDE" / "KARTOTEK" / "STANDARD.NDX", index_file(cards));
    write_bytes(drive / "ZODIREDE" / "KARTOTEK" / "STANDARD.DTA", data_file(cards, 1));
    std::string csv = "title,line1,line2\n";
    // A thousand cards, and below an appointment on each of 336 days in twelve months, are each
    // meant to be more than the small disk can take. Both input files lie outside it, so that only
    // the drive is full.
    for (int i = 0; i < 1000; ++i)
      csv += "Kort " + std::to_string(i) + ",Linje en,Linje to\n";
    write_text(files.path() / "many.csv", csv);
    std::string ics = "BEGIN:VCALENDAR\r\n";
    // Days 1 to 28 exist in each month, February included, so no event is dropped for its date and
    // each month needs a page file.
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 28; ++d) {
        char b[160];
        std::snprintf(b, sizeof b,
                      "BEGIN:VEVENT\r\nUID:%d-%d\r\nDTSTART:2027%02d%02dT100000\r\nSUMMARY:Møde\r\n"
                      "END:VEVENT\r\n",
                      m, d, m, d);
        ics += b;
      }
    write_text(files.path() / "year.ics", ics + "END:VCALENDAR\r\n");
    const auto before = visible(drive);
    for (const char *what : {"cards", "agenda"}) {
      SCOPED_TRACE(what);
      Ran r = data_tool(
          {"import", what, "STANDARD",
           (files.path() / (std::string(what) == "cards" ? "many.csv" : "year.ics")).string()},
          drive, files.path());
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("the disk is full; nothing imported"), std::string::npos) << r.err;
      EXPECT_EQ(visible(drive), before);
      // What was written before the room ran out must be gone again. A leftover would also keep
      // the disk full for the second import in this loop.
      EXPECT_EQ(hidden_names(drive), "");
      EXPECT_EQ(data_tool({"check"}, drive, files.path()).status, 0);
    }
  }
  ::umount(mount_point.path().c_str());
}

// [SECTION] A stop or a failure at every file-system call

// The calls that change files or decide what is on the disk; a stop between two of them is
// a stop at the next.
const char kChangingCalls[] =
    "openat,write,pwrite64,fsync,fdatasync,ftruncate,rename,renameat,renameat2,unlink,unlinkat,"
    "close,flock,mkdir";

// An import to stop, and the export that shows its result.
struct Scenario {
  // Becomes part of the test's name, where googletest takes only letters, digits and underscores.
  const char *name;                // for the test's name
  std::vector<std::string> import; // after "import"; "more.csv" is the test's own file
  // The card file or agenda that is exported to see what the import did, with its name as it
  // stands on the drive.
  std::string probe_what, probe_name;
};

// The list is built at its first use and then kept. The range of test numbers, the test names and
// the tests themselves all index it, so a new import added here gets its cases without further
// changes.
const std::vector<Scenario> &scenarios() {
  static const std::vector<Scenario> all = {
      {"NewCardFile",
       {"cards", "Adresser", (kFixtures / "address_book.vcf").string()},
       "cards",
       "ADRESSER"},
      {"CardFileWithAFreeRecord", {"cards", "STANDARD", "more.csv"}, "cards", "STANDARD"},
      {"NewAgendaOverSeveralMonths",
       {"agenda", "Familie", (kFixtures / "calendar.ics").string(), "--from", "2027-01", "--to",
        "2027-07"},
       "agenda",
       "FAMILIE"},
      {"AgendaWithADayAlready",
       {"agenda", "STANDARD", (kFixtures / "calendar.ics").string(), "--from", "2027-03", "--to",
        "2027-03"},
       "agenda",
       "STANDARD"},
  };
  return all;
}

// How a call is stopped: strace kills the import at it, or fails it.
struct Stop {
  // The second text goes into strace's inject option. With a kill the program has no chance to
  // tidy up; with EIO the call returns an error, and the program's own handling of it is tested.
  const char *name, *inject;
};
constexpr Stop kStops[] = {{"Kill", "signal=KILL"}, {"EIO", "error=EIO"}};

// For each call the import makes: how often, and the first time it comes after the drive's
// lock is taken. Before the lock the import only reads its input, so one stop there stands
// for all of them.
struct Calls {
  // The numbers start at 1 and run separately for each call name, because that is how strace
  // counts with when= if one call is named.
  std::map<std::string, int> count, first_locked;
};

// Runs the command once without stopping it and reads strace's log. The run is a full import, so
// the drive named in the command holds the finished result afterwards, and the stop test relies on
// that.
Calls calls_made(const std::string &command, const fs::path &log) {
  Calls calls;
  const std::string cmd = "strace -qq -o " + shell_quote(log.string()) +
                          " -e trace=" + kChangingCalls + " " + command + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::istringstream in(read_text(log));
  std::string line;
  bool locked = false;
  while (std::getline(in, line)) {
    const auto paren = line.find('(');
    // Only lines that begin with a call's name and a bracket are counted; other lines in the log
    // are no calls.
    if (paren == std::string::npos || paren == 0) continue;
    const std::string name = line.substr(0, paren);
    // The call to flock marks the moment of locking and already counts as after it, so it is among
    // the calls stopped each time. Once set, the mark stays.
    locked = locked || name == "flock";
    const int n = ++calls.count[name];
    if (locked && !calls.first_locked.count(name)) calls.first_locked[name] = n;
  }
  return calls;
}

// One case per import and way of stopping, so that they run side by side; each stops its
// import at every call in turn.
class ImportStops : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ImportStops, AStopOrAFailureAtAnyFileSystemCallLeavesEachFileAsBeforeOrAfter) {
  if (!strace_works()) {
    std::cout << "[  SKIPPED ] strace cannot run here (installed by ./test)\n";
    return;
  }
  // The two numbers of the parameter pick the import and the way of stopping it, so each test has
  // one pair.
  const Scenario &sc = scenarios()[std::get<0>(GetParam())];
  const Stop &how = kStops[std::get<1>(GetParam())];
  // On a memory file system when there is one: the many fsyncs cost nothing there.
  const char *shm = "/dev/shm";
  const bool in_memory = fs::is_directory(shm) && ::access(shm, W_OK) == 0;
  // mkdtemp writes the name it chose over the six X, so the pattern must be a string of its own
  // that can be changed.
  std::string pattern = std::string(in_memory ? shm : fs::temp_directory_path().c_str()) +
                        "/mirvo-import-stops-XXXXXX";
  // Removes the folder with all its copies at the end, also when an ASSERT leaves the test early.
  // The error is taken in a variable because a destructor must not throw.
  struct Work {
    fs::path dir;
    ~Work() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
    const fs::path &path() const { return dir; }
  } work{::mkdtemp(pattern.data())};
  // "anna" meets the card "Anna" already there, and Erik has an empty line. UsedDrive has one free
  // record for these three cards, so the import both takes a record again and adds new ones.
  write_text(work.path() / "more.csv", "title,line1\nDora,Vej 4\nanna,Vej 5\nErik,\n");
  // A copy, since the list of scenarios is shared, and the name more.csv has to be replaced by its
  // full path in this test's own folder.
  std::vector<std::string> import = sc.import;
  for (std::string &a : import)
    if (a == "more.csv") a = (work.path() / a).string();

  UsedDrive base_drive;
  const fs::path base_path = work.path() / "base";
  // The used drive is copied into the work folder once, and each later drive is copied from there,
  // so all of them start from the same bytes.
  fs::copy(base_drive.path(), base_path, fs::copy_options::recursive);
  struct {
    fs::path p;
    const fs::path &path() const { return p; }
  } base{base_path};
  // The same import, and what it shows, as it should end.
  const fs::path done = work.path() / "done";
  fs::copy(base.path(), done, fs::copy_options::recursive);
  // Each word is quoted for the shell, since the command goes through std::system and its paths
  // come from the machine.
  auto command = [&](const fs::path &drive) {
    // The leak checker of a sanitizer build cannot run under ptrace.
    std::string c = "/usr/bin/env TZ=Europe/Copenhagen ASAN_OPTIONS=detect_leaks=0 " +
                    shell_quote(MIRVO_DATA_BINARY) + " import";
    for (const std::string &a : import)
      c += " " + shell_quote(a);
    return c + " --drive " + shell_quote(drive.string());
  };
  auto probe = [&](const fs::path &drive) {
    return data_tool({sc.probe_what, sc.probe_name, "--format", "json"}, drive, work.path()).out;
  };
  const auto before = visible(base.path());
  const std::string probe_before = probe(base.path());
  // This order matters: calls_made does the import on the finished drive, and only after it can
  // the wanted files and the wanted export be taken.
  const Calls calls = calls_made(command(done), work.path() / "strace.log");
  const auto after = visible(done);
  const std::string probe_after = probe(done);
  // If the import changed nothing, before and after would be the same and the checks below could
  // hardly fail.
  ASSERT_NE(probe_after, probe_before);

  int stops = 0;
  for (const auto &[call, count] : calls.count)
    for (int n = 1; n <= count; ++n) {
      auto first = calls.first_locked.find(call);
      // The first call of each name is tried even if it comes before the lock. If openat is first
      // made under the lock as its 12th call, then 1 and 12 onwards are tried and 2 to 11 are
      // passed over. A call made only before the lock is tried once.
      if (n > 1 && (first == calls.first_locked.end() || n < first->second)) continue;
      SCOPED_TRACE(call + " #" + std::to_string(n) + " " + how.inject);
      const fs::path drive = work.path() / "stopped";
      // The drive from the stop before is thrown away, as that one was repaired by a full import
      // and would leave nothing to do.
      fs::remove_all(drive);
      fs::copy(base.path(), drive, fs::copy_options::recursive);
      // Only the call with this number is stopped, and the calls before it run as usual. The
      // output goes to a file because it is needed to see whether the import said it was done.
      const std::string cmd = "strace -qq -o /dev/null -e inject=" + call + ":" + how.inject +
                              ":when=" + std::to_string(n) + " " + command(drive) + " > " +
                              shell_quote((work.path() / "said.txt").string()) + " 2>&1";
      const int status = std::system(cmd.c_str());
      // A sanitizer's run-time that fails before the program starts ends with 0 too.
      const bool reported_done =
          read_text(work.path() / "said.txt").find("\nAdded ") != std::string::npos;
      ++stops;
      // Each file as it was or as it is meant to be, and the drive sound.
      const auto now = visible(drive).bytes;
      // The names from all three states are put together, so that a file that vanished or one that
      // should not exist is looked at as well.
      std::set<std::string> names;
      for (const auto &[f, b] : before.bytes)
        names.insert(f);
      for (const auto &[f, b] : after.bytes)
        names.insert(f);
      for (const auto &[f, b] : now)
        names.insert(f);
      for (const std::string &f : names) {
        if (f.size() > 4 && f.substr(f.size() - 4) == ".TMP") continue; // the index on its way
        auto in = [&](const std::map<std::string, std::string> &m) {
          auto a = m.find(f), b = now.find(f);
          // A file that is in neither place counts as equal, so a new file that has not been made
          // yet is as before.
          return (a == m.end() && b == now.end()) ||
                 (a != m.end() && b != now.end() && a->second == b->second);
        };
        EXPECT_TRUE(in(before.bytes) || in(after.bytes))
            << f << " is neither as before nor as after";
      }
      const std::string shown = probe(drive);
      if (sc.probe_what == "cards") {
        // For cards the whole export must be the old one or the new one, a state in between is not
        // allowed. An agenda has one file for each month, so after a stop some months may be in
        // and others not; there the check of each file has to do.
        EXPECT_TRUE(shown == probe_before || shown == probe_after) << shown;
      }
      Ran check = data_tool({"check"}, drive, work.path());
      // The program's check must pass right after the stop, before any new import has had a chance
      // to put things in order.
      EXPECT_EQ(check.status, 0) << check.out;
      if (status == 0 && reported_done) {
        // An import that ended well and said so must have done all of it, even when a call was
        // made to fail on the way. Its report can then be believed.
        EXPECT_EQ(shown, probe_after);
      }
      // The same import again ends where an import that was never stopped ends.
      EXPECT_EQ(std::system((command(drive) + " > /dev/null 2>&1").c_str()), 0);
      // From any of these half-way states one more import must reach the same bytes as the
      // undisturbed one. This also asks that a working file ending in .TMP, let pass above, is
      // gone.
      EXPECT_EQ(visible(drive), after);
      EXPECT_EQ(hidden_names(drive), "");
    }
  // Every import makes more than 20 stops, both ways of stopping together.
  EXPECT_GT(stops, 10);
}

INSTANTIATE_TEST_SUITE_P(
    ImportSafety, ImportStops,
    ::testing::Combine(::testing::Range(0, static_cast<int>(scenarios().size())),
                       ::testing::Range(0, static_cast<int>(std::size(kStops)))),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &param) {
      // Gives names such as NewCardFile_Kill, so a failed or a selected case can be told by its
      // import and its way of stopping.
      return std::string(scenarios()[std::get<0>(param.param)].name) + "_" +
             kStops[std::get<1>(param.param)].name;
    });

} // namespace
