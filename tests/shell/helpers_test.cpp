// Text, number and rectangle helpers, and the tunes' timing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/dialogs.h"
#include "shell/helpers.h"

using namespace shell;

namespace {

// The buffer is filled with x first, so a missing NUL or an unwritten place shows up in the
// returned text instead of passing by luck.
std::string to_text(WORD value, WORD width, WORD blank) {
  char buffer[12];
  std::memset(buffer, 'x', sizeof buffer);
  number_to_text(buffer, value, width, blank);
  return buffer;
}

// The width is exact: higher digits are dropped (1986 in two places gives 86) and short numbers
// are padded on the left, with blanks when the last argument is 1 and zeros when it is 0. Zero
// itself still shows one digit.
TEST(NumberToText, LowestDigitsWithZerosOrBlanks) {
  struct Case {
    WORD value, width, blank;
    const char *text;
  } cases[] = {
      {5, 2, 1, " 5"},    {0, 2, 1, " 0"},      {5, 2, 0, "05"},     {123, 2, 0, "23"},
      {1986, 2, 0, "86"}, {7, 4, 0, "0007"},    {10, 2, 1, "10"},    {31, 2, 1, "31"},
      {0, 4, 1, "   0"},  {1986, 4, 0, "1986"}, {607, 4, 1, " 607"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(to_text(c.value, c.width, c.blank), c.text) << c.value << "/" << c.width;
}

// The second argument limits the bytes read, not the digits found: "730" with 2 stops after 73,
// and " 8" spends one of its two bytes on the blank.
TEST(TextToNumber, CountsBytesAndSkipsBlanksAndNuls) {
  EXPECT_EQ(text_to_number("1200", 2), 12);
  EXPECT_EQ(text_to_number("1200", 4), 1200);
  EXPECT_EQ(text_to_number(" 8", 2), 8);
  EXPECT_EQ(text_to_number("0730", 2), 7);
  EXPECT_EQ(text_to_number("730", 2), 73);
  // The count goes on past the NUL: digits behind it still count.
  const char empty_then_digits[] = {0, '4', '2', 0};
  EXPECT_EQ(text_to_number(empty_then_digits, 3), 42);
}

// The remainder by 16 decides: 99 = 6 * 16 + 3 goes down to 96, 100 leaves 4 and goes up to 112.
// Multiples of 16 stay put.
TEST(SnapX16, DownForLowBitsUpToThreeElseUp) {
  struct Case {
    WORD in, out;
  } cases[] = {{3, 0}, {4, 16}, {19, 16}, {20, 32}, {32, 32}, {0, 0}, {99, 96}, {100, 112}};
  for (const Case &c : cases)
    EXPECT_EQ(snap_x16(c.in), c.out) << c.in;
}

// The overlap replaces the second rectangle, which is why each case brings its own while a is used
// again.
TEST(RectIntersect, OverlapEdgeAndDisjoint) {
  GRECT a{10, 10, 100, 50};
  GRECT b{50, 20, 100, 100};
  EXPECT_EQ(rect_intersect(a, b), 1);
  EXPECT_EQ(b.g_x, 50);
  EXPECT_EQ(b.g_y, 20);
  // The right edges are 110 and 150, the lower ones 60 and 120, so the overlap is 110 - 50 wide
  // and 60 - 20 high.
  EXPECT_EQ(b.g_w, 60);
  EXPECT_EQ(b.g_h, 40);

  GRECT touching{110, 10, 20, 20}; // starts where a ends
  EXPECT_EQ(rect_intersect(a, touching), 0);
  EXPECT_EQ(touching.g_w, 0);

  // Without overlap the sizes go below zero instead of stopping at 0, so callers must go by the
  // return value or test for sizes above 0.
  GRECT disjoint{200, 200, 10, 10};
  EXPECT_EQ(rect_intersect(a, disjoint), 0);
  EXPECT_LT(disjoint.g_w, 0);
  EXPECT_LT(disjoint.g_h, 0);
}

TEST(MinMax, SignedWords) {
  EXPECT_EQ(min(-3, 2), -3);
  EXPECT_EQ(max(-3, 2), 2);
  EXPECT_EQ(min(5, 5), 5);
}

// Equal gives 1 and different gives 0, the reverse of strcmp's sense. A common beginning is not
// enough.
TEST(StrEqual, ExactBytes) {
  EXPECT_EQ(str_equal("ABC", "ABC"), 1);
  EXPECT_EQ(str_equal("ABC", "ABCD"), 0);
  EXPECT_EQ(str_equal("abc", "ABC"), 0);
  EXPECT_EQ(str_equal("", "A"), 0);
  EXPECT_EQ(str_equal("", ""), 1);
}

TEST(StrCopyAppend, CopyAndAppendWithNul) {
  char buffer[16];
  str_copy(buffer, "AB");
  str_append(buffer, "CD");
  EXPECT_STREQ(buffer, "ABCD");
}

// A tiny tree: root box with one text object and one string object.
struct SmallTree {
  char text[9] = "AB";
  char tmpl[15] = "Navn: ________";
  char valid[9] = "NNNNNNNN";
  char string[10] = "  A      ";
  // The TEDINFO points into this same struct, and objects[1] points at the TEDINFO, so a copied
  // SmallTree would still refer to the original. The lengths 9 and 15 are the array sizes with
  // their NULs.
  TEDINFO ted{text, tmpl, valid, 3, 6, 0, 0x1180, 0, -1, 9, 15};
  OBJECT objects[3];
  SmallTree() {
    // Known bytes behind the NUL of "AB" let a test tell a copy by count from a copy that ends at
    // the NUL.
    std::memcpy(text + 3, "\x11\x22\x33\x44\x55", 5);
    // The first three numbers link the tree: next, first child, last child. The root holds 1 to 2,
    // object 1 leads on to 2, and 2 leads back to its parent 0.
    objects[0] = OBJECT{-1, 1, 2, G_BOX, 0, 0, 0x1100, 0, 0, 100, 40};
    objects[1] = OBJECT{2, -1, -1, G_FTEXT, EDITABLE, 0, reinterpret_cast<std::uintptr_t>(&ted),
                        2, 2,  50, 16};
    objects[2] = OBJECT{0, -1, -1, G_STRING, LASTOB, 0, reinterpret_cast<std::uintptr_t>(string),
                        2, 20, 72, 16};
  }
};

TEST(ObjectTexts, SetIsBoundedByTheBuffer) {
  SmallTree t;
  obj_text_set(t.objects, 1, "ABCDEFGHIJKL");
  EXPECT_STREQ(t.text, "ABCDEFGH"); // 8 characters and the NUL: te_txtlen 9
  EXPECT_EQ(obj_text_length(t.objects, 1), 8);
  obj_text_set_number(t.objects, 1, 42, 4, 1);
  EXPECT_STREQ(t.text, "  42");
  char alert[32] = "Tid: ";
  obj_text_append_to(alert, t.objects, 1);
  EXPECT_STREQ(alert, "Tid:   42");
}

// The count rules, not the NUL: the five marked bytes must arrive too. The 0x7E filling differs
// from all of them, so a place left unwritten is noticed.
TEST(ObjectTexts, CopyTakesTheBufferBytesAfterTheNul) {
  SmallTree t;
  char out[9];
  std::memset(out, 0x7E, sizeof out);
  obj_text_copy(t.objects, 1, out, 9);
  EXPECT_EQ(0, std::memcmp(out, "AB\0\x11\x22\x33\x44\x55", 8));
}

// The last argument chooses between setting (1) and clearing (0); bits outside the mask keep their
// value, as EDITABLE does in the first call and EXIT in the second.
TEST(ObjectFlags, SetAndClearBits) {
  SmallTree t;
  obj_flags_change(t.objects, 1, DEFAULT | EXIT, 1);
  EXPECT_EQ(t.objects[1].ob_flags, EDITABLE | DEFAULT | EXIT);
  obj_flags_change(t.objects, 1, EDITABLE | DEFAULT, 0);
  EXPECT_EQ(t.objects[1].ob_flags, EXIT);
}

// A box character: character 'A', border 2, colour word 0x1234 (border colour 1, text
// colour 2, mode/pattern 3, interior 4).
struct BoxCharTree {
  OBJECT objects[2];
  BoxCharTree() {
    objects[0] = OBJECT{-1, 1, 1, G_BOX, 0, 0, 0x1100, 0, 0, 100, 40};
    // The object starts with two state bits set, so a setter that merely added its own bit would
    // fail the test.
    objects[1] =
        OBJECT{0, -1, -1, G_BOXCHAR, LASTOB, DISABLED | OUTLINED, 0x4102'1234, 8, 8, 16, 16};
  }
};

TEST(ObjectStates, StateIsReplacedWhole) {
  struct Case {
    void (*set)(OBJECT *, WORD, WORD);
    WORD state;
  } cases[] = {{obj_select, SELECTED}, {obj_check, CHECKED}, {obj_normal, NORMAL}};
  for (const Case &c : cases) {
    // Each setter gets a fresh tree, or it would start from the state the one before it left.
    BoxCharTree t;
    c.set(t.objects, 1, 0);
    EXPECT_EQ(t.objects[1].ob_state, c.state);
  }
}

TEST(Tunes, NotesAndTicksAsComposed) {
  // A frequency of 0 ends a tune and is not counted. Only the low byte of ticks is added up, and
  // the sum starts anew on each call.
  auto count = [](const Note *tune, int &ticks) {
    int n = 0;
    ticks = 0;
    for (; tune[n].frequency != 0; ++n)
      ticks += tune[n].ticks & 0xFF;
    return n;
  };
  int ticks = 0;
  EXPECT_EQ(count(alarm_rules::kAppointmentTune, ticks), 44);
  // 200 ms of quiet, then 30 ms a tick: 62 ticks make 2060. Each such line uses the ticks left by
  // the count just above it, so the pairs must stay together.
  EXPECT_EQ(200 + ticks * 30, 2060);
  EXPECT_EQ(count(alarm_rules::kAlarmTune, ticks), 14);
  EXPECT_EQ(200 + ticks * 30, 1880);
  EXPECT_EQ(count(information_tune, ticks), 14);
  EXPECT_EQ(200 + ticks * 30, 2810);
  EXPECT_EQ(alarm_rules::kAppointmentTune[14].frequency, 20000);
  EXPECT_EQ(alarm_rules::kAlarmTune[4].frequency, 20000);
}

} // namespace
