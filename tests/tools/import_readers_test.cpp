// The readers of mirvo-data import on small inputs: vCard, CSV and iCalendar as address
// books and calendars write them, the character set, recurrences and time zones, and where
// appointments land on a day page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "mirvo_data/import.h"
#include "mirvo_data/import_text.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace mirvo_data;

// Puts a carriage return before each line feed, so the input must have bare line feeds; one that
// already ended in CRLF would get two.
std::string crlf(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The line an InputError names, or 0 when none is thrown.
template <typename F> int error_line(F f, std::string *message = nullptr) {
  // Only InputError is caught. Any other exception leaves the helper and fails the test, so a
  // reader that breaks in another way is not mistaken for one that refuses its input.
  try {
    f();
  } catch (const InputError &e) {
    if (message) *message = e.what();
    return e.line;
  }
  return 0;
}

// Sets TZ for a test and puts the old value back.
class LocalZone {
public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. The tzset
  // call makes the C library take up the new zone. TZ belongs to the whole process, so one
  // object's zone holds for all code that runs until its destructor.
  explicit LocalZone(const char *zone) {
    if (const char *old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  // Empty and unset differ for TZ: an empty value means UTC, an unset one the system's own zone.
  // The optional keeps them apart, so the destructor restores exactly what was there.
  std::optional<std::string> saved_;
};

// [SECTION] Texts

TEST(ImportTexts, UnicodeBecomesTheCharacterSetWithCountedSubstitutes) {
  // The count goes up once per character of the input, not per byte or per character written. The
  // case with typographic forms has two double quotes, a dash, two single quotes and an ellipsis,
  // which makes 6, although the ellipsis becomes three dots. The emoji is four bytes of UTF-8 and
  // gives one "?", and a zero-width space is counted although nothing takes its place.
  struct Case {
    const char *utf8;
    const char *text8;
    int replaced;
  } cases[] = {
      {"Ærø Ålborg æbler",
       "\x92r\x9B \x8F"
       "lborg \x91"
       "bler",
       0}, // typed forms: æ 0x91, å 0x86
      {"på", "p\x86", 0},
      {"Zoë Müller", "Zo\x89 M\x81ller", 0},       // in code page 865
      {"“Hej” – ‘dig’…", "\"Hej\" - 'dig'...", 6}, // typographic forms become plain
      {"Łódź Škoda",
       "L\xA2"
       "dz Skoda",
       3},                         // accents the set lacks are dropped
      {"a\tb\nc", "a b c", 2},     // a field is one line
      {"smil 😀 ☃", "smil ? ?", 2}, // nothing like it: "?"
      {"zero\u200Bwidth", "zerowidth", 1},
      {"\x01"
       "bell",
       "?bell", 1},
      {"╔═╗", "???", 3}, // the set's box characters are no text
      // Control characters and DEL within long runs of ASCII (converted eight at a time).
      {"Telefon 12345678\x7F"
       "9\tslut",
       "Telefon 12345678?9 slut", 2},
      {"Linje med escape \x1B[31m rød",
       "Linje med escape ?[31m r\x9B"
       "d",
       1},
  };
  for (const Case &c : cases) {
    Converted r = to_program_text(c.utf8, 30);
    EXPECT_EQ(r.text8, c.text8) << c.utf8;
    EXPECT_EQ(r.replaced, c.replaced) << c.utf8;
    // All the texts fit in 30 characters after conversion, so any cut reported here would mean
    // that the width was measured in the bytes of the UTF-8 input.
    EXPECT_EQ(r.cut, 0u) << c.utf8;
  }
}

TEST(ImportTexts, LongTextsAreCutAtTheFieldWidthAndTheCutIsTold) {
  // The text has 39 characters, so 30 stay and 9 go, the blank before "regnskab" among them. The ø
  // counts once although it is two bytes in UTF-8. The notice text is the whole original, not just
  // the part that was lost.
  Converted r = to_program_text("Hansen & Søn ApS, Afdeling for regnskab", 30);
  EXPECT_EQ(r.text8, "Hansen & S\x9Bn ApS, Afdeling for");
  EXPECT_EQ(r.cut, 9u);
  EXPECT_EQ(r.cut_text, "Hansen & Søn ApS, Afdeling for regnskab");
  // The width counts characters of the set: "..." for one ellipsis counts three.
  EXPECT_EQ(to_program_text(std::string(29, 'x') + "…", 30).cut, 2u);
  EXPECT_EQ(to_program_text(std::string(30, 'x'), 30).cut, 0u);
}

TEST(ImportTexts, EncodingsOfOlderExports) {
  // The refused inputs are a stray high byte, a lead byte with nothing after it, a surrogate half
  // and a slash written in two bytes. Older exports are recognised by failing here, so a check
  // that is too lenient would leave their letters unconverted.
  EXPECT_TRUE(is_valid_utf8("Søren"));
  EXPECT_FALSE(is_valid_utf8("S\xF8ren"));               // ISO 8859-1
  EXPECT_FALSE(is_valid_utf8("\xC3"));                   // cut short
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));           // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));               // overlong
  // Bytes 0x96 and 0x80 are what separates the two sets: ISO 8859-1 has control characters there,
  // Windows-1252 a dash and the euro sign. The letters from 0xA0 upwards are the same in both.
  EXPECT_EQ(as_utf8("S\xF8ren \x96 \x80"), "Søren – €"); // read as Windows-1252
  EXPECT_EQ(latin1_to_utf8("\xC6\xD8\xC5"), "ÆØÅ");
}

// [SECTION] vCard

TEST(ImportVcard, AnAddressBookCardFillsTitleAndLinesInTheDocumentedOrder) {
  // The properties stand in another order than the lines they give, so the order has to come from
  // the reader. The card also has an "item1." group before one number, types in both letter cases,
  // an escaped comma in the address and an escaped line break in the note.
  const std::string text = crlf("BEGIN:VCARD\n"
                                "VERSION:3.0\n"
                                "N:Hansen;Anna;;;\n"
                                "FN:Anna Hansen\n"
                                "NOTE:Første linje\\nanden\\, med komma\n"
                                "EMAIL;TYPE=INTERNET:anna@example.dk\n"
                                "item1.TEL;type=CELL:+45 20 12 34 56\n"
                                "TEL;TYPE=WORK,FAX:86 12 34 56\n"
                                "ADR;TYPE=HOME:;;Ærøvej 12\\, 2. th.;Århus C;;8000;\n"
                                "ORG:Hansen & Søn;Regnskab\n"
                                "TITLE:Bogholder\n"
                                "END:VCARD\n");
  auto cards = read_vcards(text);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].line, 1);
  EXPECT_EQ(cards[0].title, "Anna Hansen");
  // The organisation comes first, then the job title, the numbers marked Mobil or Fax by their
  // type, the mail address, the street, the postal code with the town, and the note. These are
  // nine lines, more than a card can hold; the reader hands over all of them and convert_cards
  // does the cutting.
  const std::vector<std::string> lines = {
      "Hansen & Søn, Regnskab", "Bogholder",       "Mobil +45 20 12 34 56",
      "Fax 86 12 34 56",        "anna@example.dk", "Ærøvej 12, 2. th.",
      "8000 Århus C",           "Første linje",    "anden, med komma"};
  EXPECT_EQ(cards[0].lines, lines);
}

TEST(ImportVcard, FoldingQuotedPrintableAndCharacterSetsOfEveryVersion) {
  // The order of decoding matters in several of these. The soft line break in "J=C3=" falls
  // between the two bytes of ø, so the lines have to be joined and the bytes decoded before the
  // character set is applied. Unfolding removes exactly one blank or tab, which turns "Øster" and
  // "gård" into one word. The base64 photo has lines without a colon, which are skipped up to the
  // empty line, and the mail address after it is still read.
  struct Case {
    const char *name;
    std::string text;
    std::string title;
    std::vector<std::string> lines;
  } cases[] = {
      {"folded with a blank and with a tab",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bjørn Øster\r\n gård\r\nNOTE:a\r\n\tb\r\nEND:VCARD\r\n",
       "Bjørn Østergård",
       {"ab"}},
      {"quoted-printable with soft line breaks (2.1)",
       "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:S=C3=B8ren J=C3=\n"
       "=B8rgensen\nNOTE;ENCODING=QUOTED-PRINTABLE:Linje 1=0D=0ALinje 2\nEND:VCARD\n",
       "Søren Jørgensen",
       {"Linje 1", "Linje 2"}},
      {"ISO 8859-1 by CHARSET",
       "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1:S\xF8ren\nEND:VCARD\n",
       "Søren",
       {}},
      {"Windows-1252 where the bytes are no UTF-8",
       "BEGIN:VCARD\nVERSION:3.0\nFN:M\xF8ller \x96 Co\nEND:VCARD\n",
       "Møller – Co",
       {}},
      {"2.1 bare types and a base64 photo running to the empty line",
       "BEGIN:VCARD\nVERSION:2.1\nFN:Per\nTEL;CELL;VOICE:1234\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/"
       "4AAQ\n"
       "SkZJRgABAQ\nAAAQABAAD\n\nEMAIL;INTERNET:per@example.dk\nEND:VCARD\n",
       "Per",
       {"Mobil 1234", "per@example.dk"}},
      {"N when there is no FN",
       "BEGIN:VCARD\nVERSION:3.0\nN:Jensen;Ole;Bent;Dr.;jr.\nEND:VCARD\n",
       "Dr. Ole Bent Jensen jr.",
       {}},
      {"ORG when there is no name",
       "BEGIN:VCARD\nVERSION:3.0\nORG:Tandlægen;Klinik\nTEL:86 11\nEND:VCARD\n",
       "Tandlægen, Klinik",
       {"86 11"}},
      {"a tel: URI (4.0)",
       "BEGIN:VCARD\nVERSION:4.0\nFN:X\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+48-601\nEND:VCARD\n",
       "X",
       {"Mobil +48-601"}},
      {"names and parameters in any letter case, quoted values, folded",
       "BEGIN:VCARD\nVERSION:3.0\nfn:Åse\nitem1.tel;type=\"work\",\"cell\";x-label=\"a;b:c\";\n"
       " value=text;x-note=\"en lang tekst i "
       "anførselstegn\":5555\nitem2.email;type=\"internet,pref\""
       ":a@b.dk\nEND:VCARD\n",
       "Åse",
       {"Mobil 5555", "a@b.dk"}},
      {"a note's empty lines keep their places",
       "BEGIN:VCARD\nVERSION:4.0\nFN:\nNOTE:kun linjer\\n\\n\\n\\n\\n\\n\nEND:VCARD\n",
       "",
       {"kun linjer", "", "", "", "", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto cards = read_vcards(c.text);
    // Asserted before cards[0] is touched, so a reader that finds no card fails the case instead
    // of indexing an empty vector.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, c.title);
    EXPECT_EQ(cards[0].lines, c.lines);
  }
}

TEST(ImportVcard, BrokenFilesNameTheirLine) {
  struct Case {
    const char *name;
    std::string text;
    int line;
    const char *says;
  } cases[] = {
      {"not a vCard", "Name,Phone\nAnna,123\n", 1, "not a vCard file"},
      {"a line without a colon", "BEGIN:VCARD\nVERSION:3.0\nFN:A\nNOTE no colon\nEND:VCARD\n", 4,
       "not a property line"},
      {"no END", "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n", 4, "has no END:VCARD"},
      {"a card inside a card", "BEGIN:VCARD\nFN:A\nBEGIN:VCARD\nEND:VCARD\n", 3,
       "inside the vCard"},
      {"text between cards", "BEGIN:VCARD\nFN:A\nEND:VCARD\nFN:B\n", 4, "outside any vCard"},
      {"a folded line after an empty one", "BEGIN:VCARD\n\n FN:A\n", 3, "no line before it"},
      {"empty", "", 1, "holds no BEGIN:VCARD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(error_line([&] { read_vcards(c.text); }, &message), c.line);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// [SECTION] CSV

TEST(ImportCsv, TheExportsColumnsAndQuotedFields) {
  const std::string text = "title,line1,line2,line3,line4,line5,line6,line7\r\n"
                           "\"Hansen, \"\"Lille\"\" Per\",\"to\r\nlinjer\",,,,,, sidste \r\n"
                           "Bo,,,,,,,\r\n";
  auto cards = read_csv_cards(text, "");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].title, "Hansen, \"Lille\" Per");
  EXPECT_EQ(cards[0].lines[0], "to\r\nlinjer");
  EXPECT_EQ(cards[0].lines[6], " sidste "); // blanks are kept as they stand
  EXPECT_EQ(cards[1].line, 4);              // the quoted line end counts
  // In any order and letter case, fewer lines, LF line ends, a byte-order mark.
  auto some = read_csv_cards("\xEF\xBB\xBFLine2,TITLE\nx,Anna\n", "");
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0].title, "Anna");
  EXPECT_EQ(some[0].lines, (std::vector<std::string>{"", "x"}));
  // A spreadsheet's Windows-1252: a field that is no UTF-8 is read as that, wherever in it
  // its bytes above ASCII stand (the long ones are scanned eight bytes at a time).
  auto old = read_csv_cards("title,line1,line2,line3\n"
                            "S\xF8ren,N\xF8rregade 12 \x96 baghuset,Vestergade 10 1. sal,K\xF8"
                            "benhavn\n",
                            "");
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].title, "Søren");
  EXPECT_EQ(old[0].lines, (std::vector<std::string>{"Nørregade 12 – baghuset",
                                                    "Vestergade 10 1. sal", "København"}));
}

TEST(ImportCsv, ColumnsByNameOrNumberJoinedWithPlus) {
  const std::string text = "First Name,Last Name,E-mail Address,Mobile Phone,Notes\n"
                           "Anna,Hansen,anna@example.dk,+45 20 12 34 56,kor\n";
  // A spreadsheet set to Danish separates with semicolons; commas are then text.
  auto danish =
      read_csv_cards("Navn;Telefon\r\n\"Hansen; Anna\";20 12, lok. 3\r\n", "Navn,Telefon");
  ASSERT_EQ(danish.size(), 1u);
  EXPECT_EQ(danish[0].title, "Hansen; Anna");
  EXPECT_EQ(danish[0].lines, std::vector<std::string>{"20 12, lok. 3"});
  // The first entry is the title and the rest are the lines in turn. The plus joins two columns
  // with a blank, names match in any letter case, an empty entry makes an empty line, and 3 is the
  // third column counted from one, the mail address.
  auto cards = read_csv_cards(text, "first name+Last Name,Mobile Phone,,3");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].title, "Anna Hansen");
  EXPECT_EQ(cards[0].lines, (std::vector<std::string>{"+45 20 12 34 56", "", "anna@example.dk"}));
  std::string message;
  EXPECT_EQ(error_line([&] { read_csv_cards(text, "Name"); }, &message), 1);
  EXPECT_NE(message.find("no column \"Name\""), std::string::npos) << message;
  EXPECT_EQ(error_line([&] { read_csv_cards(text, "9"); }), 1);
}

TEST(ImportCsv, BrokenRowsNameTheirLine) {
  struct Case {
    const char *name;
    std::string text;
    int line;
    const char *says;
  } cases[] = {
      {"another header", "Kunde,Nummer\nAnna,1\n", 1, "with --columns \"Kunde,Nummer\""},
      {"an unclosed quote", "title,line1\nA,1\n\"B,2\nC,3\n", 3, "without its closing quote"},
      {"text after a closing quote", "title\n\"A\"x\n", 2, "after the closing quote"},
      {"a stray quote", "title\nA\"B\n", 2, "a quote inside a field"},
      {"a binary file", std::string("title\n\0\x01", 8), 2, "NUL bytes"},
      {"empty", "", 1, "no header row"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(error_line([&] { read_csv_cards(c.text, ""); }, &message), c.line);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// [SECTION] Cards in title order

TEST(ImportCards, NewCardsStandWhereTheProgramsAddPutsThemOneAfterTheOther) {
  // The cards already there take records 2, 0 and 1, in title order, so the merge must carry each
  // record number along with its title and not number them afresh.
  std::vector<Card> existing(3);
  existing[0].title = "Anna";
  existing[0].record = 2;
  existing[1].title = "Carl";
  existing[1].record = 0;
  existing[2].title = "\x92r\x9B"; // Ærø
  existing[2].record = 1;
  std::vector<NewCard> adding(5);
  const char *titles[] = {"anna", "Bo", "ANNA", "",
                          "\x8F"
                          "se"}; // Åse after Ærø
  for (int i = 0; i < 5; ++i)
    adding[static_cast<std::size_t>(i)].title = titles[i];
  // The 4 is the record of the first new card, and the others follow in the order of the input,
  // not in title order: anna 4, Bo 5, ANNA 6, the empty title 7 and Åse 8. Letter case is ignored
  // in the comparison, and Åse comes last although its first byte, 0x8F, is lower than the 0x92 of
  // Ærø.
  auto index = merged_index(existing, adding, 4);
  std::vector<std::pair<std::string, int>> got;
  for (const IndexEntry &e : index)
    got.emplace_back(e.title, e.record);
  // New cards of equal keys in the file's order, before the cards already there.
  const std::vector<std::pair<std::string, int>> want = {{"", 7},
                                                         {"anna", 4},
                                                         {"ANNA", 6},
                                                         {"Anna", 2},
                                                         {"Bo", 5},
                                                         {"Carl", 0},
                                                         {"\x92r\x9B", 1},
                                                         {"\x8F"
                                                          "se",
                                                          8}};
  EXPECT_EQ(got, want);

  auto image = index_image(index);
  // Eight cards and one header entry make 9 entries of 33 bytes. The header holds the count in its
  // first two bytes. The empty title is card 1, so "anna" is card 2 at 66, with its record number
  // in the last two bytes of the entry.
  ASSERT_EQ(image.size(), 9u * 33);
  EXPECT_EQ(card_files::get_le16(image, 0), 8);
  EXPECT_EQ(image[2 * 33], 'a');
  EXPECT_EQ(card_files::get_le16(image, 2 * 33 + 31), 4);

  // The image an import writes, ordered its own way, is that one; also with titles that
  // begin alike, of all 30 characters, of bytes above the letters, and equal keys again.
  auto entries = [](const std::vector<NewCard> &cards, std::uint16_t first) {
    // The vector's entries start out zeroed, so the rest of a short title is zero bytes without
    // further work. At most 30 bytes are copied, which keeps longer titles inside the field.
    std::vector<card_files::IndexEntry> out(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      std::memcpy(out[i].title, cards[i].title.data(),
                  std::min<std::size_t>(cards[i].title.size(), 30));
      out[i].record = static_cast<std::uint16_t>(first + i);
    }
    return out;
  };
  EXPECT_EQ(merged_index_image(existing, entries(adding, 4)), image);
  // The three long titles have 31, 30 and 31 characters and share their first 30, so in the image
  // only their record numbers tell them apart. They, like the variants of "anna", show whether
  // cards with equal keys keep the order they came in.
  const char *more[] = {"Annabel",
                        "Ann",
                        "ann",
                        "Anna ",
                        ""
                        "ster",
                        "Z",
                        "[",
                        "anna",
                        "á",
                        "Carl Carlsen Carlsen Carlsen 01",
                        "Carl Carlsen Carlsen Carlsen 0",
                        "Carl Carlsen Carlsen Carlsen 02",
                        "a",
                        "A"};
  std::vector<NewCard> many;
  for (const char *t : more) {
    many.emplace_back();
    many.back().title = t;
  }
  // A second Anna is put right after the first, with the unused record 3, so that new cards with
  // an equal key must go before a run of old ones and not just before one.
  std::vector<Card> there = existing;
  there.insert(there.begin() + 1, Card{});
  there[1].title = "Anna";
  there[1].record = 3;
  // The expected image is built by the path already checked above, merged_index followed by
  // index_image, so a difference points to merged_index_image.
  EXPECT_EQ(merged_index_image(there, entries(many, 4)), index_image(merged_index(there, many, 4)));
}

TEST(ImportCards, CardsOfMoreThanSevenLinesAreToldWhatWasLeftOut) {
  ReadCard rc;
  rc.line = 12;
  rc.title = "Anna";
  // Ten lines go in and seven stay. Of the three that are dropped, one is empty, and the notice
  // neither counts nor quotes it: it says 2 lines, "8" and "ni". The line number 12 is passed on
  // so that the notice can point into the input file.
  rc.lines = {"1", "2", "3", "4", "5", "6", "7", "8", "", "ni"};
  std::vector<Notice> notices;
  auto cards = convert_cards({rc}, notices);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].lines[6], "7");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].line, 12);
  EXPECT_EQ(notices[0].text, "card \"Anna\": 2 lines left out (a card has 7): \"8\", \"ni\"");
}

// [SECTION] iCalendar: recurrences

std::vector<std::string> starts(const std::string &event_lines, const char *from, const char *to) {
  // The flag tells parse_day which end of a month to take when no day is given: false gives the
  // first day of "2026-01" and true the last of "2026-12". A full date such as "2026-01-05" is
  // accepted too.
  IcsRange range;
  EXPECT_TRUE(parse_day(from, false, range.first_day));
  EXPECT_TRUE(parse_day(to, true, range.last_day));
  IcsRead read = read_ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:x\nSUMMARY:x\n" + event_lines +
                              "END:VEVENT\nEND:VCALENDAR\n",
                          range);
  std::vector<std::string> out;
  for (const Occurrence &o : read.items) {
    // Days are kept as a running number and times as minutes of the day, so both are turned back
    // for the comparison. An all-day item prints as 00:00, which is why the leap-year case expects
    // that time.
    int y = 0, m = 0, d = 0;
    civil_from_days(o.day, y, m, d);
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", y, m, d, o.minute / 60, o.minute % 60);
    out.push_back(b);
  }
  return out;
}

TEST(ImportIcal, RecurrencesExpandAsTheRuleSays) {
  // COUNT includes dates that EXDATE then removes: every other week from 5 January gives the 5th,
  // the 19th and 2 February, and with the 19th excluded two remain. Dates that do not exist, such
  // as 31 February, are not counted. The start counts even where the rule does not match it: at
  // 10:05 with BYMINUTE=0,30 it comes first, and 10:00 of that day is left out as earlier than the
  // start. BYSETPOS=-1 picks the last time of the whole period, 17:45 in the case with hours.
  struct Case {
    const char *name;
    const char *lines;
    const char *from, *to;
    std::vector<std::string> want;
  } cases[] = {
      {"weekly on two days, counted",
       "DTSTART:20260105T090000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4\n",
       "2026-01",
       "2026-12",
       {"2026-01-05 09:00", "2026-01-07 09:00", "2026-01-12 09:00", "2026-01-14 09:00"}},
      {"every other week, an excluded date",
       "DTSTART:20260105T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=3\n"
       "EXDATE:20260119T090000\n",
       "2026-01",
       "2026-12",
       {"2026-01-05 09:00", "2026-02-02 09:00"}},
      {"the last Friday of the month until June",
       "DTSTART:20260130T150000\n"
       "RRULE:FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20260601T000000\n",
       "2026-01",
       "2026-12",
       {"2026-01-30 15:00", "2026-02-27 15:00", "2026-03-27 15:00", "2026-04-24 15:00",
        "2026-05-29 15:00"}},
      {"the 31st skips shorter months",
       "DTSTART:20260131T080000\nRRULE:FREQ=MONTHLY;COUNT=4\n",
       "2026-01",
       "2026-12",
       {"2026-01-31 08:00", "2026-03-31 08:00", "2026-05-31 08:00", "2026-07-31 08:00"}},
      {"29 February only in leap years",
       "DTSTART;VALUE=DATE:20240229\nRRULE:FREQ=YEARLY\n",
       "2024-01",
       "2032-12",
       {"2024-02-29 00:00", "2028-02-29 00:00", "2032-02-29 00:00"}},
      {"the last weekday of the month",
       "DTSTART:20260130T160000\n"
       "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3\n",
       "2026-01",
       "2026-12",
       {"2026-01-30 16:00", "2026-02-27 16:00", "2026-03-31 16:00"}},
      {"every third day, only in the range",
       "DTSTART:20260101T070000\nRRULE:FREQ=DAILY;INTERVAL=3\n",
       "2026-01-05",
       "2026-01-15",
       {"2026-01-07 07:00", "2026-01-10 07:00", "2026-01-13 07:00"}},
      {"yearly in two months on the first Sunday",
       "DTSTART:20260301T100000\n"
       "RRULE:FREQ=YEARLY;BYMONTH=3,9;BYDAY=1SU;COUNT=3\n",
       "2026-01",
       "2027-12",
       {"2026-03-01 10:00", "2026-09-06 10:00", "2027-03-07 10:00"}},
      {"extra dates",
       "DTSTART:20260301T100000\nRDATE:20260305T100000,20260310T100000\n",
       "2026-01",
       "2026-12",
       {"2026-03-01 10:00", "2026-03-05 10:00", "2026-03-10 10:00"}},
      {"an unsupported part takes the first occurrence",
       "DTSTART:20260301T100000\n"
       "RRULE:FREQ=YEARLY;BYWEEKNO=20\n",
       "2026-01",
       "2026-12",
       {"2026-03-01 10:00"}},
      {"two hours a day at the start's minute, each counted",
       "DTSTART:20260301T093000\nRRULE:FREQ=DAILY;BYHOUR=9,15;COUNT=5\n",
       "2026-01",
       "2026-12",
       {"2026-03-01 09:30", "2026-03-01 15:30", "2026-03-02 09:30", "2026-03-02 15:30",
        "2026-03-03 09:30"}},
      {"minutes of the start's hour, the start itself first",
       "DTSTART:20260302T100500\nRRULE:FREQ=WEEKLY;BYMINUTE=0,30;COUNT=4\n",
       "2026-01",
       "2026-12",
       {"2026-03-02 10:05", "2026-03-02 10:30", "2026-03-09 10:00", "2026-03-09 10:30"}},
      {"hours and minutes, the last of each month's first Monday; the start counts",
       "DTSTART:20260302T080000\n"
       "RRULE:FREQ=MONTHLY;BYDAY=1MO;BYHOUR=8,17;BYMINUTE=0,45;BYSETPOS=-1;COUNT=3\n",
       "2026-01",
       "2026-12",
       {"2026-03-02 08:00", "2026-03-02 17:45", "2026-04-06 17:45"}},
      {"an hour until a time of day",
       "DTSTART:20260301T090000\nRRULE:FREQ=DAILY;BYHOUR=9,18;UNTIL=20260302T120000\n",
       "2026-01",
       "2026-12",
       {"2026-03-01 09:00", "2026-03-01 18:00", "2026-03-02 09:00"}},
  };
  // Fixes the zone for all the cases, so that the expected hours do not depend on the machine that
  // runs the test.
  LocalZone zone("UTC");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(starts(c.lines, c.from, c.to), c.want);
  }
}

TEST(ImportIcal, AChangedOccurrenceReplacesItsOriginalAndCancelledEventsAreLeftOut) {
  LocalZone zone("UTC");
  IcsRange range;
  parse_day("2026-01", false, range.first_day);
  parse_day("2026-12", true, range.last_day);
  // The series gives 5, 12 and 19 January. The second event has the same UID and names the 12th by
  // RECURRENCE-ID, so it takes the place of that occurrence at its own date and time, 13 January
  // at 14:00.
  IcsRead read =
      read_ics("BEGIN:VCALENDAR\n"
               "BEGIN:VEVENT\nUID:w\nSUMMARY:Møde\nDTSTART:20260105T090000\n"
               "RRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n"
               "BEGIN:VEVENT\nUID:w\nSUMMARY:Møde flyttet\nRECURRENCE-ID:20260112T090000\n"
               "DTSTART:20260113T140000\nEND:VEVENT\n"
               "BEGIN:VEVENT\nUID:c\nSUMMARY:Aflyst\nSTATUS:CANCELLED\nDTSTART:20260105T120000\n"
               "END:VEVENT\nEND:VCALENDAR\n",
               range);
  std::vector<std::string> got;
  for (const Occurrence &o : read.items)
    got.push_back(o.summary + " " + std::to_string(o.day - days_from_civil(2026, 1, 1) + 1) + " " +
                  std::to_string(o.minute));
  EXPECT_EQ(got, (std::vector<std::string>{"Møde 5 540", "Møde 19 540", "Møde flyttet 13 840"}));
  ASSERT_FALSE(read.notices.empty());
  // The cancelled event gives no item, but it is counted in the last notice, so the user is told
  // why it is missing.
  EXPECT_NE(read.notices.back().text.find("1 cancelled"), std::string::npos);
}

// [SECTION] iCalendar: time zones

TEST(ImportIcal, ZonedAndUtcTimesBecomeTheComputersLocalTime) {
  // The file's own zone (with summer time from the last Sunday of March), the system's
  // database (by name, and by a name with a prefix), UTC and floating times.
  std::string calendar =
      "BEGIN:VCALENDAR\n"
      "BEGIN:VTIMEZONE\nTZID:Romance Standard Time\n"
      "BEGIN:STANDARD\nDTSTART:16011028T030000\nTZOFFSETFROM:+0200\n"
      "TZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\n"
      "BEGIN:DAYLIGHT\nDTSTART:16010325T020000\nTZOFFSETFROM:+0100\n"
      "TZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\n"
      "END:VTIMEZONE\n"
      "BEGIN:VEVENT\nUID:a\nSUMMARY:winter\nDTSTART;TZID=Romance Standard "
      "Time:20270326T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:b\nSUMMARY:summer\nDTSTART;TZID=Romance Standard "
      "Time:20270329T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:c\nSUMMARY:new "
      "york\nDTSTART;TZID=America/New_York:20270316T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:d\nSUMMARY:prefixed\nDTSTART;TZID=/mozilla.org/20050126_1/Asia/"
      "Tokyo:20270316T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:e\nSUMMARY:utc\nDTSTART:20270316T235000Z\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:f\nSUMMARY:floating\nDTSTART:20270316T090000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:g\nSUMMARY:unknown\nDTSTART;TZID=Atlantis:20270316T090000\nEND:VEVENT\n"
      "END:VCALENDAR\n";
  IcsRange range;
  parse_day("2027-01", false, range.first_day);
  parse_day("2027-12", true, range.last_day);
  range.singles_too = true;
  // The calendar is captured by reference, so the last call below reads the text after its zone
  // has been moved. Each call sets its own TZ and puts it back, which lets the same events be read
  // as if on different computers.
  auto local = [&](const char *zone) {
    LocalZone z(zone);
    IcsRead read = read_ics(calendar, range);
    std::vector<std::string> out;
    for (const Occurrence &o : read.items) {
      int y = 0, m = 0, d = 0;
      civil_from_days(o.day, y, m, d);
      char b[64];
      std::snprintf(b, sizeof b, "%s %02d %02d:%02d", o.summary.c_str(), d, o.minute / 60,
                    o.minute % 60);
      out.push_back(b);
    }
    // The notice about Atlantis must come in every zone. Its event is still read, with its time
    // taken as it stands, like the floating one.
    bool told = false;
    for (const Notice &n : read.notices)
      told = told || n.text.find("\"Atlantis\" is unknown") != std::string::npos;
    EXPECT_TRUE(told);
    return out;
  };
  // In 2027 the last Sunday of March is the 28th. At 9:00 the file's own zone is therefore one
  // hour ahead of UTC on the 26th and two hours on the 29th, giving 08:00 and 07:00. New York
  // already has summer time on the 16th, so 9:00 there is 13:00, and Tokyo's 9:00 is midnight.
  EXPECT_EQ(local("UTC"),
            (std::vector<std::string>{"winter 26 08:00", "summer 29 07:00", "new york 16 13:00",
                                      "prefixed 16 00:00", "utc 16 23:50", "floating 16 09:00",
                                      "unknown 16 09:00"}));
  // The UTC event at 23:50 moves past midnight to the 17th, so the day has to change with the
  // hour. The floating event keeps 9:00 in both zones.
  EXPECT_EQ(local("Europe/Copenhagen"),
            (std::vector<std::string>{"winter 26 09:00", "summer 29 09:00", "new york 16 14:00",
                                      "prefixed 16 01:00", "utc 17 00:50", "floating 16 09:00",
                                      "unknown 16 09:00"}));
  // A zone written after the events that use it is theirs all the same.
  const std::size_t from = calendar.find("BEGIN:VTIMEZONE");
  // The 14 is the length of "END:VTIMEZONE" with its line feed, so the whole block is cut out and
  // nothing of it stays behind before it is put in again in front of END:VCALENDAR.
  const std::size_t to = calendar.find("END:VTIMEZONE\n") + 14;
  const std::string zone = calendar.substr(from, to - from);
  calendar.erase(from, to - from);
  calendar.insert(calendar.find("END:VCALENDAR"), zone);
  EXPECT_EQ(local("UTC"),
            (std::vector<std::string>{"winter 26 08:00", "summer 29 07:00", "new york 16 13:00",
                                      "prefixed 16 00:00", "utc 16 23:50", "floating 16 09:00",
                                      "unknown 16 09:00"}));
}

TEST(ImportIcal, AWeeklyMeetingStaysAtItsHourAcrossSummerTimeInItsZone) {
  LocalZone zone("America/New_York");
  // The repetition is worked out in Copenhagen and each date converted afterwards. New York is
  // four hours behind UTC on both dates, while Copenhagen goes from one hour ahead to two in
  // between: 9:00 is 04:00 in New York on the 22nd and 03:00 on the 29th. Converting first and
  // then adding a week would give 04:00 twice.
  EXPECT_EQ(starts("DTSTART;TZID=Europe/Copenhagen:20270322T090000\nRRULE:FREQ=WEEKLY;COUNT=2\n",
                   "2027-03", "2027-04"),
            (std::vector<std::string>{"2027-03-22 04:00", "2027-03-29 03:00"}));
}

TEST(ImportIcal, AlarmsBeforeTheStartAfterTheEndAndAtATime) {
  LocalZone zone("UTC");
  IcsRange range;
  parse_day("2027-01", false, range.first_day);
  parse_day("2027-12", true, range.last_day);
  IcsRead read =
      read_ics("BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nSUMMARY:a\n"
               "DTSTART:20270310T090000\nDTEND:20270310T100000\n"
               "BEGIN:VALARM\nTRIGGER:-PT15M\nEND:VALARM\n"
               "BEGIN:VALARM\nTRIGGER;RELATED=END:PT5M\nEND:VALARM\n"
               "BEGIN:VALARM\nTRIGGER;VALUE=DATE-TIME:20270309T200000Z\nEND:VALARM\n"
               "END:VEVENT\n"
               "BEGIN:VEVENT\nUID:b\nSUMMARY:b\nDTSTART;VALUE=DATE:20270314\n"
               "BEGIN:VALARM\nTRIGGER:-P0DT15H0M0S\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n",
               range);
  ASSERT_EQ(read.items.size(), 2u);
  const long d = days_from_civil(2027, 3, 10);
  const auto &a = read.items[0].alarms;
  ASSERT_EQ(a.size(), 3u);
  // The alarms keep the order of the file. Fifteen minutes before 9:00 is 8:45, five minutes after
  // the end at 10:00 is 10:05, and the absolute time falls on the day before, which is why each
  // alarm has a day of its own.
  EXPECT_EQ(std::make_pair(a[0].day, a[0].minute), std::make_pair(d, 8 * 60 + 45));
  EXPECT_EQ(std::make_pair(a[1].day, a[1].minute), std::make_pair(d, 10 * 60 + 5));
  EXPECT_EQ(std::make_pair(a[2].day, a[2].minute), std::make_pair(d - 1, 20 * 60));
  const auto &b = read.items[1].alarms;
  ASSERT_EQ(b.size(), 1u);
  // The all-day event starts at midnight on 14 March, and 15 hours earlier is 9:00 on the 13th,
  // three days after d.
  EXPECT_EQ(std::make_pair(b[0].day, b[0].minute), std::make_pair(d + 3, 9 * 60)); // 13 March 9:00
}

TEST(ImportIcal, BrokenFilesNameTheirLine) {
  struct Case {
    const char *name;
    std::string text;
    int line;
    const char *says;
  } cases[] = {
      {"not iCalendar", "BEGIN:VCARD\nEND:VCARD\n", 1, "not an iCalendar file"},
      {"a component without its end",
       "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270301\nEND:VCALENDAR\n", 4, "where END:VEVENT"},
      {"a line without a colon",
       "BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY Fest\nEND:VEVENT\nEND:VCALENDAR\n", 3,
       "not a property line"},
      {"unended", "BEGIN:VCALENDAR\nBEGIN:VEVENT\n", 2, "has no END:VEVENT"},
  };
  IcsRange range;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(error_line([&] { read_ics(c.text, range); }, &message), c.line);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// A file that gives more appointments than the limit is refused at the event that passes
// it, an all-day item counted for each of its days; up to the limit it is read.
TEST(ImportIcal, MoreAppointmentsThanTheLimitRefuseTheFileAtTheirEvent) {
  struct Case {
    const char *second; // the second event's lines (the first gives three appointments)
    int line;           // of the refusal; 0: read
  } cases[] = {
      {"DTSTART:20270310T100000\nRRULE:FREQ=DAILY;COUNT=2\n", 0},
      {"DTSTART:20270310T100000\nRRULE:FREQ=DAILY;COUNT=3\n", 6},
      {"DTSTART:20270310T100000\nRRULE:FREQ=DAILY;COUNT=40\n", 6},
      {"DTSTART;VALUE=DATE:20270310\nDTEND;VALUE=DATE:20270312\n", 0}, // two days
      {"DTSTART;VALUE=DATE:20270310\nDTEND;VALUE=DATE:20270313\n", 6}, // three
  };
  IcsRange range;
  ASSERT_TRUE(parse_day("2027-01", false, range.first_day));
  ASSERT_TRUE(parse_day("2027-12", true, range.last_day));
  range.max_items = 5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.second);
    const std::string text =
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20270301T100000\nRRULE:FREQ=DAILY;COUNT=3\n"
        "END:VEVENT\nBEGIN:VEVENT\n" +
        std::string(c.second) + "END:VEVENT\nEND:VCALENDAR\n";
    if (c.line == 0) {
      EXPECT_NO_THROW(read_ics(text, range));
      continue;
    }
    std::string message;
    EXPECT_EQ(error_line([&] { read_ics(text, range); }, &message), c.line);
    EXPECT_NE(message.find("more than 5 appointments"), std::string::npos) << message;
  }
}

// [SECTION] Day pages

Occurrence timed(const char *summary, int hour, int minute, long day) {
  // Builds an occurrence with a time of day; 8:30 is kept as minute 510. The 7 stands for the line
  // in an input file that notices refer to.
  Occurrence o;
  o.line = 7;
  o.summary = summary;
  o.day = day;
  o.minute = hour * 60 + minute;
  return o;
}

TEST(ImportDayPages, WholeHoursTakeTheirLineOtherTimesTheNearestFreeLineAFullPageTheNotes) {
  const long day = days_from_civil(2027, 3, 10);
  std::vector<Occurrence> items = {timed("ni", 9, 0, day),      timed("halv ni", 8, 30, day),
                                   timed("ni igen", 9, 0, day), timed("aften", 19, 15, day),
                                   timed("tidlig", 6, 0, day),  timed("frokost", 12, 0, day)};
  AgendaPlan plan;
  std::vector<Notice> notices;
  place_occurrences(items, plan, notices);
  const DayPage &p = plan.pages[day];
  EXPECT_EQ(p.appointments[1], "ni");
  EXPECT_EQ(p.slot_times[1], " 900"); // the line's own time stays as it was
  EXPECT_EQ(p.appointments[4], "frokost");
  // Other times in the order of the day, each to the free line nearest its hour, later
  // lines first: 6:00 before 8, then 8:30 (8 and 9 taken), then the second 9:00.
  EXPECT_EQ(p.appointments[0], "tidlig");
  EXPECT_EQ(p.slot_times[0], "0600");
  EXPECT_EQ(p.appointments[2], "halv ni");
  EXPECT_EQ(p.slot_times[2], "0830");
  EXPECT_EQ(p.appointments[3], "ni igen");
  EXPECT_EQ(p.slot_times[3], "0900");
  EXPECT_EQ(p.appointments[10], "aften");
  EXPECT_EQ(p.slot_times[10], "1915");
  EXPECT_EQ(plan.added, 6);
  EXPECT_EQ(plan.changed, std::vector<long>{day});

  // Eleven more fill the page; the rest go into the notes with their time, then nothing.
  std::vector<Occurrence> more;
  // Six of the eleven lines are taken, so five are free. Of these twelve, m0 to m4 fill them, m5
  // to m10 go into the six note lines, and m11 finds no room: 5 + 6 + 1.
  for (int i = 0; i < 12; ++i)
    more.push_back(timed(("m" + std::to_string(i)).c_str(), 14, i, day));
  // Cleared so that the last notice, checked below, can only come from this second call.
  notices.clear();
  place_occurrences(more, plan, notices);
  const DayPage &q = plan.pages[day];
  for (const std::string &a : q.appointments)
    EXPECT_FALSE(a.empty());
  EXPECT_EQ(q.notes[0], "14:05 m5");
  EXPECT_EQ(q.notes[5], "14:10 m10");
  EXPECT_EQ(plan.left_out, 1);
  EXPECT_NE(
      notices.back().text.find("\"m11\" on 2027-03-10 at 14:11 left out: the day page is full"),
      std::string::npos)
      << notices.back().text;
}

// The occurrences of a recurring event share their texts: each day gets the converted text,
// and each day's conversion is told with that day, however often the same text comes.
TEST(ImportDayPages, ASharedTitleIsConvertedAndToldOnEveryDayItGoesOn) {
  const long day = days_from_civil(2027, 3, 10);
  // The euro sign becomes three letters, so it counts as one replacement and also lengthens the
  // text that is then cut to the line. Both kinds of notice come from this one title.
  const std::string title = "M\xC3\xB8"
                            "de om \xE2\x82\xAC og en titel der er for lang til en linje";
  std::vector<Occurrence> items;
  for (int d = 0; d < 3; ++d)
    items.push_back(timed(title.c_str(), 10, 0, day + d));
  AgendaPlan plan;
  std::vector<Notice> notices;
  place_occurrences(items, plan, notices);
  const std::string want = std::string("M\x9B"
                                       "de om EUR og en titel der er fo");
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    // The wanted text is written out longer than a line, and its first 30 characters end in "der
    // er".
    EXPECT_EQ(plan.pages[day + d].appointments[2], want.substr(0, 30)); // a line's 30
    const std::string on = "2027-03-1" + std::to_string(d);
    // Exactly one notice of each kind must name each date. None would mean that the later days
    // reused the converted text without telling; more than one would mean that a day was reported
    // twice.
    int cut = 0, replaced = 0;
    for (const Notice &n : notices) {
      if (n.text.find(on) == std::string::npos) continue;
      cut += n.text.find(" cut to ") != std::string::npos;
      replaced += n.text.find(" replaced (not in the character set)") != std::string::npos;
    }
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(replaced, 1);
  }
}

TEST(ImportDayPages, AlarmsAllDayNotesAndRemindersAndWhatIsThereAlready) {
  const long day = days_from_civil(2027, 3, 10);
  Occurrence meeting = timed("Møde", 10, 0, day);
  meeting.alarms = {AlarmAt{day, 9 * 60 + 45, ""}, AlarmAt{day, 9 * 60, ""},
                    AlarmAt{day - 1, 20 * 60, ""}};
  Occurrence birthday;
  birthday.line = 20;
  birthday.all_day = true;
  birthday.day = day;
  birthday.days = 2;
  birthday.summary = "Mors fødselsdag";
  // The first line of the description repeats the summary. The notes below must hold that text
  // once, followed by the empty line and "Køb blomster".
  birthday.description = "Mors fødselsdag\n\nKøb blomster";
  birthday.alarms = {AlarmAt{day, 8 * 60, "Reminder: X"}, AlarmAt{day, 7 * 60, "Alarm: X"}};
  AgendaPlan plan;
  // Marks that alarms since emptied left behind do not make the new ones announced.
  plan.pages[day] = empty_day_page();
  plan.pages[day].given.fill(65);
  std::vector<Notice> notices;
  place_occurrences({meeting, birthday}, plan, notices);
  const DayPage &p = plan.pages[day];
  EXPECT_EQ(p.given[2], 0);
  EXPECT_EQ(p.given[0], 0);
  EXPECT_EQ(p.given[11], 0);
  EXPECT_EQ(p.given[12], 0);
  EXPECT_EQ(p.given[13], 65);
  EXPECT_EQ(p.appointments[2], "M\x9B"
                               "de");
  EXPECT_EQ(p.alarms[2], "0945");
  EXPECT_EQ(p.reminders[0], "0900");
  EXPECT_EQ(p.reminders[1], "0800");
  EXPECT_EQ(p.alarms[0], "0700"); // the export's alarm of a line without text
  EXPECT_TRUE(p.appointments[0].empty());
  EXPECT_EQ(p.notes[0], "Mors f\x9B"
                        "dselsdag");
  EXPECT_EQ(p.notes[1], "");
  EXPECT_EQ(p.notes[2], "K\x9B"
                        "b blomster");
  EXPECT_EQ(plan.pages[day + 1].notes[0], "Mors f\x9B"
                                          "dselsdag");   // every day it covers
  EXPECT_TRUE(plan.pages[day + 1].reminders[0].empty()); // alarms only once
  EXPECT_EQ(plan.pages[day - 1].reminders[0], "2000");   // on the day it falls on
  EXPECT_EQ(plan.changed, (std::vector<long>{day - 1, day, day + 1}));

  // The same again adds nothing.
  AgendaPlan again = plan;
  again.changed.clear();
  again.added = 0;
  place_occurrences({meeting, birthday}, again, notices);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.already_there, 2);
  for (long d : {day - 1, day, day + 1}) {
    EXPECT_EQ(again.pages[d].reminders, plan.pages[d].reminders);
    EXPECT_EQ(again.pages[d].notes, plan.pages[d].notes);
    EXPECT_EQ(again.pages[d].alarms, plan.pages[d].alarms);
  }
}

TEST(ImportDayPages, TheRecordIsScrambledFieldByFieldAsTheReaderReadsIt) {
  DayPage p = empty_day_page();
  // The long texts fill their fields completely, the notes with 59 characters and the appointment
  // with 30, so an end marker written one byte too far would change the field next to it.
  p.appointments[3] = std::string(30, 'a');
  p.notes[5] = std::string(59, 'n');
  p.alarms[0] = "0745";
  p.reminders[2] = "2359";
  p.given[4] = 65;
  const auto record = encode_day_record(p, calfile::kStandardScrambleKey);
  ASSERT_EQ(record.size(), 809u);
  // The file is a table of 64 bytes, in which slot 0 is given day 17, followed by the record. The
  // buffer has one byte more than the record needs, and the size passed to the reader leaves it
  // out: 874 - 1 = 64 + 809.
  std::vector<std::uint8_t> file(64 + 810, 0);
  calfile::put_le16(file, 0, 17);
  std::copy(record.begin(), record.end(), file.begin() + 64);
  Problems problems;
  AgendaMonth m = read_agenda_file(file, file.size() - 1, "F", 1, 3, 27,
                                   calfile::kStandardScrambleKey, problems);
  // The reader is the counterpart that import files must satisfy. A record that is scrambled
  // differently or placed at a wrong offset would show up as damage here or as a field that
  // differs in the comparisons that follow.
  EXPECT_FALSE(has_damage(problems));
  ASSERT_EQ(m.days.size(), 1u);
  EXPECT_EQ(m.days[0].appointments, p.appointments);
  EXPECT_EQ(m.days[0].notes, p.notes);
  EXPECT_EQ(m.days[0].alarms, p.alarms);
  EXPECT_EQ(m.days[0].reminders, p.reminders);
  EXPECT_EQ(m.days[0].slot_times, p.slot_times);
  EXPECT_EQ(m.days[0].given, p.given);
  // A four-digit time fills its field: its last byte is stored plain.
  EXPECT_EQ(record[calfile::kAlarmTimesOffset + 3], '5');
}

} // namespace
