// Alert strings, their layout and the DOS error alerts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/forms/forms.h"

namespace {

using namespace gem::forms;

// One alert string and what the parser must make of it. The expected lines and buttons are the
// texts after cutting and after doubled characters have been made single.
struct ParseCase {
  const char *name;
  std::string text;
  int icon;
  std::vector<std::string> lines, buttons;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ShowsWhatCanBeShown) {
  const ParseCase &c = GetParam();
  AlertParts s = parse_alert(c.text.c_str());
  EXPECT_EQ(s.icon, c.icon);
  // The counts are asserted, not just expected, because the loops below index the expected vectors
  // by the parser's counts.
  ASSERT_EQ(s.line_count, static_cast<int>(c.lines.size()));
  for (int i = 0; i < s.line_count; ++i)
    EXPECT_EQ(std::string(s.lines[i].data()), c.lines[i]);
  ASSERT_EQ(s.button_count, static_cast<int>(c.buttons.size()));
  for (int i = 0; i < s.button_count; ++i)
    EXPECT_EQ(std::string(s.buttons[i].data()), c.buttons[i]);
}

// Both strings are five characters over their limit, 40 for a line and 20 for a button, so the cut
// must show.
const std::string k45 = std::string(45, 'L');
const std::string k25 = std::string(25, 'B');

// A doubled bar or bracket stands for the character itself. In "a||b|" the first two bars give one
// literal bar, so the first line is "a|b", and the last bar ends it and leaves an empty second
// line. An empty group, in contrast, gives no line at all. An icon that is not a number from 1 to
// 3 becomes 0, and a string without buttons gets " OK ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTable,
    ::testing::Values(
        ParseCase{"two_lines",
                  "[1][Et navn skal indeholde |mindst eet bogstav !][OK]",
                  1,
                  {"Et navn skal indeholde ", "mindst eet bogstav !"},
                  {"OK"}},
        ParseCase{"warning_with_two_buttons",
                  "[3][ A D V A R S E L !!! |Redozevu STANDARD |vil blive slettet][ OK | Fortryd]",
                  3,
                  {" A D V A R S E L !!! ", "Redozevu STANDARD ", "vil blive slettet"},
                  {" OK ", " Fortryd"}},
        ParseCase{"no_icon", "[0][Hej][ OK ]", 0, {"Hej"}, {" OK "}},
        ParseCase{"icon_out_of_range", "[7][Hej][ OK ]", 0, {"Hej"}, {" OK "}},
        ParseCase{"icon_not_a_number", "[x1][Hej][ OK ]", 0, {"Hej"}, {" OK "}},
        ParseCase{"icon_with_blanks", "[ 2 ][Hej][ OK ]", 2, {"Hej"}, {" OK "}},
        ParseCase{"empty_string", "", 0, {}, {" OK "}},
        ParseCase{"no_brackets", "Hej med dig", 0, {}, {" OK "}},
        ParseCase{"icon_only", "[3]", 3, {}, {" OK "}},
        ParseCase{"unterminated_text", "[2][Hvad nu", 2, {"Hvad nu"}, {" OK "}},
        ParseCase{"unterminated_buttons", "[1][Hej][Ja|Nej", 1, {"Hej"}, {"Ja", "Nej"}},
        ParseCase{"empty_groups", "[1][][]", 1, {}, {" OK "}},
        ParseCase{"empty_lines_kept", "[1][a||b|][OK]", 1, {"a|b", ""}, {"OK"}},
        ParseCase{"doubled_bracket", "[1][x]]y][OK]", 1, {"x]y"}, {"OK"}},
        ParseCase{"surplus_lines_and_buttons",
                  "[1][1|2|3|4|5|6|7][A|B|C|D]",
                  1,
                  {"1", "2", "3", "4", "5"},
                  {"A", "B", "C"}},
        ParseCase{"long_line_and_button_cut",
                  "[1][" + k45 + "][" + k25 + "]",
                  1,
                  {std::string(40, 'L')},
                  {std::string(20, 'B')}},
        ParseCase{"junk_between_groups", "[1] junk [Hej] more [OK] tail", 1, {"Hej"}, {"OK"}}),
    [](const ::testing::TestParamInfo<ParseCase> &p) { return std::string(p.param.name); });

TEST(ParseAlert, NullAndHugeStrings) {
  AlertParts none = parse_alert(nullptr);
  EXPECT_EQ(none.line_count, 0);
  // Even a null string leaves one button, so there is something to answer.
  EXPECT_EQ(none.button_count, 1);

  // A string far longer than the scan limit: only its start is read.
  std::string huge = "[1][" + std::string(5000, 'a') + "][OK]";
  AlertParts s = parse_alert(huge.c_str());
  // The 5000 letters hold no bar, so they form a single line, which is then cut to 40.
  EXPECT_EQ(s.line_count, 1);
  EXPECT_EQ(std::strlen(s.lines[0].data()), 40u);
  EXPECT_EQ(s.button_count, 1);
  EXPECT_STREQ(s.buttons[0].data(), " OK "); // the real button lies beyond the limit
}

TEST(ParseAlert, ArbitraryBytesNeverCrash) {
  // Every short string over a small alphabet of the characters that matter.
  const char alphabet[] = {'[', ']', '|', '1', 'a', '\xFF'};
  std::string s;
  // Counts through the 7776 strings of exactly five characters. The byte 0xFF is in the alphabet
  // because it is negative where char is signed.
  for (int n = 0; n < 6 * 6 * 6 * 6 * 6; ++n) {
    s.clear();
    // Reads n as five base-6 digits, lowest first. For n = 8 the digits are 2, 1, 0, 0, 0, which
    // gives "|][[[".
    for (int k = n, i = 0; i < 5; ++i, k /= 6)
      s += alphabet[k % 6];
    AlertParts parts = parse_alert(s.c_str());
    // At least one button must come out of any input, and neither count may pass the size that the
    // layout has objects for.
    ASSERT_GE(parts.button_count, 1);
    ASSERT_LE(parts.button_count, kAlertMaxButtons);
    ASSERT_LE(parts.line_count, kAlertMaxLines);
  }
}

// [SECTION] Layout

struct Cells {
  int x, y, w, h;
};
// Turns pixels into character cells of 8 by 16. The divisions for x, y and width drop the
// remainder, so x = 20 counts as column 2.
Cells cells(const OBJECT &o) {
  return {o.ob_x / 8, o.ob_y / 16, o.ob_width / 8, (o.ob_height + 15) / 16};
}

// Expected layout of one alert. The text is parsed again in the test, so the number of lines and
// buttons comes from the parser and not from the table.
struct LayoutCase {
  std::string text;
  int default_button;
  // The height is in pixels because the box ends 3 pixels short of whole rows, which cells could
  // not express.
  int box_w_cells, box_h_px; // the box
  int text_col, button_col, button_w_cells;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesLinesAndButtons) {
  const LayoutCase &c = GetParam();
  AlertTree a;
  AlertParts parts = parse_alert(c.text.c_str());
  build_alert(a, parts, c.default_button);
  const OBJECT *t = a.objects.data();

  EXPECT_EQ(t[0].ob_type, G_BOX);
  EXPECT_TRUE(t[0].ob_state & OUTLINED);
  EXPECT_EQ(t[0].ob_width, c.box_w_cells * 8);
  EXPECT_EQ(t[0].ob_height, c.box_h_px);

  // The tree has the same objects for each alert; the icon, lines and buttons that are not needed
  // are hidden, not left out.
  EXPECT_EQ(bool(t[kAlertIconObject].ob_flags & HIDETREE), parts.icon == 0);
  for (int i = 0; i < kAlertMaxLines; ++i) {
    const OBJECT &line = t[kAlertFirstLine + i];
    EXPECT_EQ(bool(line.ob_flags & HIDETREE), i >= parts.line_count) << "line " << i;
    if (i < parts.line_count) {
      EXPECT_EQ(cells(line).x, c.text_col);
      // Row 0 stays empty and the lines follow one to a row.
      EXPECT_EQ(cells(line).y, 1 + i);
      EXPECT_STREQ(ob_string(line), parts.lines[i].data());
    }
  }
  for (int i = 0; i < kAlertMaxButtons; ++i) {
    const OBJECT &b = t[kAlertFirstButton + i];
    const bool used = i < parts.button_count;
    EXPECT_EQ(bool(b.ob_flags & HIDETREE), !used);
    // Answers count from 1 while objects count from 0 at the root, so this mapping ties them
    // together. A button that is not shown must give -1.
    EXPECT_EQ(alert_button_object(t, i + 1), used ? kAlertFirstButton + i : -1);
    if (!used) continue;
    EXPECT_EQ(b.ob_type, G_BUTTON);
    EXPECT_EQ(b.ob_flags & (SELECTABLE | EXIT), SELECTABLE | EXIT);
    // A default outside the buttons marks none of them, as in the case below that passes 9 for a
    // single button.
    EXPECT_EQ(bool(b.ob_flags & DEFAULT), i + 1 == c.default_button);
    EXPECT_EQ(cells(b).x, c.button_col);
    // Buttons stand in one column with an empty row between them, on rows 1, 3 and 5.
    EXPECT_EQ(cells(b).y, 1 + 2 * i);
    EXPECT_EQ(cells(b).w, c.button_w_cells);
  }
  // Every object lies inside the box.
  for (int i = 1; i < kAlertObjects; ++i) {
    // Hidden objects are skipped, since an unused line or button need not fit into a box sized for
    // the used ones.
    if (t[i].ob_flags & HIDETREE) continue;
    // Positions of the children are relative to the box, so they compare directly with its width
    // and height.
    EXPECT_LE(t[i].ob_x + t[i].ob_width, t[0].ob_width) << "object " << i;
    EXPECT_LE(t[i].ob_y + t[i].ob_height, t[0].ob_height) << "object " << i;
  }
}

// The width is the text column, the longest line, 2, the button width and 2 again. A button is one
// cell wider than the longest label, so " Fortryd" with 8 characters gives 9. The height is the
// largest of lines + 2 rows, 2 * buttons + 1 rows and, with an icon, 6 rows, less 3 pixels. Five
// lines and three buttons both ask for 7 rows, which is 109 pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTable,
    ::testing::Values(
        // 1 line, 1 button, no icon: width 2 + 3 + 2 + 3 + 2, height max(3, 3) rows - 3 px.
        LayoutCase{"[0][Hej][OK]", 1, 12, 3 * 16 - 3, 2, 7, 3},
        // With an icon the text starts at column 8 and the box is at least 6 rows.
        LayoutCase{"[1][Hej][OK]", 1, 18, 6 * 16 - 3, 8, 13, 3},
        LayoutCase{"[3][En|To|Tre][ OK | Fortryd]", 2, 8 + 3 + 2 + 9 + 2, 6 * 16 - 3, 8, 13, 9},
        // Five lines: 7 rows; three buttons would need 7 as well.
        LayoutCase{"[2][1|22|333|4444|55555][A|BB|CCC]", 3, 8 + 5 + 2 + 4 + 2, 7 * 16 - 3, 8, 15,
                   4},
        // Three buttons and one line: the buttons decide the height.
        LayoutCase{"[0][Valg][Et|To|Tre]", 0, 2 + 4 + 2 + 4 + 2, 7 * 16 - 3, 2, 8, 4},
        // Four lines without icon.
        LayoutCase{"[0][a|b|c|d][OK]", 9, 2 + 1 + 2 + 3 + 2, 6 * 16 - 3, 2, 5, 3},
        // The widest alert: 40-character lines and 20-character buttons.
        LayoutCase{"[3][" + std::string(40, 'w') + "][" + std::string(20, 'b') + "]", 1,
                   8 + 40 + 2 + 21 + 2, 6 * 16 - 3, 8, 50, 21}));

TEST(BuildAlert, TreeLinksAndEnd) {
  AlertTree a;
  build_alert(a, parse_alert("[1][a][b]"), 1);
  const OBJECT *t = a.objects.data();
  // The tree is flat: the root's children run from 1 to the last object, each links to the next,
  // and the last links back to its parent, object 0. LASTOB must sit on the last array entry
  // alone, because it marks the end of the array.
  EXPECT_EQ(t[0].ob_head, 1);
  EXPECT_EQ(t[0].ob_tail, kAlertObjects - 1);
  for (int i = 1; i < kAlertObjects; ++i)
    EXPECT_EQ(t[i].ob_next, i + 1 < kAlertObjects ? i + 1 : 0);
  for (int i = 0; i < kAlertObjects; ++i)
    EXPECT_EQ(bool(t[i].ob_flags & LASTOB), i == kAlertObjects - 1);
  // The icon is a 32 x 32 image in black.
  const BITBLK *b = ob_bitblk(t[kAlertIconObject]);
  // The width is in bytes, so 4 stands for 32 pixels.
  EXPECT_EQ(b->bi_wb, 4);
  EXPECT_EQ(b->bi_hl, 32);
  // The pointers are compared, not the bits: the tree refers to the icon table itself and holds no
  // copy.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t *>(b->bi_pdata), alert_icon_bits(1));
}

TEST(AlertIcons, ThreeDistinctPictures) {
  EXPECT_EQ(alert_icon_bits(0), nullptr);
  EXPECT_EQ(alert_icon_bits(4), nullptr);
  for (int a = 1; a <= 3; ++a) {
    ASSERT_NE(alert_icon_bits(a), nullptr);
    int set = 0;
    // An icon takes 4 bytes by 32 rows, 128 bytes in all.
    for (int i = 0; i < 128; ++i)
      set += __builtin_popcount(alert_icon_bits(a)[i]);
    // Of the 1024 pixels more than 150 must be set, which rules out a blank or nearly blank
    // picture.
    EXPECT_GT(set, 150) << "icon " << a;
    for (int b = a + 1; b <= 3; ++b)
      EXPECT_NE(std::memcmp(alert_icon_bits(a), alert_icon_bits(b), 128), 0);
  }
}

// [SECTION] DOS errors

TEST(ErrorAlerts, GroupsShareTheirMessage) {
  EXPECT_EQ(error_alert_text(2), error_alert_text(3));
  EXPECT_EQ(error_alert_text(2), error_alert_text(18));
  EXPECT_EQ(error_alert_text(8), error_alert_text(10));
  EXPECT_EQ(error_alert_text(8), error_alert_text(11));
  // One code from each group that shares a message, codes without a partner above, and 1 for the
  // general message; no two may read alike.
  const std::vector<int> distinct = {2, 4, 5, 8, 15, 16, 1};
  for (std::size_t i = 0; i < distinct.size(); ++i)
    for (std::size_t j = i + 1; j < distinct.size(); ++j)
      EXPECT_NE(error_alert_text(distinct[i]), error_alert_text(distinct[j]))
          << distinct[i] << " and " << distinct[j];
}

TEST(ErrorAlerts, EveryShownCodeFitsAStopAlertWithOneButton) {
  for (int code = 0; code <= 63; ++code) {
    std::string text = error_alert_text(code);
    ASSERT_FALSE(text.empty()) << code;
    AlertParts s = parse_alert(text.c_str());
    // The texts go through the same parser as any alert, so a slip in their brackets would show up
    // here as a wrong icon or count.
    EXPECT_EQ(s.icon, 3) << code;
    EXPECT_EQ(s.button_count, 1) << code;
    EXPECT_GE(s.line_count, 1) << code;
    // Nothing was cut: each line as parsed is the whole of what was written.
    std::size_t written = 0;
    for (int i = 0; i < s.line_count; ++i) {
      // Strictly below 40, because a line of exactly 40 could be the remains of a longer one.
      EXPECT_LT(std::strlen(s.lines[i].data()), 40u) << code;
      written += std::strlen(s.lines[i].data()) + 1;
    }
    // Rebuilds the length of the source string. Lines of 10 and 12 characters make written 24, and
    // less 1 that is 23, the two lines and the bar between them. The 7 are the brackets and the
    // icon digit: "[3][", "][" and "]". A doubled character in a text would upset the sum.
    EXPECT_EQ(written - 1 + std::strlen(s.buttons[0].data()) + 7, text.size()) << code;
  }
}

TEST(ErrorAlerts, GeneralMessageNamesTheCode) {
  // The full stop is part of the search, so that "nr. 1." cannot be found in the message for 10 or
  // 16.
  EXPECT_NE(error_alert_text(1).find("nr. 1."), std::string::npos);
  EXPECT_NE(error_alert_text(63).find("nr. 63."), std::string::npos);
  EXPECT_EQ(error_alert_text(2).find("nr."), std::string::npos);
}

TEST(ErrorAlerts, NoneAbove63) {
  // Codes outside 0 to 63 give an empty string, which form_error in turn takes as no alert to
  // show.
  EXPECT_EQ(error_alert_text(64), "");
  EXPECT_EQ(error_alert_text(1000), "");
  EXPECT_EQ(error_alert_text(-1), "");
}

TEST(ErrorAlerts, WrittenInTheProgramsCharacterSet) {
  // "åbnes" reads right only when the text holds the 8-bit å.
  EXPECT_NE(charset::to_utf8(error_alert_text(4)).find("åbnes"), std::string::npos);
}

} // namespace
