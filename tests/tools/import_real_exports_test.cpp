// What real calendars and address books write, imported: Outlook's, Lotus Notes' and Apple's
// time zones (checked against an independent iCalendar reader), properties and rows that can
// be read only in part, byte-order marks and UTF-16, the columns of common address books,
// and a second import or a round trip that must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "mirvo_data/import.h"
#include "platform/core/charset.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace tools_test;
using namespace mirvo_data;

// Drives the import code in two ways and checks what comes out. Some tests call read_ics,
// read_vcards or read_csv_cards in this process and compare the occurrences, cards and notices
// they return. Others start the mirvo-data program on a temporary drive and compare its output,
// its exit status and the files it leaves. The local zone is an input to both: LocalZone sets it
// around a direct read_ics call, and a child process gets it through /usr/bin/env. Tests of a
// repeated import run on one drive from start to end, because the counts of entries already there
// come from the run before.
const fs::path kFixtures = fs::path(MIRVO_SOURCE_DIR) / "tests" / "tools" / "fixtures";

// The words put in front make env set the zone and then start the program, so the result does not
// hang on the zone of the machine. The list is taken by value, which lets a test keep one constant
// argument list and run it twice.
Ran data_tool(std::vector<std::string> args, const fs::path &drive, const fs::path &scratch) {
  args.insert(args.begin(), {"/usr/bin/env", "TZ=Europe/Copenhagen", MIRVO_DATA_BINARY});
  args.push_back("--drive");
  args.push_back(drive.string());
  return run_program(args, scratch);
}

// Sets TZ for this process as long as the object lives and puts the earlier state back at the end
// of its block. It must be made before the reading it is meant for. The environment belongs to the
// whole process, so two of these may nest but not overlap in threads.
class LocalZone {
public:
  explicit LocalZone(const char *zone) {
    // The value is copied into a string before setenv runs, because the pointer from getenv may no
    // longer hold after the variable is changed.
    if (const char *old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // An unset TZ is restored as unset and not as an empty text: without the variable the machine's
  // own zone holds, while an empty one is read as UTC. The tzset at the end is needed for the C
  // library to take up the restored value.
  ~LocalZone() {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  // Without a value when TZ was not set at the start, which is what the destructor tells apart
  // from a TZ that was set but empty.
  std::optional<std::string> saved_;
};

// The flag given to parse_day says which end of the range is read. With "2027-01" for both ends
// the range still takes in 11 January, as the RRULE test needs, so a month given as the last day
// reaches on into that month. A day that cannot be read fails the test, but the range is returned
// all the same.
IcsRange range_of(const char *from, const char *to) {
  IcsRange range;
  EXPECT_TRUE(parse_day(from, false, range.first_day));
  EXPECT_TRUE(parse_day(to, true, range.last_day));
  range.singles_too = true;
  return range;
}

// "YYYY-MM-DD HH:MM SUMMARY" for each occurrence, sorted, as the independent reader prints.
std::vector<std::string> occurrences(const IcsRead &read) {
  std::vector<std::string> out;
  for (const Occurrence &o : read.items) {
    // An occurrence holds its day as a running day number, so it has to be turned into year, month
    // and day before it can be printed.
    int y = 0, m = 0, d = 0;
    civil_from_days(o.day, y, m, d);
    char b[32];
    // The time is kept as minutes from midnight: 615 is printed as 10:15. An all-day item has the
    // word all-day in its place, and its minute is not looked at.
    if (o.all_day)
      std::snprintf(b, sizeof b, "%04d-%02d-%02d all-day", y, m, d);
    else
      std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", y, m, d, o.minute / 60, o.minute % 60);
    out.push_back(std::string(b) + " " + o.summary);
  }
  // The fields have a fixed width with leading zeros, so sorting the texts also sorts the times.
  // On one day the timed items come before the all-day ones, since digits sort before letters. The
  // reader these lines are compared with has to print in the same order, as its lines are not
  // sorted here.
  std::sort(out.begin(), out.end());
  return out;
}

// The line number must match exactly, but the text need only occur somewhere in the notice, so a
// case can give just the part that matters. One fitting notice is enough; tests that allow no
// others also compare the number of notices.
bool has_notice(const std::vector<Notice> &notices, int line, const std::string &text) {
  return std::any_of(notices.begin(), notices.end(), [&](const Notice &n) {
    return n.line == line && n.text.find(text) != std::string::npos;
  });
}

// Used only as the message of a failed check, to show what was said instead of the notice looked
// for.
std::string notices_text(const std::vector<Notice> &notices) {
  std::string s;
  for (const Notice &n : notices)
    s += std::to_string(n.line) + ": " + n.text + "\n";
  return s;
}

// [SECTION] Time zones against an independent reader

TEST(RealExports, TimesMatchAnIndependentReaderOnOutlookLotusAndAppleZones) {
  // The import of the three Python modules is tried first. Where it fails, the test prints a line
  // and returns, and so counts as passed and not as failed on a machine without them.
  if (std::system("/usr/bin/python3 -c 'import icalendar, dateutil, zoneinfo' 2>/dev/null") != 0) {
    std::cout
        << "[  SKIPPED ] needs python3-icalendar and python3-dateutil (installed by ./test)\n";
    return;
  }
  TempDir scratch;
  // Outlook's zone with a comma in its name and a UTC RECURRENCE-ID, Lotus Notes' zone rule
  // with BYHOUR and BYMINUTE, Apple's series with a UTC EXDATE and a structured location
  // that cannot be read, a Google export, and events whose own rules give their hours and
  // minutes (BYHOUR, BYMINUTE) in a zone, across its change to summer time, floating and in UTC.
  for (const char *name :
       {"outlook_zone.ics", "lotus_zone.ics", "apple_zone.ics", "calendar.ics", "rule_hours.ics"})
    for (const char *zone : {"Europe/Copenhagen", "America/Los_Angeles"}) {
      SCOPED_TRACE(std::string(name) + " in " + zone);
      const fs::path file = kFixtures / name;
      // The script is given the same zone through its environment as LocalZone gives this process
      // below, and the same days: 1 January to 30 June is what "2027-01" to "2027-06" means to
      // range_of.
      Ran python = run_program({"/usr/bin/env", std::string("TZ=") + zone, "/usr/bin/python3",
                                (kFixtures.parent_path() / "ics_times.py").string(), file.string(),
                                "2027-01-01", "2027-06-30"},
                               scratch.path());
      // The test stops here when the script fails, since its output would then be no measure for
      // the comparison.
      ASSERT_EQ(python.status, 0) << python.err;
      std::vector<std::string> want;
      std::istringstream lines(python.out);
      for (std::string l; std::getline(lines, l);)
        want.push_back(l);
      // Two readers that both find nothing would agree. At least three lines are asked for, so
      // that a fixture that yields next to nothing cannot pass.
      ASSERT_GT(want.size(), 2u);
      LocalZone local(zone);
      IcsRead read = read_ics(read_text(file), range_of("2027-01", "2027-06"));
      EXPECT_EQ(occurrences(read), want);
      // Equal times are not enough: a notice that something is unknown here fails the test even
      // when each occurrence falls on the expected minute.
      for (const Notice &n : read.notices)
        EXPECT_EQ(n.text.find("is unknown here"), std::string::npos) << n.text;
    }
}

// Each rule has COUNT=2 and DTSTART, Monday the 4th, counts as the first of both. The Monday rule
// gives the 4th and the 11th, and the Thursday rule the 4th and the 7th. The 4th, which both give,
// is listed once, and the 14th is not reached.
TEST(RealExports, EveryRruleOfAnEventGivesItsOccurrences) {
  LocalZone local("UTC");
  IcsRead read = read_ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:Hold\n"
                          "DTSTART:20270104T100000\nRRULE:FREQ=WEEKLY;COUNT=2;BYDAY=MO\n"
                          "RRULE:FREQ=WEEKLY;COUNT=2;BYDAY=TH\nEND:VEVENT\nEND:VCALENDAR\n",
                          range_of("2027-01", "2027-01"));
  EXPECT_EQ(occurrences(read),
            (std::vector<std::string>{"2027-01-04 10:00 Hold", "2027-01-07 10:00 Hold",
                                      "2027-01-11 10:00 Hold"}));
}

// [SECTION] Lenient reading

TEST(RealExports, AnIcalendarPropertyReadOnlyInPartIsPassedOverWithANote) {
  struct Case {
    const char *name;
    std::string event;
    // Empty when the whole event is to be left out. Otherwise it shows that the good part still
    // counts: in "20270105T100000,soon" the first date does take away the occurrence of 5 January,
    // though the second is dropped.
    std::vector<std::string> want;
    int line; // of the notice
    const char *says;
  } cases[] = {
      {"a parameter without a name",
       "DTSTART:20270104T100000\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hauptstraße "
       "1-5\\; 4041 Linz:geo:48.3,14.2\n",
       {"2027-01-04 10:00 x"},
       6,
       "X-APPLE-STRUCTURED-LOCATION: a parameter without a name; the property is passed over"},
      {"a date with a Z",
       "DTSTART;VALUE=DATE:20270104\nRDATE;VALUE=DATE:20270106Z\n",
       {"2027-01-04 all-day x", "2027-01-06 all-day x"},
       6,
       "RDATE \"20270106Z\": a date with a Z, read as the date"},
      {"an empty EXDATE",
       "DTSTART:20270104T100000\nRRULE:FREQ=DAILY;COUNT=2\nEXDATE:\n",
       {"2027-01-04 10:00 x", "2027-01-05 10:00 x"},
       7,
       "an empty EXDATE; passed over"},
      {"an EXDATE that is no date",
       "DTSTART:20270104T100000\nRRULE:FREQ=DAILY;COUNT=2\nEXDATE:20270105T100000,soon\n",
       {"2027-01-04 10:00 x"},
       7,
       "EXDATE \"soon\" is not a date or a date-time; left out"},
      {"a used property with a broken parameter",
       "DTSTART;X-P=\"a:20270104T100000\n",
       {"2027-01-04 10:00 x"},
       5,
       "DTSTART: a parameter value without its closing quote; its value is read as it stands"},
      {"a DTSTART that is no date",
       "DTSTART:2027-01-04\n",
       {},
       5,
       "DTSTART \"2027-01-04\" is not a date or a date-time; the event is left out"},
      {"30 February", "DTSTART;VALUE=DATE:20270230\n", {}, 5, "the event is left out"},
      {"a DTEND that is no date",
       "DTSTART:20270104T100000\nDTEND:tomorrow\n",
       {"2027-01-04 10:00 x"},
       6,
       "DTEND \"tomorrow\" is not a date or a date-time; read as no end"},
      {"a DURATION that is none",
       "DTSTART;VALUE=DATE:20270104\nDURATION:1H\n",
       {"2027-01-04 all-day x"},
       6,
       "DURATION \"1H\" is not a duration; read as no end"},
      {"a TRIGGER that is no duration",
       "DTSTART:20270104T100000\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:soon\nEND:VALARM\n",
       {"2027-01-04 10:00 x"},
       8,
       "TRIGGER \"soon\" is not a duration; the alarm is left out"},
      {"a RECURRENCE-ID that is no date",
       "DTSTART:20270104T100000\nRECURRENCE-ID:20270104T1000\n",
       {},
       6,
       "RECURRENCE-ID \"20270104T1000\" is not a date or a date-time; the changed occurrence "
       "is left out"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LocalZone local("UTC");
    // UTC is set and the event's times have no zone of their own, so they come out as they are
    // written.
    IcsRead read = read_ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:x\n" + c.event +
                                "END:VEVENT\nEND:VCALENDAR\n",
                            range_of("2027-01", "2027-01"));
    EXPECT_EQ(occurrences(read), c.want);
    // The notice is looked for with its line, because a person with a large export needs the place
    // as much as the reason.
    EXPECT_TRUE(has_notice(read.notices, c.line, c.says)) << notices_text(read.notices);
  }
}

// One broken time leaves out its event at most, never the file; the same import again adds
// nothing.
TEST(RealExports, AnEventWithABrokenTimeIsLeftOutAndTheRestImportedOnce) {
  TempDir files;
  DriveDir drive;
  const fs::path file = files.path() / "broken.ics";
  // Three events, each with its own fate: the first has a DURATION that is none and the third a
  // DTEND without seconds, and both are kept without an end. The second starts at hour 25 and has
  // no usable start, so it is left out.
  write_text(file, "BEGIN:VCALENDAR\r\n"
                   "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Morgenmøde\r\nDTSTART:20270104T090000\r\n"
                   "DURATION:en time\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Tandlæge\r\nDTSTART:20270105T250000\r\n"
                   "END:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Frokost\r\nDTSTART:20270106T120000\r\n"
                   "DTEND:20270106T1300\r\nEND:VEVENT\r\n"
                   "END:VCALENDAR\r\n");
  const std::vector<std::string> import = {"import", "agenda",  "STANDARD", file.string(),
                                           "--from", "2027-01", "--to",     "2027-01"};
  Ran r = data_tool(import, drive.path(), files.path());
  // A file with broken times still counts as imported: the status is 0, and the notices are part
  // of the ordinary output.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string &said :
       {file.string() + ":6: DURATION \"en time\" is not a duration; read as no end",
        file.string() + ":11: DTSTART \"20270105T250000\" is not a date or a date-time; the "
                        "event is left out",
        file.string() + ":17: DTEND \"20270106T1300\" is not a date or a date-time; read as no "
                        "end",
        std::string("Added 2 items on 2 days")})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  Ran shown = data_tool({"agenda", "STANDARD"}, drive.path(), files.path());
  EXPECT_NE(shown.out.find("Morgenmøde"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Frokost"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("Tandlæge"), std::string::npos) << shown.out;
  // The same words on the same drive. The count of 3 events includes the broken one, while only 2
  // items are found already there, since the broken event gave no item the first time either.
  r = data_tool(import, drive.path(), files.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Adding 0 items from 3 events"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; 2 already there"), std::string::npos) << r.out;
  // "Adding 0 items" and "Added" are different texts, so this asks that the closing report of
  // something written is absent.
  EXPECT_EQ(r.out.find("Added"), std::string::npos) << r.out;
  EXPECT_EQ(data_tool({"agenda", "STANDARD"}, drive.path(), files.path()).out, shown.out);
}

TEST(RealExports, AVcardPropertyOrACsvRowReadOnlyInPartIsReadWithANote) {
  std::vector<Notice> notices;
  // Outlook's empty parameter, an unclosed quote in a used property, and a broken line of a
  // property the cards do not use.
  auto cards = read_vcards("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Anna\r\n"
                           "ADR;HOME;PREF;:;;Vej 1;By;;8000;\r\n"
                           "TEL;TYPE=\"cell:1234\r\n"
                           "X-MS-OL-DESIGN;CHARSET=utf-8; x:<card/>\r\nEND:VCARD\r\n",
                           &notices);
  ASSERT_EQ(cards.size(), 1u);
  // The number is taken from after the colon although the quote before it is still open. The lines
  // stand in the card's own order, phone before address, though ADR comes first in the contact.
  // The town and the postal code, separate fields in ADR, are joined to "8000 By".
  EXPECT_EQ(cards[0].lines, (std::vector<std::string>{"1234", "Vej 1", "8000 By"}));
  EXPECT_TRUE(has_notice(notices, 5, "TEL: a parameter value without its closing quote"))
      << notices_text(notices);
  EXPECT_TRUE(has_notice(notices, 6,
                         "X-MS-OL-DESIGN: a parameter without a name; the property "
                         "is passed over"))
      << notices_text(notices);
  // Exactly two: the empty parameter at the end of "ADR;HOME;PREF;" is passed over without a word.
  EXPECT_EQ(notices.size(), 2u) << notices_text(notices);

  // Emptied so that the count at the end is that of the CSV rows alone.
  notices.clear();
  cards = read_csv_cards("title,line1\nA\nB,2,\nC,3,x\n", "", &notices);
  ASSERT_EQ(cards.size(), 3u);
  // Row A has no second field, so its line1 is read as an empty text and the card is kept. In row
  // C the field after the last column is dropped, and the card keeps its "3".
  EXPECT_EQ(cards[0].lines, (std::vector<std::string>{""}));
  EXPECT_EQ(cards[2].lines, (std::vector<std::string>{"3"}));
  EXPECT_TRUE(has_notice(notices, 2, "the row has 1 fields, the header 2; the missing ones"));
  EXPECT_TRUE(has_notice(notices, 4, "the row has 3 fields, the header 2; the fields after"));
  EXPECT_EQ(notices.size(), 2u) << notices_text(notices); // an empty field more says nothing
}

TEST(RealExports, ByteOrderMarksAndUtf16AreRead) {
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Søren\r\nTEL:1 😀\r\nEND:VCARD\r\n";
  const std::string csv = "title,line1\r\nSøren,1 😀\r\n";
  const std::string ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Søren\r\n"
                          "DTSTART:20270104T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // Builds UTF-16 bytes from UTF-8 text, with the byte-order mark first. The flag chooses the
  // order of the two bytes in each unit, and the mark is written in that same order.
  auto utf16 = [](const std::string &utf8, bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    std::size_t i = 0;
    while (i < utf8.size()) {
      // decode_utf8 moves i past the character it has read, and that alone brings the loop to its
      // end.
      char32_t cp = charset::decode_utf8(utf8, i);
      std::vector<char32_t> units;
      // A character above U+FFFF needs two units. For U+1F600, the face in the test text, 0x10000
      // is taken away and 0xF600 is left; its upper part 0x3D gives 0xD83D and its lower ten bits
      // 0x200 give 0xDE00.
      if (cp >= 0x10000)
        units = {0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)};
      else
        units = {cp};
      for (char32_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        // The braces make a string of exactly two characters, so the zero byte that goes with each
        // ASCII letter is kept and does not end the text.
        out += big ? std::string{hi, lo} : std::string{lo, hi};
      }
    }
    return out;
  };
  TempDir files;
  for (const auto &[what, text, name] :
       {std::tuple{"cards", vcard, "c.vcf"}, {"cards", csv, "c.csv"}, {"agenda", ics, "c.ics"}})
    for (const char *form : {"UTF-8 with a BOM", "UTF-16LE", "UTF-16BE"}) {
      SCOPED_TRACE(std::string(name) + " " + form);
      const std::string bytes = form[6] == '8'   ? "\xEF\xBB\xBF" + text
                                : form[6] == 'L' ? utf16(text, false)
                                                 : utf16(text, true);
      // A new drive for each form, so that what is shown afterwards can only come from this one
      // import.
      DriveDir drive;
      const fs::path file = files.path() / name;
      write_text(file, bytes);
      std::vector<std::string> args = {"import", what, "STANDARD", file.string()};
      if (std::string(what) == "agenda") args.insert(args.end(), {"--from", "2027-01"});
      Ran r = data_tool(args, drive.path(), files.path());
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      Ran shown = data_tool({std::string(what) == "cards" ? "cards" : "agenda", "STANDARD"},
                            drive.path(), files.path());
      // The ø is kept on the way to the drive and back. The face comes out as a question mark, so
      // a character that cannot be kept costs itself and not the line around it.
      EXPECT_NE(shown.out.find(std::string(what) == "cards" ? "1. Søren\n   1 ?\n" : "Søren"),
                std::string::npos)
          << shown.out;
    }
  // A UTF-16 file cut in the middle of a character is refused, the drive unchanged.
  DriveDir drive;
  // Eleven bytes are the mark of two, four whole units for "titl", and one byte of the unit for
  // "e".
  write_text(files.path() / "cut.csv", utf16(csv, false).substr(0, 11));
  Ran r = data_tool({"import", "cards", "STANDARD", (files.path() / "cut.csv").string()},
                    drive.path(), files.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cut.csv: a UTF-16 file that is cut short"), std::string::npos) << r.err;
}

// [SECTION] Cards

TEST(RealExports, AContactsNameAndOrganisationsMakeTheTitleAndTheFirstLines) {
  struct Case {
    const char *name;
    std::string properties;
    std::string title;
    std::vector<std::string> lines;
    const char *notice; // "" for none
  } cases[] = {
      {"FN the same as ORG", "FN:Tandlægen\nORG:Tandlægen\nTEL:1\n", "Tandlægen", {"1"}, ""},
      {"several ORGs",
       "FN:Bo\nORG:Firma;Salg\nORG:Forening\n",
       "Bo",
       {"Firma, Salg", "Forening"},
       ""},
      {"no FN, N or ORG",
       "EMAIL:bo@example.dk\nTEL:1\n",
       "bo@example.dk",
       {"1"},
       "a contact without a name (FN, N or ORG): \"bo@example.dk\" is the title"},
      {"FN as written, a blank at its end kept",
       "FN:Anders And fra Andeby Kommune \n",
       "Anders And fra Andeby Kommune ",
       {},
       ""},
  };
  // An ORG that only repeats the name gives no line of its own. The parts of one ORG are joined
  // with a comma, while a second ORG gets its own line. Without any name the mail address moves up
  // to be the title and is then not repeated among the lines.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Notice> notices;
    auto cards = read_vcards("BEGIN:VCARD\nVERSION:3.0\n" + c.properties + "END:VCARD\n", &notices);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, c.title);
    EXPECT_EQ(cards[0].lines, c.lines);
    if (c.notice[0] != 0)
      EXPECT_TRUE(has_notice(notices, 1, c.notice)) << notices_text(notices);
    else
      EXPECT_TRUE(notices.empty()) << notices_text(notices);
  }
  // A contact with nothing at all is left out, and told.
  std::vector<Notice> notices;
  EXPECT_TRUE(read_vcards("BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n", &notices).empty());
  EXPECT_TRUE(has_notice(notices, 1, "a contact without a name or anything else; left out"));
}

TEST(RealExports, TheColumnsOfCommonAddressBooksAreRecognised) {
  struct Case {
    const char *name;
    std::string csv;
    std::string title;
    std::vector<std::string> lines;
    // The beginning of the notice that names the columns used. In the Outlook case it starts at
    // "First Name": the column "Title" there holds "Hr.", a form of address, and must not be taken
    // for the card's title.
    const char *taken;
  } cases[] = {
      {"Google",
       "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
       "Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,"
       "Address 1 - Street,Address 1 - City,Organization 1 - Type,Organization 1 - Name,"
       "Organization 1 - Title\n"
       "Anna Hansen,Anna,Hansen,Kor,* Home,anna@example.dk ::: anna@work.example,Mobile,"
       "+45 20 12 34 56,Work Fax,86 12 34 56,Home,\"Ærøvej 12\n8000 Århus C\",Ærøvej 12,"
       "Århus C,,Hansen & Søn,Bogholder\n",
       "Anna Hansen",
       {"Hansen & Søn", "Bogholder", "Mobil +45 20 12 34 56", "Fax 86 12 34 56", "anna@example.dk",
        "anna@work.example", "Ærøvej 12", "8000 Århus C", "Kor"},
       "taken \"Name\", \"Given Name\", \"Family Name\", \"Notes\", \"E-mail 1 - Value\""},
      {"Outlook",
       "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,"
       "Business Street,Business City,Business Postal Code,Business Country/Region,"
       "Business Phone,Mobile Phone,E-mail Address,E-mail Display Name,Notes\n"
       "Hr.,Bo,,Jensen,,Jensen ApS,,Direktør,Nørregade 7,København K,1165,Danmark,33 12 45 67,"
       "40 11 22 33,bo@jensen.example,Bo Jensen (bo@jensen.example),\n",
       "Bo Jensen",
       {"Jensen ApS", "Direktør", "33 12 45 67", "Mobil 40 11 22 33", "bo@jensen.example",
        "Nørregade 7", "1165 København K", "Danmark"},
       "taken \"First Name\", \"Middle Name\", \"Last Name\", \"Suffix\", \"Company\""},
      {"Thunderbird",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,"
       "Home Phone,Fax Number,Mobile Number,Home Address,Home City,Home ZipCode,Organization,"
       "Web Page 1,Notes,\n"
       "Per,Olsen,Per Olsen,,per@example.dk,,,98 76 54 32,,,Havnevej 2,Aalborg,9000,,,,\n",
       "Per Olsen",
       {"98 76 54 32", "per@example.dk", "Havnevej 2", "9000 Aalborg"},
       "taken \"First Name\", \"Last Name\", \"Display Name\", \"Primary Email\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Notice> notices;
    auto cards = read_csv_cards(c.csv, "", &notices);
    ASSERT_EQ(cards.size(), 1u) << notices_text(notices);
    // The title comes from a full name where there is one ("Per Olsen") and else from its parts
    // ("Bo" and "Jensen").
    EXPECT_EQ(cards[0].title, c.title);
    // The lines follow the card's order and not that of the columns. In the Google row, "8000
    // Århus C" can only come from the formatted address, and the street and town columns beside it
    // add no second address. The " ::: " parts two mail addresses, and the phone types turn into
    // "Mobil" and "Fax" before the number.
    EXPECT_EQ(cards[0].lines, c.lines);
    EXPECT_TRUE(has_notice(notices, 1, c.taken)) << notices_text(notices);
  }
}

// [SECTION] A second import and the round trip

TEST(RealExports, ACardsOwnExportImportedAgainAddsNothingAndWritesNoEmptyLinesAtTheEnd) {
  // A contact whose name is cut at 30 characters just after a blank, and one whose later
  // lines are empty.
  TempDir files;
  DriveDir drive;
  // The first name has 34 characters. The first 30 end in a blank, which is dropped too, so 29 are
  // kept while the notice counts 4 left out.
  write_text(files.path() / "google.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anders And fra Andeby Kommune Vest\r\n"
             "TEL:+45 86 12 34 56\r\nEND:VCARD\r\n"
             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo \r\nEND:VCARD\r\n");
  Ran first = data_tool({"import", "cards", "STANDARD", (files.path() / "google.vcf").string()},
                        drive.path(), files.path());
  ASSERT_EQ(first.status, 0) << first.err;
  // The notice shows what was kept.
  EXPECT_NE(first.out.find("google.vcf:1: card \"Anders And fra Andeby Kommune Vest\": the "
                           "title cut to 30 characters: kept \"Anders And fra Andeby Kommune\" "
                           "(4 characters left out)"),
            std::string::npos)
      << first.out;
  Ran exported = data_tool({"cards", "STANDARD", "--format", "vcard"}, drive.path(), files.path());
  // The line break straight after the number shows that the unused lines of the card are not
  // written into the NOTE as empty ones.
  EXPECT_NE(exported.out.find("FN:Anders And fra Andeby Kommune\r\nNOTE:+45 86 12 34 56\r\n"),
            std::string::npos)
      << exported.out;
  write_text(files.path() / "own.vcf", exported.out);
  // The first file still has the long name and the blank after "Bo", the second has the names as
  // they were kept. Both must find the same two cards, so new cards have to be brought to their
  // kept form before they are compared with those on the drive.
  for (const char *file : {"google.vcf", "own.vcf"}) {
    SCOPED_TRACE(file);
    Ran again = data_tool({"import", "cards", "STANDARD", (files.path() / file).string()},
                          drive.path(), files.path());
    EXPECT_NE(again.out.find("Adding 0 cards to card file STANDARD (slot 0); 2 already there"),
              std::string::npos)
        << again.out;
  }
}

TEST(RealExports, ASecondImportOfAnAllDayEventThatOverflowsItsNotesChangesNothing) {
  // A summary and a description of six lines, the fifth of them empty: six note lines fill,
  // the last of them empty.
  TempDir files;
  DriveDir drive;
  // "Fest" and the six lines of the description make seven, one more than there is room for. Kept
  // are Fest, en, to, tre, fire and the empty line; "seks" is left over. A comparison that skips
  // empty lines at the end on one side only would take the item for a new one.
  write_text(files.path() / "day.ics",
             "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:fest\r\nDTSTART;VALUE=DATE:20270104\r\n"
             "SUMMARY:Fest\r\nDESCRIPTION:en\\nto\\ntre\\nfire\\n\\nseks\r\nEND:VEVENT\r\n"
             "END:VCALENDAR\r\n");
  const std::vector<std::string> import = {
      "import", "agenda",  "STANDARD", (files.path() / "day.ics").string(),
      "--from", "2027-01", "--to",     "2027-01"};
  Ran first = data_tool(import, drive.path(), files.path());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Added 1 item on 1 day"), std::string::npos) << first.out;
  // The bytes of the page for January 2027 as the first import left them.
  const std::string page = read_text(drive.agendas() / "01990127");
  // Twice, so that a change that shows only after an import which itself added nothing is seen as
  // well.
  for (int round = 0; round < 2; ++round) {
    Ran again = data_tool(import, drive.path(), files.path());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Adding 0 items from 1 event"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("1 already there"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Added"), std::string::npos) << again.out;
    EXPECT_EQ(read_text(drive.agendas() / "01990127"), page);
  }
}

// [SECTION] A new drive

TEST(RealExports, ANewDriveGetsItsFoldersAndSaysNothingOfFilesNotMadeYet) {
  TempDir home, files;
  write_text(files.path() / "c.csv", "title,line1\nAnna,1\n");
  // The default drive of a new user, made as the program makes it; and an empty folder
  // given as mirvo takes it.
  const fs::path xdg = home.path() / "data";
  // This folder is made beforehand but left empty, while the default drive's folder does not exist
  // when the first command runs.
  const fs::path given = home.path() / "given";
  fs::create_directories(given);
  struct Way {
    const char *name;
    std::vector<std::string> drive_args;
    fs::path folder;
  } ways[] = {{"the default drive", {}, xdg / "mirvo" / "C"},
              {"--drive C=DIR", {"--drive", "C=" + given.string()}, given}};
  for (const Way &w : ways) {
    SCOPED_TRACE(w.name);
    // data_tool cannot serve here, as it adds a --drive to each call and the first way must have
    // none. XDG_DATA_HOME points into the temporary folder, which keeps the user's own default
    // drive out of the test.
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"/usr/bin/env", "XDG_DATA_HOME=" + xdg.string(),
                                 "TZ=Europe/Copenhagen", MIRVO_DATA_BINARY});
      args.insert(args.end(), w.drive_args.begin(), w.drive_args.end());
      return run_program(args, files.path());
    };
    Ran dry = run({"import", "cards", "STANDARD", (files.path() / "c.csv").string(), "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("Would add 1 card"), std::string::npos) << dry.out;
    // The dry run comes first, while the drive is still new; after a real import this check would
    // say nothing.
    EXPECT_FALSE(fs::exists(w.folder / "ZODIREDE"));
    Ran r = run({"import", "cards", "STANDARD", (files.path() / "c.csv").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Made ZODIREDE\\KARTOTEK and ZODIREDE\\AGENDAS in"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_directory(w.folder / "ZODIREDE" / "KARTOTEK"));
    EXPECT_TRUE(fs::is_directory(w.folder / "ZODIREDE" / "AGENDAS"));
    // No settings file yet: the normal state of a new drive, not worth a word.
    for (const char *command : {"list", "check"}) {
      Ran c = run({command});
      EXPECT_EQ(c.status, 0) << c.out << c.err;
      // Neither the error output nor a note may speak of what a new drive does not have yet, after
      // an import of cards only.
      EXPECT_EQ(c.err, "");
      EXPECT_EQ(c.out.find("note:"), std::string::npos) << c.out;
    }
    EXPECT_NE(run({"cards", "STANDARD"}).out.find("1. Anna\n   1\n"), std::string::npos);
  }
  // Another drive letter is refused with status 2, which keeps a wrong call apart from an import
  // that fails with status 1, and the message names the form to use.
  Ran other =
      run_program({MIRVO_DATA_BINARY, "list", "--drive", "D=" + given.string()}, files.path());
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("give --drive C=DIR"), std::string::npos) << other.err;
}

} // namespace
