// mirvo-data on a drive that the program itself wrote, typed into it through a headless
// script as a person types: the exports, read back by real parsers, hold what was typed;
// the check finds the drive sound; and no command changes anything on the drive. Also the
// installed layout: programs, manual pages, desktop entry and icon.
#include <gtest/gtest.h>

#include "platform/host/formats/png.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace tools_test;

// What a person does: four cards (one deleted and replaced on the way, one without a
// title, one with 30-character title and lines), a second card file with a Danish name,
// the daily alarm switched on and set, and three day pages in two months (a
// 59-character note, four-digit times, an edited slot time, an alarm that goes off, and a
// day with only a reminder).
const char kScript[] = R"(auto-answer 1
desk "  Redozevu"
menu "  Kort  " "  Nyt      "
type "Ærø Ålborg"
key Return
click-object card-window-form 29
type "Æblevej 1"
key Return
type "øst"
menu "  Kort  " "  Nyt      "
type "Slettes"
key Return
menu "  Kort  " "  Nyt      "
key Return
click-object card-window-form 29
type "kun linjer"
menu "  Kort  " "  Nyt      "
type "Abcdefghijklmnopqrstuvwxyzæøå!"
key Return
click-object card-window-form 29
type "Hansen, \"Lille\" Per; 2. sal"
key Return
type "Vej 3 \\ th"
key Return
type "123456789012345678901234567890"
click-object card-window-form 35
type "sidste linje"
menu "  Kort  " "  Søg      "
type "Slettes"
key Return
menu "  Kort  " "  Slet     "
click-object card-title-dialog 2
menu "  Kort  " "  Nyt      "
type "Bo"
key Return
menu "  Filer  " "  Nyt      "
type "Æbler"
key Return
menu "  Kort  " "  Nyt      "
type "Gråsten"
key Return
menu "  Filer  " "  Afslut   "
desk "  Duzaveze"
click-object calendar-window-form 66
click-object calendar-window-form 61
click-object calendar-window-form 63
type "06"
click-object calendar-window-form 65
type "45"
click-object calendar-window-form 61
click-object calendar-window-form 28
click-object day-page-dialog 21
type "Tandlæge på Østerbro"
click-object day-page-dialog 35
type "0745"
click-object day-page-dialog 22
type "Ring til Bo"
click-object day-page-dialog 36
type "0701"
click-object day-page-dialog 26
type "Møde med Åse, Ærø; Nørrebro!!!"
click-object day-page-dialog 17
key Escape
type "1830"
click-object day-page-dialog 31
type "Aftensmad"
click-object day-page-dialog 32
type "1230"
click-object day-page-dialog 1
type "Husk at købe æbler og å-ål hos \"Grønthandleren\", Ålborg 123"
click-object day-page-dialog 3
type "Husk æbler"
click-object day-page-dialog 49
click-object day-page-dialog 33
type "0915"
click-object day-page-dialog 47
wait 2m
click-object calendar-window-form 58
click-object calendar-window-form 16
click-object day-page-dialog 23
type "Juni-møde, kl. 10"
click-object day-page-dialog 47
)";

// What was typed, as the exports must give it back.
const char kCards[] = R"({"cards": [
  {"title": "", "lines": ["kun linjer", "", "", "", "", "", ""]},
  {"title": "Abcdefghijklmnopqrstuvwxyzæøå!",
   "lines": ["Hansen, \"Lille\" Per; 2. sal", "Vej 3 \\ th", "123456789012345678901234567890",
             "", "", "", "sidste linje"]},
  {"title": "Bo", "lines": ["", "", "", "", "", "", ""]},
  {"title": "Ærø Ålborg", "lines": ["Æblevej 1", "øst", "", "", "", "", ""]}
]})";

// The clock starts at 07:00:00 and the script waits two minutes, so the 07:01 alarm has gone off
// ("given": true) while the 07:45 one is still to come. A stored day carries all eleven slots,
// empty ones too, on the hour from 08:00 to 18:00 unless edited: typing "1830" changes the last
// slot of 17 May alone. Unused alarms and reminders are null, unused notes are empty strings.
const char kDays[] = R"({"days": [
  {"date": "1990-05-17",
   "slots": [
     {"start": "08:00", "appointment": "Tandlæge på Østerbro", "alarm": "07:45", "given": false},
     {"start": "09:00", "appointment": "Ring til Bo", "alarm": "07:01", "given": true},
     {"start": "10:00", "appointment": "", "alarm": null, "given": false},
     {"start": "11:00", "appointment": "", "alarm": null, "given": false},
     {"start": "12:00", "appointment": "", "alarm": null, "given": false},
     {"start": "13:00", "appointment": "Møde med Åse, Ærø; Nørrebro!!!", "alarm": null, "given": false},
     {"start": "14:00", "appointment": "", "alarm": null, "given": false},
     {"start": "15:00", "appointment": "", "alarm": null, "given": false},
     {"start": "16:00", "appointment": "", "alarm": null, "given": false},
     {"start": "17:00", "appointment": "", "alarm": null, "given": false},
     {"start": "18:30", "appointment": "Aftensmad", "alarm": null, "given": false}],
   "reminders": ["12:30", null, null], "reminder_given": [false, false, false],
   "notes": ["Husk at købe æbler og å-ål hos \"Grønthandleren\", Ålborg 123", "", "Husk æbler",
             "", "", ""]},
  {"date": "1990-05-18",
   "slots": [
     {"start": "08:00", "appointment": "", "alarm": null, "given": false},
     {"start": "09:00", "appointment": "", "alarm": null, "given": false},
     {"start": "10:00", "appointment": "", "alarm": null, "given": false},
     {"start": "11:00", "appointment": "", "alarm": null, "given": false},
     {"start": "12:00", "appointment": "", "alarm": null, "given": false},
     {"start": "13:00", "appointment": "", "alarm": null, "given": false},
     {"start": "14:00", "appointment": "", "alarm": null, "given": false},
     {"start": "15:00", "appointment": "", "alarm": null, "given": false},
     {"start": "16:00", "appointment": "", "alarm": null, "given": false},
     {"start": "17:00", "appointment": "", "alarm": null, "given": false},
     {"start": "18:00", "appointment": "", "alarm": null, "given": false}],
   "reminders": [null, "09:15", null], "reminder_given": [false, false, false],
   "notes": ["", "", "", "", "", ""]},
  {"date": "1990-06-02",
   "slots": [
     {"start": "08:00", "appointment": "", "alarm": null, "given": false},
     {"start": "09:00", "appointment": "", "alarm": null, "given": false},
     {"start": "10:00", "appointment": "Juni-møde, kl. 10", "alarm": null, "given": false},
     {"start": "11:00", "appointment": "", "alarm": null, "given": false},
     {"start": "12:00", "appointment": "", "alarm": null, "given": false},
     {"start": "13:00", "appointment": "", "alarm": null, "given": false},
     {"start": "14:00", "appointment": "", "alarm": null, "given": false},
     {"start": "15:00", "appointment": "", "alarm": null, "given": false},
     {"start": "16:00", "appointment": "", "alarm": null, "given": false},
     {"start": "17:00", "appointment": "", "alarm": null, "given": false},
     {"start": "18:00", "appointment": "", "alarm": null, "given": false}],
   "reminders": [null, null, null], "reminder_given": [false, false, false],
   "notes": ["", "", "", "", "", ""]}
]})";

// One drive for the whole suite: the program writes it once.
class ProgramWritten : public ::testing::Test {
protected:
  // Runs once, before the first test, and only records how the program ended; SetUp judges it. The
  // tests share this one drive, so a test that alters it must put it back or work on a copy.
  static void SetUpTestSuite() {
    home_ = new TempDir;
    drive_ = home_->path() / "C";
    // The folders have to exist before the program starts; create_directories makes ZODIREDE
    // itself on the way.
    fs::create_directories(drive_ / "ZODIREDE" / "KARTOTEK");
    fs::create_directories(drive_ / "ZODIREDE" / "AGENDAS");
    write_text(home_->path() / "typed.txt", kScript);
    // The expected values go to files because the checker is a separate process that is handed
    // paths.
    write_text(home_->path() / "cards.json", kCards);
    write_text(home_->path() / "days.json", kDays);
    // A fixed start clock makes the dates on the drive the same on any machine. The days clicked
    // in the script and the dates expected below depend on this start, so they have to change
    // together.
    run_ = new Ran(
        run_program({MIRVO_BINARY, "--headless", "--script", (home_->path() / "typed.txt").string(),
                     "--drive", "C=" + drive_.string(), "--clock", "1990-05-17 07:00:00"},
                    home_->path()));
  }
  // Frees what SetUpTestSuite allocated; drive_ is just a path below home_ and owns nothing.
  static void TearDownTestSuite() {
    delete run_;
    delete home_;
  }
  // A fatal failure here keeps googletest from running the test body, so when the script stops
  // early each test reports that, with the program's output, rather than a confusing mismatch.
  void SetUp() override {
    ASSERT_EQ(run_->status, 0) << "the script did not run through:\n" << run_->out << run_->err;
  }

  // Puts the program's name before the arguments and the shared drive after them: {"cards",
  // "STANDARD"} becomes mirvo-data cards STANDARD --drive followed by the path. A test therefore
  // passes no --drive of its own here.
  static Ran tool(const std::vector<std::string> &args) {
    std::vector<std::string> all = {MIRVO_DATA_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--drive");
    all.push_back(drive_.string());
    return run_program(all, home_->path());
  }

  // An export written to a file and read back with a real parser against what was typed.
  static void parse_back(const std::vector<std::string> &args, const std::string &checker,
                         const char *expected) {
    // ASSERT_EQ leaves only this helper, not the test that called it, so the next format is still
    // tried after one fails.
    Ran r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The checker's name is part of the file name, as in export-cards-csv, so the exports of one
    // test do not overwrite each other.
    const fs::path file = home_->path() / ("export-" + checker);
    write_text(file, r.out);
    // The checker is told which format to expect, then given the export and the file of typed
    // values; its exit status is the verdict, and its output is shown only on a mismatch.
    Ran check = run_program({"/usr/bin/python3", MIRVO_SOURCE_DIR "/tests/tools/check_export.py",
                             checker, file.string(), (home_->path() / expected).string()},
                            home_->path());
    EXPECT_EQ(check.status, 0) << checker << " differs from what was typed:\n"
                               << check.out << check.err << "\nthe export:\n"
                               << r.out;
  }

  // Static, because googletest builds a new fixture object for each test while the drive and the
  // result of the run must outlast them all.
  static TempDir *home_;
  static fs::path drive_;
  static Ran *run_;
};
// Null until SetUpTestSuite runs, so that the deletes in TearDownTestSuite do no harm if it did
// not get that far.
TempDir *ProgramWritten::home_ = nullptr;
fs::path ProgramWritten::drive_;
Ran *ProgramWritten::run_ = nullptr;

// All three formats are held against the same cards.json, so a format that loses an empty title, a
// quote, a backslash or a gap between lines differs from it.
TEST_F(ProgramWritten, CardsReadBackFromCsvJsonAndVcardAsTyped) {
  parse_back({"cards", "STANDARD", "--format", "csv"}, "cards-csv", "cards.json");
  parse_back({"cards", "STANDARD", "--format", "json"}, "cards-json", "cards.json");
  parse_back({"cards", "STANDARD", "--format", "vcard"}, "cards-vcard", "cards.json");
}

// Both formats are held against the one days.json, including the day that has a reminder and no
// appointment.
TEST_F(ProgramWritten, AgendaReadsBackFromICalendarAndJsonAsTyped) {
  parse_back({"agenda", "STANDARD", "--format", "ics"}, "agenda-ics", "days.json");
  parse_back({"agenda", "STANDARD", "--format", "json"}, "agenda-json", "days.json");
}

TEST_F(ProgramWritten, TextShowsWhatAPersonTyped) {
  // The name is given in small letters although the drive has STANDARD, so this also covers
  // finding a name regardless of case.
  Ran cards = tool({"cards", "standard"});
  EXPECT_EQ(cards.status, 0) << cards.err;
  // The card typed first is number 4: cards come in title order, with the untitled one first and Æ
  // after the Latin letters.
  EXPECT_NE(cards.out.find("4. Ærø Ålborg\n   Æblevej 1\n   øst\n"), std::string::npos)
      << cards.out;
  // A card-file name with a Danish letter, typed in any letter case.
  Ran other = tool({"cards", "æbler"});
  EXPECT_EQ(other.status, 0) << other.err;
  // The whole output is compared, so nothing may follow the title of a card whose lines are all
  // empty.
  EXPECT_EQ(other.out, "Card file ÆBLER: 1 card\n\n1. Gråsten\n");
  // --to includes the month it names: both days of May must appear, and June must not.
  Ran agenda = tool({"agenda", "standard", "--to", "1990-05"});
  EXPECT_EQ(agenda.status, 0) << agenda.err;
  EXPECT_NE(agenda.out.find("Thursday 1990-05-17\n"
                            "  08:00  Tandlæge på Østerbro  [alarm 07:45]\n"
                            "  09:00  Ring til Bo  [alarm 07:01, announced]\n"),
            std::string::npos)
      << agenda.out;
  // The reminder follows the heading directly, which shows that the text form leaves out empty
  // slots, unlike the JSON form.
  EXPECT_NE(agenda.out.find("Friday 1990-05-18\n  Reminders: 09:15\n"), std::string::npos)
      << agenda.out;
  EXPECT_EQ(agenda.out.find("1990-06-02"), std::string::npos) << agenda.out;
}

TEST_F(ProgramWritten, ListAndCheckFindTheDriveSound) {
  Ran list = tool({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  // The script makes five cards in this file and deletes one, which leaves 4. Spaces are part of
  // the match.
  EXPECT_NE(list.out.find("  0     STANDARD  yes     4\n"), std::string::npos) << list.out;
  // The padding counts letters, not bytes: ÆBLER is five letters but six bytes in UTF-8, and it
  // gets five spaces where the eight letters of STANDARD get two.
  EXPECT_NE(list.out.find("  1     ÆBLER     yes     1\n"), std::string::npos) << list.out;
  // Agendas are numbered from 1, while card files start at 0. Both months with day pages must be
  // named on the one line.
  EXPECT_NE(list.out.find("  1    STANDARD  yes     1990-05 1990-06\n"), std::string::npos)
      << list.out;
  // Set to 6:45 at 7:00, so announced at once.
  EXPECT_NE(list.out.find("Daily alarm: 06:45, on, announced on 17 May\n"), std::string::npos)
      << list.out;
  // The exit status and the message are both checked, so a check that ends quietly without a
  // verdict does not pass.
  Ran check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("files are sound"), std::string::npos) << check.out;
}

TEST_F(ProgramWritten, NoCommandChangesAnythingOnTheDrive) {
  // A damaged file and a stray one as well, so that the paths that report are run too.
  write_bytes(drive_ / "ZODIREDE" / "AGENDAS" / "01990790", {17, 0, 1});
  write_bytes(drive_ / "ZODIREDE" / "KARTOTEK" / "STANDARD.TMP", {0, 0});
  // Taken after the two extra files are planted, so that they too must come through the commands
  // unchanged.
  const auto before = snapshot(drive_);
  // The list covers each output format and also names that the script never created, since a
  // failing lookup must not write either.
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"check"},
      {"cards", "STANDARD"},
      {"cards", "STANDARD", "--format", "csv"},
      {"cards", "STANDARD", "--format", "json"},
      {"cards", "STANDARD", "--format", "vcard"},
      {"cards", "Kartote2"},
      {"agenda", "STANDARD"},
      {"agenda", "STANDARD", "--format", "json"},
      {"agenda", "STANDARD", "--format", "ics"},
      {"agenda", "AGENDA 2"},
  };
  // The results are dropped on purpose: some of these commands may fail, and only their effect on
  // the drive matters here.
  for (const auto &c : commands)
    tool(c);
  EXPECT_TRUE(before == snapshot(drive_)) << "a command changed the drive";
  EXPECT_EQ(before.size(), snapshot(drive_).size());
  // The drive is shared, so the planted files have to go before another test lists or checks it.
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches these lines.
  fs::remove(drive_ / "ZODIREDE" / "AGENDAS" / "01990790");
  fs::remove(drive_ / "ZODIREDE" / "KARTOTEK" / "STANDARD.TMP");
}

// Every export imports back: exported, imported into an empty drive and exported again, it
// is the same file (an iCalendar file but for DTSTAMP, the time its month file was written).
TEST_F(ProgramWritten, ExportsImportIntoAnEmptyDriveAndExportTheSameAgain) {
  // Each row holds the kind, the name and the format, used below as e[0], e[1] and e[2]. ÆBLER is
  // included so that a name with a Danish letter makes the trip as well.
  const std::vector<std::vector<std::string>> exports = {{"cards", "STANDARD", "csv"},
                                                         {"cards", "STANDARD", "vcard"},
                                                         {"cards", "Æbler", "csv"},
                                                         {"cards", "Æbler", "vcard"},
                                                         {"agenda", "STANDARD", "ics"}};
  // Drops the lines that begin with DTSTAMP: and keeps the rest in order. The search is pinned to
  // position 0, so the same word inside a text does not remove its line. A carriage return before
  // the line break stays part of the line and is still compared.
  auto without_stamps = [](const std::string &ics) {
    std::string out, line;
    std::istringstream in(ics);
    while (std::getline(in, line))
      if (line.rfind("DTSTAMP:", 0) != 0) out += line + "\n";
    return out;
  };
  for (const auto &e : exports) {
    SCOPED_TRACE(e[0] + " " + e[1] + " " + e[2]);
    Ran first = tool({e[0], e[1], "--format", e[2]});
    ASSERT_EQ(first.status, 0) << first.err;
    // Formats that occur twice reuse the file name, which is harmless because each round reads the
    // file before the next one writes it.
    const fs::path file = home_->path() / ("round-trip." + e[2]);
    write_text(file, first.out);
    // Declared inside the loop so that each import meets a drive of its own; with a shared one,
    // cards from an earlier round could hide a loss.
    DriveDir empty;
    // The import gets no --format, so it has to tell the kind of file from the file itself.
    Ran in = run_program(
        {MIRVO_DATA_BINARY, "import", e[0], e[1], file.string(), "--drive", empty.path().string()},
        home_->path());
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    Ran again = run_program(
        {MIRVO_DATA_BINARY, e[0], e[1], "--format", e[2], "--drive", empty.path().string()},
        home_->path());
    ASSERT_EQ(again.status, 0) << again.err;
    // Only iCalendar needs the looser comparison; the other formats must match byte for byte.
    if (e[2] == "ics")
      EXPECT_EQ(without_stamps(again.out), without_stamps(first.out));
    else
      EXPECT_EQ(again.out, first.out);
    // Equal exports do not prove sound files, so the drive that the import wrote is checked too.
    Ran check =
        run_program({MIRVO_DATA_BINARY, "check", "--drive", empty.path().string()}, home_->path());
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

// Four months on, the program's start moves May 1990 into ZODIREDE\ARKIV: the archive
// gives back exactly what the agenda gave before, the agenda no longer has the month, the
// check finds the archive sound, and the list names the month.
TEST_F(ProgramWritten, TheArchiveHoldsTheMonthThatTheStartMovedAway) {
  // Works on a copy, because the start below moves files and the other tests need May where it is.
  // The folder is cleared first since fs::copy, with no overwrite option, fails on a file that
  // already exists.
  const fs::path later = home_->path() / "later";
  fs::remove_all(later);
  fs::copy(drive_, later, fs::copy_options::recursive);
  // Does what tool does, but on the copy. The arguments are taken by value because both ends of
  // the list are extended.
  auto tool_on = [&](std::vector<std::string> args) {
    args.insert(args.begin(), MIRVO_DATA_BINARY);
    args.insert(args.end(), {"--drive", later.string()});
    return run_program(args, home_->path());
  };
  // The same month as first and last limits the export to May, the only month that is to move.
  const std::vector<std::string> may = {"agenda", "STANDARD", "--from",   "1990-05",
                                        "--to",   "1990-05",  "--format", "json"};
  const Ran before = tool_on(may);
  ASSERT_EQ(before.status, 0) << before.err;
  // Makes sure that there is something to lose: without it, two empty exports would pass as equal
  // later on.
  ASSERT_NE(before.out.find("1990-05-17"), std::string::npos) << before.out;

  // The script only lets a second pass, so whatever changes on the drive comes from starting the
  // program.
  write_text(home_->path() / "nothing.txt", "wait 1s\n");
  const Ran start =
      run_program({MIRVO_BINARY, "--headless", "--script", (home_->path() / "nothing.txt").string(),
                   "--drive", "C=" + later.string(), "--clock", "1990-09-20 06:00:00"},
                  home_->path());
  ASSERT_EQ(start.status, 0) << start.err;
  // The whole of stderr is compared, so a second message, or a count other than 1 agenda file,
  // fails the test.
  EXPECT_EQ(start.err, "mirvo: moved the appointments of 1990-05 (1 agenda file) to "
                       "ZODIREDE\\ARKIV; mirvo-data agenda NAME --archive shows them\n");
  EXPECT_EQ(start.out, "") << "the start showed something new";

  std::vector<std::string> archived = may;
  archived.push_back("--archive");
  const Ran from_archive = tool_on(archived);
  EXPECT_EQ(from_archive.status, 0) << from_archive.err;
  std::string expected = before.out; // the same, but for where the file is
  // The export names its source file, and JSON writes a backslash as two. Each of those needs two
  // more in a C++ literal, hence four here for a single one in the path.
  const std::string folder = "ZODIREDE\\\\AGENDAS\\\\";
  ASSERT_NE(expected.find(folder), std::string::npos);
  // Only the first occurrence is replaced, so a second mention of the folder would show up as a
  // difference.
  expected.replace(expected.find(folder), folder.size(), "ZODIREDE\\\\ARKIV\\\\");
  EXPECT_EQ(from_archive.out, expected);
  // The same query without --archive must now find nothing, which shows that the month was moved
  // and not copied.
  const Ran now = tool_on({"agenda", "STANDARD", "--from", "1990-05", "--to", "1990-05"});
  EXPECT_NE(now.out.find("No day pages."), std::string::npos) << now.out;
  const Ran check = tool_on({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The check names the files it complains about, so the archive folder must not appear in its
  // output at all.
  EXPECT_EQ(check.out.find("ARKIV"), std::string::npos) << check.out;
  const Ran list = tool_on({"list"});
  EXPECT_NE(list.out.find("Archived months (ZODIREDE\\ARKIV, mirvo-data agenda NAME "
                          "--archive):\n  1    STANDARD  1990-05\n"),
            std::string::npos)
      << list.out;
  // The option is refused outside agenda with status 2 and a message, rather than quietly ignored.
  const Ran wrong = tool_on({"list", "--archive"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--archive is for agenda"), std::string::npos);
}

// [SECTION] Installing

TEST(Installing, PutsProgramsPagesDesktopEntryAndIconInTheirPlaces) {
  // Installs into a temporary prefix, so the test needs no special rights and leaves the machine's
  // own folders alone.
  TempDir prefix;
  Ran r =
      run_program({CMAKE_COMMAND, "--install", MIRVO_BUILD_DIR, "--prefix", prefix.path().string()},
                  prefix.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char *file :
       {"bin/mirvo", "bin/mirvo-data", "bin/mirvo-alarms", "share/man/man1/mirvo-alarms.1",
        "share/systemd/user/mirvo-alarms.service", "etc/xdg/autostart/mirvo-alarms.desktop",
        "share/man/man1/mirvo.1", "share/man/man1/mirvo-data.1", "share/applications/mirvo.desktop",
        "share/icons/hicolor/64x64/apps/mirvo.png"})
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / file)) << file;
  // Runs the copy under the prefix, not the one in the build folder, to show that the program
  // still starts after being installed.
  Ran help =
      run_program({(prefix.path() / "bin" / "mirvo-data").string(), "--help"}, prefix.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: mirvo-data list"), std::string::npos);

  const std::string desktop = read_text(prefix.path() / "share/applications/mirvo.desktop");
  // The leading line break ties each key to the start of a line, so that Name= cannot match inside
  // GenericName=. The group header goes without one because it may open the file, and Categories
  // has no closing one because more categories may follow.
  for (const char *line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Mirvo\n",
                           "\nExec=mirvo\n", "\nIcon=mirvo\n", "\nCategories=Office;"})
    EXPECT_NE(desktop.find(line), std::string::npos) << line;
}

// Draws the icon afresh and compares it with the picture kept in the source tree, so a change to
// the drawing fails here until the picture is made again.
TEST(Installing, TheIconIsTheLogoAsTheProgramDrawsIt) {
  TempDir scratch;
  const fs::path fresh = scratch.path() / "icon.png";
  Ran r = run_program({MIRVO_MAKE_ICON, fresh.string()}, scratch.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Both are read as palette indices, so the comparison is of decoded pixels, and a different PNG
  // compression of the same picture does not matter.
  IndexedImage made, committed;
  ASSERT_TRUE(read_png(fresh.string(), made));
  ASSERT_TRUE(read_png(MIRVO_SOURCE_DIR "/data/icons/hicolor/64x64/apps/mirvo.png", committed));
  EXPECT_EQ(made.width, 64);
  EXPECT_EQ(made.height, 64);
  EXPECT_TRUE(made.pixels == committed.pixels)
      << "data/icons/hicolor/64x64/apps/mirvo.png is not what mirvo_make_icon draws now; "
         "run it to update the picture";
  // The logo is in it: blue pixels of the M in the middle band.
  EXPECT_EQ(made.pixels[static_cast<std::size_t>((22 + 3) * 64 + 5)], 4);
}

} // namespace
