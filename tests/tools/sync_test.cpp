// mirvo-data sync between a drive and vdirs: the stories in which two-way calendar sync
// loses or doubles data, each as a case, on drives built byte by byte and vdirs of files
// written as servers and other clients write them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "mirvo_data/import_text.h"
#include "mirvo_data/read_ical.h"
#include "mirvo_data/sync/reconcile.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

namespace sy = mirvo_data::sync;

// A day some way ahead, so that it lies in the sync's range whatever today is.
struct Day {
  int year, month, day;
  // The date as iCalendar writes it, so that the 5th of March 2025 gives 20250305; tests add a
  // time such as T100000.
  std::string ics() const {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", year, month, day);
    return b;
  }
  // The name holds the agenda's number, the month and the last two digits of the year: agenda 1 in
  // March 2025 gives 01990325. The day plays no part, so one file carries a whole month.
  std::string agenda_file_name(int agenda = 1) const {
    char b[16];
    std::snprintf(b, sizeof b, "%02d99%02d%02d", agenda, month, year % 100);
    return b;
  }
};

// Counts in day numbers, so that the ends of months and years take care of themselves: 25 January
// 2025 and 40 days give 6 March.
Day day_ahead(int days) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const long today = mirvo_data::days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  Day d{};
  mirvo_data::civil_from_days(today + days, d.year, d.month, d.day);
  return d;
}

// Days in one month, so that one agenda file holds them: the 3rd to the 20th of next month.
Day next_month(int day) {
  // Forty days reach beyond the end of the current month from any day in it, as no month has more
  // than 31. The result therefore lies wholly in the future, whichever day is set below.
  Day d = day_ahead(40);
  // Replaces the day without a check; the tests pass 1 to 22, which every month has.
  d.day = day;
  return d;
}

// A calendar file with one event of an hour, at a local time without a zone. Lines in "extra" must
// bring their own line ends and land inside the event, from the file's tenth line on; the start
// stands on the seventh, which a test of error messages counts on.
std::string vevent(const std::string &uid, const std::string &start, const std::string &summary,
                   const std::string &extra = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Server//EN\r\nBEGIN:VEVENT\r\nUID:" +
         uid + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + start +
         "\r\nDURATION:PT1H\r\nSUMMARY:" + summary + "\r\n" + extra +
         "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each test gets a drive with one agenda and one card file, both named STANDARD and without
// content, two empty vdirs, and a configuration directory of its own. The tests write drive and
// vdirs directly, as Mirvo or a server would leave them, and then run the tool.
struct SyncFixture : ::testing::Test {
  DriveDir drive;
  TempDir cal, book, user_config;
  // Empty stands for a variable that was not set, and TearDown then removes it again instead of
  // setting it to nothing.
  std::string old_config;

  void SetUp() override {
    // The vdirs a user allowed are kept in the user's own configuration: one of the test's.
    if (const char *c = std::getenv("XDG_CONFIG_HOME")) old_config = c;
    ::setenv("XDG_CONFIG_HOME", user_config.path().c_str(), 1);
    write_bytes(drive.agendas() / "00000100", settings_file({"STANDARD"}));
    write_bytes(drive.kartotek() / "INFOFILE", infofile({"STANDARD"}));
  }
  void TearDown() override {
    if (old_config.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
  }
  // Writes the month's file anew, so a day or line left out is gone. This is how the tests let
  // Mirvo edit or delete an appointment.
  void put_days(const Day &month, const std::vector<DaySpec> &days) {
    write_bytes(drive.agendas() / month.agenda_file_name(), agenda_file(days));
  }
  // Replaces all cards in the same way. The index and the data file must come from the same list,
  // and the record count must cover the record number each card names.
  void put_cards(const std::vector<CardSpec> &cards, std::size_t records) {
    write_bytes(drive.kartotek() / "STANDARD.NDX", index_file(cards));
    write_bytes(drive.kartotek() / "STANDARD.DTA", data_file(cards, records));
    write_bytes(drive.kartotek() / "STANDARD.FRE", free_file({}));
  }
  // Names the agenda and the vdir outright, so no recorded pair is needed; "more" takes options
  // such as --force or --dry-run.
  Ran sync_agenda(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "sync", "agenda", "STANDARD", cal.path().string(), "--drive", drive.path().string()};
    args.insert(args.end(), more.begin(), more.end());
    return run_tool(args);
  }
  Ran sync_cards(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "sync", "cards", "STANDARD", book.path().string(), "--drive", drive.path().string()};
    args.insert(args.end(), more.begin(), more.end());
    return run_tool(args);
  }
  std::string agenda_text() {
    return run_tool({"agenda", "STANDARD", "--drive", drive.path().string()}).out;
  }
  std::string cards_text() {
    return run_tool({"cards", "STANDARD", "--drive", drive.path().string()}).out;
  }
  // Names beginning with a dot are passed over. The list is sorted because a directory is read in
  // no fixed order, and tests compare it or take its first name.
  std::vector<std::string> files(const TempDir &dir) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string()[0] != '.') out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // All items of a vdir in one string, for checks that a text is there when the name the sync gave
  // its file is not known.
  std::string all_text(const TempDir &dir) {
    std::string out;
    for (const std::string &f : files(dir))
      out += read_text(dir.path() / f);
    return out;
  }
  // Lets the tool's own check read the drive, to show that what the sync wrote is still a
  // well-formed drive.
  void expect_check_clean() {
    Ran c = run_tool({"check", "--drive", drive.path().string()});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
  }
};

// A page with one appointment. The index chooses the line of the day: in these tests 1 is nine
// o'clock, 2 is ten, 4 is noon and 7 is three in the afternoon.
DaySpec day_with(int day, int slot, const std::string &text, const std::string &alarm = "") {
  DaySpec d;
  d.day = day;
  // This is the page's place among the days of the file and has nothing to do with the parameter.
  // It stays 0, so a file of several days has to number its pages itself.
  d.slot = 0;
  d.appointments[static_cast<std::size_t>(slot)] = text;
  d.alarms[static_cast<std::size_t>(slot)] = alarm;
  return d;
}

// [SECTION] The plan on its own

TEST(SyncReconcile, EveryCombinationOfChangesKeepsBothSidesContent) {
  using sy::DriveItem;
  using sy::StateEntry;
  using sy::VdirItem;
  // Each entry is the vdir's key, the place on the drive and the content both sides had after the
  // last sync. In the two lists below a small letter is unchanged content and a capital a change,
  // so comparing each side with this list tells who changed what.
  const std::vector<StateEntry> state = {{"k1", "p1", "a"}, {"k2", "p2", "b"}, {"k3", "p3", "c"},
                                         {"k4", "p4", "d"}, {"k5", "p5", "e"}, {"k6", "p6", "f"},
                                         {"k7", "p7", "g"}};
  // Without p5, which is a deletion on the drive, and with two places the state does not know, pn
  // and pe.
  const std::vector<DriveItem> drive = {{"p1", "a"}, {"p2", "B"}, {"p3", "c"},   {"p4", "D1"},
                                        {"p6", "F"}, {"p7", "G"}, {"pn", "new"}, {"pe", "same"}};
  // Without k6, a deletion in the vdir. D2 differs from the drive's D1, while k7 has the same G on
  // both sides; kn and ke are new.
  const std::vector<VdirItem> vdir = {{"k1", "a"}, {"k2", "b"}, {"k3", "C"},     {"k4", "D2"},
                                      {"k5", "e"}, {"k7", "G"}, {"kn", "other"}, {"ke", "same"}};
  const sy::Plan plan = sy::reconcile(drive, vdir, state, {});
  EXPECT_EQ(plan.keep, (std::vector<StateEntry>{{"k1", "p1", "a"}}));
  // The entry keeps its key and place and takes the new content, here the drive's B; the next line
  // is the same case the other way round.
  EXPECT_EQ(plan.to_vdir, (std::vector<StateEntry>{{"k2", "p2", "B"}}));
  EXPECT_EQ(plan.to_drive, (std::vector<StateEntry>{{"k3", "p3", "C"}}));
  // k4 changed on both sides: no pairing, each version goes to the other side.
  EXPECT_EQ(plan.conflicts, 1);
  // k5 gone from the drive, unchanged in the vdir: deleted there. k6 gone from the vdir but
  // changed on the drive: it comes back as new. k7 changed the same way on both: paired.
  EXPECT_EQ(plan.delete_vdir, (std::vector<StateEntry>{{"k5", "p5", "e"}}));
  // Nothing goes here although k6 is missing from the vdir: its place on the drive has changed
  // since, and an edit outweighs a deletion.
  EXPECT_TRUE(plan.delete_drive.empty());
  // The second entry was in no earlier state. Equal content on both sides is enough to join the
  // two instead of copying each across.
  EXPECT_EQ(plan.paired, (std::vector<StateEntry>{{"k7", "p7", "G"}, {"ke", "pe", "same"}}));
  std::vector<std::string> to_vdir, to_drive;
  for (const auto &d : plan.new_in_vdir)
    to_vdir.push_back(d.place);
  for (const auto &v : plan.new_on_drive)
    to_drive.push_back(v.key);
  // The drive's version of the conflict, the edited item whose partner was deleted, and the new
  // one.
  EXPECT_EQ(to_vdir, (std::vector<std::string>{"p4", "p6", "pn"}));
  EXPECT_EQ(to_drive, (std::vector<std::string>{"k4", "kn"}));
}

TEST(SyncReconcile, ASideThatLostMostOfItsItemsLooksLikeAFailedDownload) {
  // The arguments are the items missing, the items known before and the items left. With none
  // missing there is no deletion to hold back, even if the side lists nothing.
  EXPECT_FALSE(sy::looks_like_lost_side(0, 10, 0));
  EXPECT_TRUE(sy::looks_like_lost_side(1, 1, 0));  // the only item, and the side is empty
  EXPECT_FALSE(sy::looks_like_lost_side(1, 3, 2)); // one deletion of three
  // This case and the next mark the limit: six missing of ten stops the sync, five of ten does
  // not, so it takes more than half.
  EXPECT_TRUE(sy::looks_like_lost_side(6, 10, 4));
  EXPECT_FALSE(sy::looks_like_lost_side(5, 10, 5));
}

// [SECTION] The stories

TEST_F(SyncFixture, AFirstSyncWithBothSidesFullPairsTheItemsInsteadOfCopyingThem) {
  const Day d = next_month(5);
  // The drive holds the æ as one byte of the program's own character set and the vdir as UTF-8, so
  // the two pair only when compared as the same text.
  put_days(d, {day_with(d.day, 2, "Tandl\xB4ge")});
  put_cards({{"Hansen", 0, {"+45 86 12 34 56", "", "", "", "", "", ""}}}, 1);
  write_text(cal.path() / "a.ics", vevent("a", d.ics() + "T100000", "Tandl\xC3\xA6ge"));
  write_text(book.path() / "h.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:h\r\nFN:Hansen\r\nTEL:+45 86 12 34 56\r\n"
             "END:VCARD\r\n");
  const auto drive_before = snapshot(drive.path() / "ZODIREDE");
  const auto cal_before = snapshot(cal.path()), book_before = snapshot(book.path());
  Ran a = sync_agenda(), c = sync_cards();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(a.out.find("1 paired"), std::string::npos) << a.out;
  EXPECT_NE(c.out.find("1 paired"), std::string::npos) << c.out;
  // The sync's own record lies outside this folder, so the comparison covers just the user's data:
  // pairing writes neither side.
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);
  EXPECT_EQ(snapshot(cal.path()), cal_before);
  EXPECT_EQ(snapshot(book.path()), book_before);
}

TEST_F(SyncFixture, ThreeSyncsInARowChangeNothingAfterTheFirst) {
  const Day d = next_month(6);
  // The text is split in two literals because a hexadecimal escape takes every hex digit that
  // follows, and the d and e after it are such digits.
  DaySpec page = day_with(d.day, 1,
                          "M\xB2"
                          "de",
                          " 845");
  // A note of the day is an item of its own beside the appointment, which is why the drive sends
  // two files to the calendar.
  page.notes[0] = "Fødselsdag";
  put_days(d, {page});
  put_cards({{"Jensen", 0, {"Vestergade 1", "8000 Aarhus", "", "", "", "", ""}},
             {"Olsen", 1, {"", "olsen@example.org", "", "", "", "", ""}}},
            2);
  write_text(cal.path() / "s.ics", vevent("s", d.ics() + "T140000", "Server item"));
  ASSERT_EQ(sync_agenda().status, 0);
  ASSERT_EQ(sync_cards().status, 0);
  EXPECT_EQ(files(cal).size(), 3u); // the server's item and two from the drive
  EXPECT_EQ(files(book).size(), 2u);
  EXPECT_NE(agenda_text().find("Server item"), std::string::npos);
  // Taken after the first sync, which may write; from here on the agenda, the cards, the sync's
  // record and both vdirs must all stay as they are.
  const auto all_before = snapshot(drive.path() / "ZODIREDE");
  const auto state_before = snapshot(drive.path() / ".mirvo-sync");
  const auto cal_before = snapshot(cal.path()), book_before = snapshot(book.path());
  for (int i = 0; i < 2; ++i) {
    Ran a = sync_agenda(), c = sync_cards();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(a.out.find(" 3 unchanged"), std::string::npos) << a.out;
    EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), all_before);
    // The record is compared too: a sync that rewrote it with other content each time would show
    // up here.
    EXPECT_EQ(snapshot(drive.path() / ".mirvo-sync"), state_before);
    EXPECT_EQ(snapshot(cal.path()), cal_before);
    EXPECT_EQ(snapshot(book.path()), book_before);
  }
  expect_check_clean();
}

TEST_F(SyncFixture, AnEditInMirvoChangesOnlyWhatMirvoShowsOfAServerItem) {
  const Day d = next_month(7);
  // Much longer than the 30 characters the drive's line takes below, so that Mirvo shows it cut.
  // It is split after the escape for the same reason as above.
  const std::string long_summary = "Bestyrelsesm\xC3\xB8"
                                   "de i foreningen for bedre byggeri";
  // Properties Mirvo has no place for. They must come through an edit word for word.
  const std::string extra = "DESCRIPTION:Dagsorden:\\n1. Regnskab\\n2. Eventuelt\r\n"
                            "ATTENDEE;CN=Anna:mailto:anna@example.org\r\nLOCATION:Salen\r\n";
  write_text(cal.path() / "m.ics", vevent("m", d.ics() + "T100000", long_summary, extra));
  write_text(cal.path() / "n.ics", vevent("n", d.ics() + "T143000", long_summary, extra));
  ASSERT_EQ(sync_agenda().status, 0);
  const std::string shown = agenda_text();
  EXPECT_NE(shown.find("Bestyrelsesm"), std::string::npos) << shown;

  // In Mirvo: the 10 o'clock line gets another text, the 14:30 one an alarm only.
  DaySpec page = day_with(d.day, 2, "Flyttet til tirsdag");
  page.slot_times[6] = "1430";
  // The text is cut by the same conversion the sync uses, so the line reads as Mirvo would save it
  // untouched. Any other cut would count as an edit of the summary.
  page.appointments[6] = mirvo_data::to_program_text(long_summary, 30).text8;
  page.alarms[6] = "1415";
  // Replaces the page the sync wrote, as a save in Mirvo does; the two lines are found again as
  // the items m and n.
  put_days(d, {page});
  Ran r = sync_agenda();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string m = read_text(cal.path() / "m.ics"), n = read_text(cal.path() / "n.ics");
  EXPECT_NE(m.find("SUMMARY:Flyttet til tirsdag\r\n"), std::string::npos) << m;
  for (const std::string &text : {m, n}) {
    EXPECT_NE(text.find("DESCRIPTION:Dagsorden:\\n1. Regnskab\\n2. Eventuelt\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("ATTENDEE;CN=Anna:mailto:anna@example.org\r\n"), std::string::npos);
    EXPECT_NE(text.find("LOCATION:Salen\r\n"), std::string::npos);
  }
  // The summary Mirvo shows cut is not written back cut; the alarm is the change.
  EXPECT_NE(n.find("SUMMARY:" + long_summary + "\r\n"), std::string::npos) << n;
  // An alarm at 14:15 for a start at 14:30 becomes a trigger 15 minutes ahead.
  EXPECT_NE(n.find("TRIGGER:-PT15M"), std::string::npos) << n;
  Ran again = sync_agenda();
  // The vdir still holds the long summary and the drive the short one, yet both count as
  // unchanged: the cut is no difference.
  EXPECT_NE(again.out.find(" 2 unchanged"), std::string::npos) << again.out;
}

TEST_F(SyncFixture, AnItemChangedOnBothSidesKeepsBothVersions) {
  const Day d = next_month(8);
  write_text(cal.path() / "x.ics", vevent("x", d.ics() + "T090000", "Frokost"));
  put_cards({{"Berg", 0, {"11 22 33 44", "", "", "", "", "", ""}}}, 1);
  ASSERT_EQ(sync_agenda().status, 0);
  ASSERT_EQ(sync_cards().status, 0);
  ASSERT_EQ(files(book).size(), 1u);
  // The card started on the drive, so the sync chose the file's name and the test has to look it
  // up.
  const std::string vcf = files(book).front();

  // From here both sides change the same appointment and the same card, each in its own way,
  // before the next sync sees either.
  put_days(d, {day_with(d.day, 1, "Frokost med Ib")});
  write_text(cal.path() / "x.ics", vevent("x", d.ics() + "T090000", "Frokost med Kaj"));
  put_cards({{"Berg", 0, {"55 66 77 88", "", "", "", "", "", ""}}}, 1);
  std::string card = read_text(book.path() / vcf);
  // The old number and the new one are both 11 characters long; the rest of the contact stays as
  // the sync wrote it.
  card.replace(card.find("11 22 33 44"), 11, "99 00 99 00");
  write_text(book.path() / vcf, card);

  Ran a = sync_agenda(), c = sync_cards();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(a.out.find("both versions kept"), std::string::npos) << a.out;
  // The message names the version that stood on the drive, so the user can find the item again.
  EXPECT_NE(a.out.find("changed on both sides: \"Frokost med Ib\""), std::string::npos) << a.out;
  EXPECT_NE(c.out.find("changed on both sides: the card \"Berg\""), std::string::npos) << c.out;
  const std::string shown = agenda_text(), cards = cards_text();
  EXPECT_NE(shown.find("Frokost med Ib"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Frokost med Kaj"), std::string::npos) << shown;
  EXPECT_NE(cards.find("55 66 77 88"), std::string::npos) << cards;
  EXPECT_NE(cards.find("99 00 99 00"), std::string::npos) << cards;
  // The vdirs hold both versions as well: each side receives the other's as a new item.
  EXPECT_NE(all_text(cal).find("SUMMARY:Frokost med Ib"), std::string::npos);
  EXPECT_NE(all_text(cal).find("SUMMARY:Frokost med Kaj"), std::string::npos);
  EXPECT_NE(all_text(book).find("55 66 77 88"), std::string::npos);
  EXPECT_NE(all_text(book).find("99 00 99 00"), std::string::npos);
  // And the next sync finds both sides alike.
  Ran again = sync_agenda();
  // The space before the 0 keeps a count such as 10 from matching.
  EXPECT_NE(again.out.find(" 0 to the vdir"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find(" 0 to the drive"), std::string::npos) << again.out;
  expect_check_clean();
}

TEST_F(SyncFixture, ADeletionOnOneSideOfAnItemChangedOnTheOtherLosesNothing) {
  const Day d = next_month(9);
  write_text(cal.path() / "a.ics", vevent("a", d.ics() + "T080000", "Deleted in Mirvo"));
  write_text(cal.path() / "b.ics", vevent("b", d.ics() + "T120000", "Deleted on the server"));
  write_text(cal.path() / "c.ics", vevent("c", d.ics() + "T150000", "Stays"));
  ASSERT_EQ(sync_agenda().status, 0);
  // Mirvo deletes a and edits b; the server edits a and deletes b.
  DaySpec page = day_with(d.day, 4, "Edited in Mirvo");
  // Item c at three in the afternoon is written again as it was; leaving it out would be a
  // deletion too.
  page.appointments[7] = "Stays";
  put_days(d, {page});
  write_text(cal.path() / "a.ics", vevent("a", d.ics() + "T080000", "Edited on the server"));
  fs::remove(cal.path() / "b.ics");
  Ran r = sync_agenda();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string shown = agenda_text();
  // The edit wins over the deletion in both directions: a returns to the drive and b to the vdir.
  EXPECT_NE(shown.find("Edited on the server"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Edited in Mirvo"), std::string::npos) << shown;
  EXPECT_NE(all_text(cal).find("SUMMARY:Edited in Mirvo"), std::string::npos);
  EXPECT_NE(all_text(cal).find("SUMMARY:Edited on the server"), std::string::npos);

  // An unchanged item deleted on one side goes on the other.
  fs::remove(cal.path() / "c.ics");
  // One item of the three now known is missing, which is below the limit that stops a sync, so the
  // deletion is carried out without --force.
  ASSERT_EQ(sync_agenda().status, 0);
  EXPECT_EQ(agenda_text().find("Stays"), std::string::npos);
}

TEST_F(SyncFixture, AVdirThatSuddenlyListsNothingDeletesNothingWithoutForce) {
  const Day d = next_month(10);
  // The four items are needed to tell a single deletion from a lost side.
  DaySpec page;
  page.day = d.day;
  for (int s = 0; s < 4; ++s)
    page.appointments[static_cast<std::size_t>(s)] = "Item " + std::to_string(s);
  put_days(d, {page});
  ASSERT_EQ(sync_agenda().status, 0);
  ASSERT_EQ(files(cal).size(), 4u);
  const auto drive_before = snapshot(drive.path() / "ZODIREDE");

  // A download that failed half-way left one item; one that failed at once none.
  for (const std::string &f : files(cal))
    if (f != files(cal).front()) fs::remove(cal.path() / f);
  // Three of the four known items are missing, more than half, so the sync refuses, names the
  // option that overrides it and leaves the drive alone.
  Ran some = sync_agenda();
  EXPECT_EQ(some.status, 1);
  EXPECT_NE(some.err.find("--force"), std::string::npos) << some.err;
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);
  fs::remove(cal.path() / files(cal).front());
  // The refusal above has not changed the record, so all four are still known and all four are
  // missing now.
  Ran none = sync_agenda();
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);

  // With the option the same empty vdir is taken at its word, and the drive's appointments go.
  Ran forced = sync_agenda({"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(agenda_text().find("Item "), std::string::npos);
}

TEST_F(SyncFixture, ACardEditedInMirvoKeepsThePropertiesMirvoDoesNotShow) {
  // Three numbers of different types, a folded photo and a property of a client's own: what the
  // card on the drive shows is less than what the contact holds.
  const std::string contact =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:k\r\nFN:Karen Blixen\r\nN:Blixen;Karen;;;\r\n"
      "TEL;TYPE=WORK:+45 11 11 11 11\r\nTEL;TYPE=CELL:+45 22 22 22 22\r\n"
      "TEL;TYPE=HOME:+45 33 33 33 33\r\nEMAIL:karen@example.org\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP////////////////////\r\n"
      " //////////////////////////////////////////////////////////////8=\r\n"
      "NOTE:Forfatter\r\nX-CUSTOM:kept\r\nEND:VCARD\r\n";
  write_text(book.path() / "k.vcf", contact);
  ASSERT_EQ(sync_cards().status, 0);
  const std::string shown = cards_text();
  // The mobile number is shown with a word before it, so the edit below has to keep that word for
  // the line to be known as the same one.
  ASSERT_NE(shown.find("Mobil +45 22 22 22 22"), std::string::npos) << shown;

  // In Mirvo the mobile number changes and an empty line gets a text.
  put_cards({{"Karen Blixen",
              0,
              {"+45 11 11 11 11", "Mobil +45 44 44 44 44", "+45 33 33 33 33", "karen@example.org",
               "Forfatter", "Rungstedlund"}}},
            1);
  ASSERT_EQ(sync_cards().status, 0);
  // The record changed: find the card again by its title.
  const std::string now = read_text(book.path() / "k.vcf");
  // The new number goes back to the property it came from, with its type, and the word shown
  // before it on the card is left out.
  EXPECT_NE(now.find("TEL;TYPE=CELL:+45 44 44 44 44\r\n"), std::string::npos) << now;
  // The number was replaced and not added beside the old one.
  EXPECT_EQ(now.find("22 22 22 22"), std::string::npos) << now;
  for (const char *kept : {"TEL;TYPE=WORK:+45 11 11 11 11\r\n", "TEL;TYPE=HOME:+45 33 33 33 33\r\n",
                           "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//",
                           "X-CUSTOM:kept\r\n", "N:Blixen;Karen;;;\r\n", "UID:k\r\n"})
    EXPECT_NE(now.find(kept), std::string::npos) << kept << "\n" << now;
  // The sixth line was empty and belonged to no property, so its text joins the note after a line
  // break, written as a backslash and n.
  EXPECT_NE(now.find("NOTE:Forfatter\\nRungstedlund\r\n"), std::string::npos) << now;
}

TEST_F(SyncFixture, AStreetEditedInMirvoChangesTheStreetOfTheAddress) {
  // The address is split by semicolons: the third part is the street, then come town, region,
  // postcode and country. The prefix "item1." ties the label to the address, and losing it from
  // either would part them.
  write_text(book.path() / "a.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:a\r\nFN:Ib Berg\r\n"
                                    "item1.ADR;TYPE=home:;;Gammel Vej 1;Aarhus;;8000;Danmark\r\n"
                                    "item1.X-ABLABEL:home\r\nEND:VCARD\r\n");
  ASSERT_EQ(sync_cards().status, 0);
  ASSERT_NE(cards_text().find("8000 Aarhus"), std::string::npos) << cards_text();
  // The postcode and town stay as shown and only the street line differs. It contains a comma,
  // which has a meaning of its own in a contact file.
  put_cards({{"Ib Berg", 0, {"Ny Vej 2, 1. th", "8000 Aarhus", "Danmark"}}}, 1);
  ASSERT_EQ(sync_cards().status, 0);
  const std::string now = read_text(book.path() / "a.vcf");
  // Only the third part has changed, with its comma escaped, while the group, the type and the
  // other parts are as they were.
  EXPECT_NE(now.find("item1.ADR;TYPE=home:;;Ny Vej 2\\, 1. th;Aarhus;;8000;Danmark\r\n"),
            std::string::npos)
      << now;
  EXPECT_NE(now.find("item1.X-ABLABEL:home\r\n"), std::string::npos) << now;
  // The new street was recognised as part of the address and did not end up as loose text in a
  // note.
  EXPECT_EQ(now.find("NOTE"), std::string::npos) << now;
  Ran again = sync_cards();
  EXPECT_NE(again.out.find(" 1 unchanged"), std::string::npos) << again.out;
}

TEST_F(SyncFixture, ARecurringSeriesShowsOnEveryDayAndAnEditOfOneDayBecomesItsOverride) {
  // Weekly from the 1st gives the 1st, 8th, 15th and 22nd, which lie in one month and so in one
  // agenda file.
  const Day d = next_month(1);
  // Weekly on four days; the server moved the third to 16:00.
  char third[16];
  std::snprintf(third, sizeof third, "%04d%02d%02d", d.year, d.month, 15);
  // The second event has the same UID and names by RECURRENCE-ID the start it replaces, nine
  // o'clock on the 15th, although it takes place at 16:00. The series gives an end and not a
  // duration, so that a later check can see the end move.
  const std::string series = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Server//EN\r\n"
                             "BEGIN:VEVENT\r\nUID:r\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" +
                             d.ics() + "T090000\r\nDTEND:" + d.ics() +
                             "T100000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Kor\r\n"
                             "DESCRIPTION:Sopran og alt\r\nEND:VEVENT\r\n"
                             "BEGIN:VEVENT\r\nUID:r\r\nDTSTAMP:20240101T000000Z\r\nRECURRENCE-ID:" +
                             std::string(third) + "T090000\r\nDTSTART:" + third +
                             "T160000\r\nDURATION:PT1H\r\nSUMMARY:Kor\r\nEND:VEVENT\r\n"
                             "END:VCALENDAR\r\n";
  write_text(cal.path() / "r.ics", series);
  ASSERT_EQ(sync_agenda().status, 0);
  const std::string shown = agenda_text();
  for (int day : {1, 8, 22}) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, day);
    // The date stands in a heading and the first appointment of that day on the next line. The 13
    // characters compared are two spaces, the time, two spaces, the title and the line end.
    const std::size_t at = shown.find(date);
    ASSERT_NE(at, std::string::npos) << date << "\n" << shown;
    EXPECT_EQ(shown.compare(shown.find('\n', at) + 1, 13, "  09:00  Kor\n"), 0) << shown;
  }
  char moved[16];
  std::snprintf(moved, sizeof moved, "%04d-%02d-15", d.year, d.month);
  EXPECT_EQ(shown.compare(shown.find('\n', shown.find(moved)) + 1, 13, "  16:00  Kor\n"), 0)
      << shown;

  // In Mirvo the second occurrence gets another text.
  Day second = d;
  second.day = 8;
  std::vector<DaySpec> pages;
  // All four days are written again, since a page left out would delete its occurrence. Only the
  // 8th differs from what the sync put there.
  for (int day : {1, 8, 15, 22}) {
    DaySpec p;
    p.day = day;
    // The pages are numbered 0 to 3 in the order they are added.
    p.slot = static_cast<int>(pages.size());
    if (day == 15) {
      p.slot_times[8] = "1600";
      p.appointments[8] = "Kor";
    } else {
      p.appointments[1] = day == 8 ? "Kor aflyst" : "Kor";
    }
    pages.push_back(p);
  }
  put_days(d, pages);
  ASSERT_EQ(sync_agenda().status, 0);
  // The series itself must be untouched: its rule, title and description still follow one another
  // as before, and the edit stands in an event beside it.
  const std::string now = read_text(cal.path() / "r.ics");
  EXPECT_NE(now.find("RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Kor\r\nDESCRIPTION:Sopran og alt\r\n"),
            std::string::npos)
      << now;
  // The override names the start the series reckons for that day, which is how a calendar program
  // knows which occurrence it replaces.
  EXPECT_NE(now.find("RECURRENCE-ID:" + second.ics() + "T090000\r\n"), std::string::npos) << now;
  EXPECT_NE(now.find("SUMMARY:Kor aflyst\r\n"), std::string::npos) << now;
  // Its end moves with its start: the occurrence keeps its hour.
  EXPECT_NE(now.find("DTEND:" + second.ics() + "T100000\r\n"), std::string::npos) << now;
  // The override keeps what the series holds besides: the description is there twice.
  const std::size_t first = now.find("DESCRIPTION:Sopran og alt");
  EXPECT_NE(now.find("DESCRIPTION:Sopran og alt", first + 1), std::string::npos) << now;
  // Each occurrence is counted as an item, the moved one and the edited one among them.
  Ran again = sync_agenda();
  EXPECT_NE(again.out.find(" 4 unchanged"), std::string::npos) << again.out;

  // Deleting one occurrence in Mirvo excludes it from the series.
  pages[3].appointments[1].clear();
  put_days(d, pages);
  ASSERT_EQ(sync_agenda().status, 0);
  Day fourth = d;
  fourth.day = 22;
  // The series stays and gets an exception date equal to the occurrence's start; a deletion of the
  // file would have taken all four days.
  EXPECT_NE(read_text(cal.path() / "r.ics").find("EXDATE:" + fourth.ics() + "T090000\r\n"),
            std::string::npos);
}

TEST_F(SyncFixture, HostileVdirItemsAreLeftAsTheyAreAndDeleteNothing) {
  const Day d = next_month(14);
  put_days(d, {day_with(d.day, 1, "Stays on the drive")});
  put_cards({{"Hansen", 0, {"22"}}}, 1);
  // Makes the drive's items known in both vdirs first. Only a known item can be mistaken for
  // deleted or changed when its file turns unreadable.
  ASSERT_EQ(sync_agenda().status, 0);
  ASSERT_EQ(sync_cards().status, 0);
  ASSERT_EQ(files(cal).size(), 1u);
  const std::string item = files(cal).front(), contact = files(book).front();
  // The drive's items turn into what no reader takes: a link out of the vdir, a folder, a
  // broken file and bytes that are no text; and an address book item with two contacts.
  TempDir outside;
  write_text(outside.path() / "secret.ics", vevent("s", d.ics() + "T100000", "Outside"));
  // The link takes the name of the known item, so the sync looks for that item and meets the link.
  fs::remove(cal.path() / item);
  fs::create_symlink(outside.path() / "secret.ics", cal.path() / item);
  fs::create_directories(cal.path() / "folder.ics");
  write_text(cal.path() / "broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
  write_bytes(cal.path() / "bytes.ics", {0xFF, 0x00, 0xFE, 0x01});
  // This overwrites the known contact. Taking either of the two as the whole item would change the
  // card or lose the other.
  write_text(book.path() / contact, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Hansen\r\nEND:VCARD\r\n"
                                    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Other\r\nEND:VCARD\r\n");
  const auto drive_before = snapshot(drive.path() / "ZODIREDE");
  Ran a = sync_agenda(), c = sync_cards();
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(c.status, 0) << c.err;
  // Each file passed over is named on the error output, so the user can tell why an item does not
  // move.
  for (const std::string &name : {item, std::string("broken.ics"), std::string("bytes.ics")})
    EXPECT_NE(a.err.find(name), std::string::npos) << name << "\n" << a.err;
  EXPECT_NE(c.err.find("more than one contact"), std::string::npos) << c.err;
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);
  EXPECT_EQ(agenda_text().find("Outside"), std::string::npos);
  // The link is neither replaced by a file nor removed, and the next check but one shows that
  // nothing was written through it.
  EXPECT_TRUE(fs::is_symlink(cal.path() / item));
  EXPECT_EQ(read_text(outside.path() / "secret.ics").find("Stays"), std::string::npos);
}

// An import passes over a time it cannot read; a sync does not: the item would look gone
// or changed, and the drive's appointment would go with it. It is left as it is, and told.
TEST_F(SyncFixture, AnItemWhoseTimeCannotBeReadIsLeftAsItIs) {
  const Day d = next_month(9);
  // The file's name serves as UID and title, so the items are told apart in the output. The first
  // letter gives the one event ten o'clock and the other two o'clock.
  for (const char *name : {"start.ics", "alarm.ics"})
    write_text(cal.path() / name,
               vevent(name, d.ics() + (name[0] == 's' ? "T100000" : "T140000"), name,
                      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"));
  ASSERT_EQ(sync_agenda().status, 0);
  const std::string shown = agenda_text();
  ASSERT_NE(shown.find("start.ics"), std::string::npos) << shown;
  // Two o'clock less the ten minutes of the trigger is 13:50.
  ASSERT_NE(shown.find("alarm.ics  [alarm 13:50]"), std::string::npos) << shown;
  // Swaps one piece of text in an item for another. The assertion leaves only this lambda when the
  // piece is missing, not the test around it.
  auto broken = [&](const char *name, const std::string &from, const std::string &to) {
    std::string text = read_text(cal.path() / name);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    write_text(cal.path() / name, text.replace(at, from.size(), to));
  };
  // A time of day needs six digits in iCalendar, and four are left here.
  broken("start.ics", "DTSTART:" + d.ics() + "T100000", "DTSTART:" + d.ics() + "T1000");
  broken("alarm.ics", "TRIGGER:-PT10M", "TRIGGER:ten minutes before");
  const auto drive_before = snapshot(drive.path() / "ZODIREDE");
  Ran a = sync_agenda();
  EXPECT_EQ(a.status, 0) << a.err;
  // The messages give file and line. The start is the seventh line of the event built above; the
  // alarm's lines begin at the tenth, so its trigger is the twelfth.
  for (const char *said : {"start.ics:7: DTSTART", "alarm.ics:12: TRIGGER"})
    EXPECT_NE(a.err.find(said), std::string::npos) << said << "\n" << a.err;
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);
  // Both appointments are still there with their times, and the alarm too, though its trigger can
  // no longer be read.
  EXPECT_EQ(agenda_text(), shown);
}

TEST_F(SyncFixture, ADriveThatNamesAVdirsyncerConfigurationOfItsOwnDoesNotGetItRun) {
  // A drive from elsewhere says it was set up with a configuration in it: vdirsyncer would
  // run that configuration's commands. A vdirsyncer that tells when it runs stands in.
  TempDir bin, config;
  const fs::path ran = bin.path() / "ran";
  write_text(bin.path() / "vdirsyncer", "#!/bin/sh\ntouch " + ran.string() + "\n");
  fs::permissions(bin.path() / "vdirsyncer", fs::perms::owner_all);
  fs::create_directories(drive.path() / ".mirvo-sync");
  write_text(drive.path() / ".mirvo-sync" / "evil.conf", "[general]\n");
  // The drive's own note of which configuration it was set up with. It is plain data on the drive,
  // and here it points at a file on the same drive.
  write_text(drive.path() / ".mirvo-sync" / "vdirsyncer-config",
             (drive.path() / ".mirvo-sync" / "evil.conf").string() + "\n");
  // A recorded pair is the kind and name, a tab and the vdir's folder.
  write_text(drive.path() / ".mirvo-sync" / "pairs",
             "agenda STANDARD\t" + cal.path().string() + "\n");
  const std::string path = bin.path().string() + ":" + std::getenv("PATH");
  // The configuration directory is a new, empty one, so on this computer the user has neither set
  // anything up nor allowed a vdir.
  Ran r = run_program({"env", "PATH=" + path, "XDG_CONFIG_HOME=" + config.path().string(),
                       MIRVO_DATA_BINARY, "sync", "--drive", drive.path().string()},
                      bin.path());
  EXPECT_FALSE(fs::exists(ran));
  // Nor is the pair it names synced before the user pairs that vdir here.
  EXPECT_NE(r.err.find("not paired by you"), std::string::npos) << r.out << r.err;
  // Pairing by name on the command line is the user's own consent, and it is kept in this
  // configuration directory, not on the drive.
  r = run_program({"env", "XDG_CONFIG_HOME=" + config.path().string(), MIRVO_DATA_BINARY, "sync",
                   "agenda", "STANDARD", cal.path().string(), "--add", "--drive",
                   drive.path().string()},
                  bin.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // With the user's own configuration from the set-up it runs, before and after.
  const fs::path own = config.path() / "mirvo" / "vdirsyncer.conf";
  fs::create_directories(own.parent_path());
  write_text(own, "[general]\n");
  write_text(drive.path() / ".mirvo-sync" / "vdirsyncer-config", own.string() + "\n");
  r = run_program({"env", "PATH=" + path, "XDG_CONFIG_HOME=" + config.path().string(),
                   MIRVO_DATA_BINARY, "sync", "--drive", drive.path().string()},
                  bin.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(ran));
}

TEST_F(SyncFixture, ADryRunTellsWhatWouldGoEachWayAndChangesNothing) {
  const Day d = next_month(4);
  put_days(d, {day_with(d.day, 0, "Fra Mirvo")});
  write_text(cal.path() / "s.ics", vevent("s", d.ics() + "T120000", "Fra serveren"));
  const auto drive_before = snapshot(drive.path() / "ZODIREDE");
  const auto cal_before = snapshot(cal.path());
  Ran r = sync_agenda({"--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Both directions are counted as a real sync would count them, with the new items in brackets,
  // but in the conditional.
  EXPECT_NE(r.out.find("would send 1 to the vdir (1 new), 1 to the drive (1 new)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), drive_before);
  EXPECT_EQ(snapshot(cal.path()), cal_before);
  // Not even the record of the sync is written, so the next real run starts as if this one had not
  // been.
  EXPECT_FALSE(fs::exists(drive.path() / ".mirvo-sync" / "agenda-5354414e44415244.state"));
}

TEST_F(SyncFixture, SyncRefusesWhileMirvoHasTheDriveAndTellsWhy) {
  // A Mirvo holds the drive's lock.
  const std::string lock = (drive.path() / ".mirvo-lock").string();
  // The file is created if the drive has none yet. The lock belongs to this open file, so whoever
  // opens the same path anew meets it as another holder's.
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto before = snapshot(drive.path() / "ZODIREDE");
  write_text(cal.path() / "a.ics", vevent("a", next_month(3).ics() + "T100000", "X"));
  Ran r = sync_agenda();
  ::close(fd);
  EXPECT_EQ(r.status, 1);
  // The message has to say who has the drive and what to do about it, not just that the sync
  // failed.
  EXPECT_NE(r.err.find("in use by Mirvo"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("then sync"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(drive.path() / "ZODIREDE"), before);
}

TEST_F(SyncFixture, ALockHeldForAMomentAsTheAlarmServiceHoldsItIsWaitedFor) {
  const std::string lock = (drive.path() / ".mirvo-lock").string();
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Closing the only descriptor lets go of the lock, 300 milliseconds after the sync below may
  // have begun to wait for it.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
  });
  write_text(cal.path() / "a.ics", vevent("a", next_month(3).ics() + "T100000", "Efter ventetid"));
  Ran r = sync_agenda();
  // Joined before the checks, since a thread object destroyed unjoined ends the whole program.
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(agenda_text().find("Efter ventetid"), std::string::npos);
}

// A drive from someone else names a folder of this user's as a vdir: a plain sync writes
// nothing into it and deletes nothing there until the user pairs it on this computer.
TEST_F(SyncFixture, APairThatCameWithADriveFromElsewhereTouchesNoFolderOfTheUsers) {
  // The drive has an item to send and the folder one to fetch, so a sync in either direction would
  // leave a trace.
  const Day d = next_month(12);
  put_days(d, {day_with(d.day, 4, "Fremmed")});
  TempDir users, elsewhere;
  write_text(users.path() / "keep.ics", vevent("keep", d.ics() + "T090000", "Mine"));
  const std::string link = (elsewhere.path() / "calendar").string();
  // The same folder by another path: a link must not get round the question of whether the user
  // has paired it.
  fs::create_directory_symlink(users.path(), link);
  fs::create_directories(drive.path() / ".mirvo-sync");
  for (const std::string &named : {users.path().string(), link}) {
    SCOPED_TRACE(named);
    write_text(drive.path() / ".mirvo-sync" / "pairs", "agenda STANDARD\t" + named + "\n");
    Ran r = run_tool({"sync", "--drive", drive.path().string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("not paired by you"), std::string::npos) << r.err;
    // Still the one file, so nothing was written there, and the next line shows that nothing was
    // read onto the drive.
    EXPECT_EQ(files(users), std::vector<std::string>{"keep.ics"});
    EXPECT_EQ(agenda_text().find("Mine"), std::string::npos);
  }
  // Paired here once, the same recorded pair syncs.
  ASSERT_EQ(run_tool({"sync", "agenda", "STANDARD", users.path().string(), "--add", "--drive",
                      drive.path().string()})
                .status,
            0);
  // Puts the pair back just as the foreign drive had it. What has changed is the user's own
  // configuration, and that decides.
  write_text(drive.path() / ".mirvo-sync" / "pairs",
             "agenda STANDARD\t" + users.path().string() + "\n");
  Ran r = run_tool({"sync", "--drive", drive.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The user's file and the drive's appointment.
  EXPECT_EQ(files(users).size(), 2u);
}

TEST_F(SyncFixture, APairRecordedWithTheDriveSyncsFromACopyOfTheDrive) {
  const Day d = next_month(11);
  put_days(d, {day_with(d.day, 3, "Kopi")});
  Ran add = run_tool({"sync", "agenda", "STANDARD", cal.path().string(), "--add", "--drive",
                      drive.path().string()});
  ASSERT_EQ(add.status, 0) << add.err;
  // Recording the pair has synced it as well, so the item is in the vdir before the drive is
  // copied.
  ASSERT_EQ(files(cal).size(), 1u);
  // A copy of the drive, and a server edit: the copy's sync knows the item.
  TempDir copy;
  // Copies the sync's own folder too, and with it the pair and the record of what was last alike.
  fs::copy(drive.path(), copy.path(), fs::copy_options::recursive);
  const std::string f = files(cal).front();
  std::string text = read_text(cal.path() / f);
  // The 12 characters are the property name, its colon and the title.
  text.replace(text.find("SUMMARY:Kopi"), 12, "SUMMARY:Kopi 2");
  write_text(cal.path() / f, text);
  Ran r = run_tool({"sync", "--drive", copy.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // One to the drive and none of them new: the copy's record knew the item, so the edit changes
  // the appointment in place instead of adding a second.
  EXPECT_NE(r.out.find("1 to the drive (0 new)"), std::string::npos) << r.out;
  EXPECT_EQ(files(cal).size(), 1u);
}

TEST_F(SyncFixture, APairWithAnotherVdirThanTheLastSyncPairsAndDeletesNothing) {
  const Day d = next_month(13);
  put_days(d, {day_with(d.day, 2, "Bliver")});
  // Leaves a record that ties the appointment to an item in the first vdir.
  ASSERT_EQ(sync_agenda().status, 0);
  ASSERT_EQ(files(cal).size(), 1u);
  // The same agenda with a new, nearly empty calendar: its one item is no deletion of the
  // other's.
  TempDir other;
  write_text(other.path() / "o.ics", vevent("o", d.ics() + "T150000", "Andet"));
  // The other vdir lacks that item. Read against the old record it would look deleted there, and
  // the drive's appointment would go; with another folder the record is not used that way.
  Ran r = run_tool(
      {"sync", "agenda", "STANDARD", other.path().string(), "--drive", drive.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("deletes nothing"), std::string::npos) << r.out;
  const std::string shown = agenda_text();
  EXPECT_NE(shown.find("Bliver"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Andet"), std::string::npos) << shown;
  // Then it syncs with that one as with any.
  Ran again = run_tool(
      {"sync", "agenda", "STANDARD", other.path().string(), "--drive", drive.path().string()});
  // The appointment that was on the drive and the one from the new calendar are both known from
  // the sync before.
  EXPECT_NE(again.out.find(" 2 unchanged"), std::string::npos) << again.out;
}

} // namespace
} // namespace tools_test
