// Field editing: template places, validation, the editing keys and the buffer's bounds.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gem/forms/forms.h"

namespace {

using gem::forms::edit_key;

// A key code holds the scan code in its high byte and the character in its low byte, so Backspace
// is 0x0E with 0x08. Delete and the cursor keys have a low byte of 0 and can be told apart only by
// the high byte.
constexpr std::uint16_t kBackspace = 0x0E08, kDelete = 0x5300, kEscape = 0x011B;
constexpr std::uint16_t kCtrlBackspace = 0x0E7F, kLeft = 0x4B00, kRight = 0x4D00;
constexpr std::uint16_t kTab = 0x0F09, kReturn = 0x1C0D, kUp = 0x4800;

// A field's TEDINFO over its own buffers; the text buffer has a guard zone behind
// te_txtlen so that a write past the field shows.
struct Field {
  // `ted` points into these strings and into `text`, so a Field has to stay where it was built. A
  // copied Field would still carry pointers to the buffers of the first one.
  std::string tmplt, valid;
  std::array<char, 96> text{};
  TEDINFO ted{};

  Field(const std::string &t, const std::string &v, int txtlen, const std::string &initial)
      : tmplt(t), valid(v) {
    // The fill comes before the copy, so that behind the initial text and its NUL every byte is a
    // known '#'. The initial text with its NUL has to fit in `txtlen` bytes, or the setup itself
    // would overwrite the guard zone.
    text.fill('#');
    std::memcpy(text.data(), initial.c_str(), initial.size() + 1);
    ted.te_ptext = text.data();
    ted.te_ptmplt = tmplt.data();
    ted.te_pvalid = valid.data();
    ted.te_txtlen = static_cast<std::int16_t>(txtlen);
    // Both lengths count the closing NUL: "__:__" has five characters and gives a te_tmplen of 6,
    // while its four digits need a te_txtlen of 5.
    ted.te_tmplen = static_cast<std::int16_t>(tmplt.size() + 1);
  }
  // Plays the keys in order, handing the index returned for one key to the next, as a caller of
  // edit_key must. The changed flag is dropped here; the EditKey tests look at it.
  int run(int idx, const std::vector<std::uint16_t> &keys) {
    for (auto k : keys) {
      bool changed = false;
      idx = edit_key(ted, idx, k, changed);
    }
    return idx;
  }
  // Reads up to the first NUL. If an edit lost the terminator, the '#' fill would show up in the
  // result and the comparison would fail.
  std::string str() const { return std::string(text.data()); }
  // With a `txtlen` of 5 the field owns bytes 0 to 4, the NUL included, so the check starts at
  // byte 5.
  bool guard_intact(int txtlen) const {
    for (std::size_t i = static_cast<std::size_t>(txtlen); i < text.size(); ++i)
      if (text[i] != '#') return false;
    return true;
  }
};

// Typed characters as key codes (the scan code does not matter for characters).
std::vector<std::uint16_t> typed(const std::string &bytes) {
  std::vector<std::uint16_t> keys;
  // Going through unsigned char keeps the high byte 0. Where char is signed, '\x92' would
  // otherwise widen to 0xFF92 and look like a key with a scan code.
  for (unsigned char c : bytes)
    keys.push_back(c);
  return keys;
}

// Lets a row of the table put editing keys and typed characters in one sequence. The left side is
// taken by value, so appending leaves the caller's vector as it was.
std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string k30(30, '_');
const std::string kX30(30, 'X');
// Thirty different characters, exactly filling the 30 places, so a lost or shifted character shows
// in the comparison.
const std::string kFull30 = "abcdefghijklmnopqrstuvwxyz0123";

// `idx` is the cursor before the first key, `cursor` the one expected after the last. Both count
// characters of the text, not columns of the template: "1230" in "__:__" ends at 4, although the
// colon makes it five columns wide. `name` becomes part of the test name, so it must be unique and
// made of letters, digits and underscores.
struct EditCase {
  const char *name;
  std::string tmplt, valid;
  int txtlen;
  std::string initial;
  int idx;
  std::vector<std::uint16_t> keys;
  std::string text;
  int cursor;
};

class EditTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTable, GivesTextAndCursor) {
  const EditCase &c = GetParam();
  Field f(c.tmplt, c.valid, c.txtlen, c.initial);
  int idx = f.run(c.idx, c.keys);
  EXPECT_EQ(f.str(), c.text);
  EXPECT_EQ(idx, c.cursor);
  // The text comparison stops at the NUL, so only this check sees a stray write further back.
  EXPECT_TRUE(f.guard_intact(c.txtlen)) << "wrote past te_txtlen";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTable,
    ::testing::Values(
        // Times: four digit places around a literal colon.
        EditCase{"time_digits", "__:__", "9999", 5, "", 0, typed("1230"), "1230", 4},
        EditCase{"time_typed_colon_is_skipped", "__:__", "9999", 5, "", 0, typed("12:30"), "1230",
                 4},
        EditCase{"time_colon_first_pads_hours", "__:__", "9999", 5, "", 0, typed(":45"), "  45", 4},
        EditCase{"time_refuses_letters_and_blank", "__:__", "9999", 5, "", 0, typed("1a 2"), "12",
                 2},
        EditCase{"time_full_replaces_last", "__:__", "9999", 5, "1230", 4, typed("5"), "1235", 4},
        EditCase{"time_full_insert_drops_last", "__:__", "9999", 5, "1230", 0, typed("9"), "9123",
                 1},
        // The name field: capitals, Danish letters, digits and the blank.
        EditCase{"name_capitals", "Navn: ________", "NNNNNNNN", 9, "", 0, typed("abc 12"), "ABC 12",
                 6},
        EditCase{"name_danish_capitals", "Navn: ________", "NNNNNNNN", 9, "", 0,
                 typed("\x91\x9B\x86\x92\x9D\x8F\xB4"), "\x92\x9D\x8F\x92\x9D\x8F\x92", 7},
        EditCase{"name_refuses_symbols", "Navn: ________", "NNNNNNNN", 9, "", 0, typed("a-b.c:"),
                 "ABC", 3},
        EditCase{"name_holds_eight", "Navn: ________", "NNNNNNNN", 9, "", 0, typed("abcdefghij"),
                 "ABCDEFGJ", 8},
        // Thirty X places (the card lines and titles).
        EditCase{"x30_keeps_case_and_symbols", k30, kX30, 31, "", 0, typed("Hej, \x92r\x9B!"),
                 "Hej, \x92r\x9B!", 9},
        EditCase{"x30_backspace_at_end",
                 k30,
                 kX30,
                 31,
                 kFull30,
                 30,
                 {kBackspace},
                 kFull30.substr(0, 29),
                 29},
        EditCase{"x30_backspace_at_start", k30, kX30, 31, kFull30, 0, {kBackspace}, kFull30, 0},
        EditCase{"x30_delete_at_end", k30, kX30, 31, kFull30, 30, {kDelete}, kFull30, 30},
        EditCase{"x30_delete_at_start", k30, kX30, 31, kFull30, 0, {kDelete}, kFull30.substr(1), 0},
        EditCase{"x30_insert_in_full_drops_last", k30, kX30, 31, kFull30, 3, typed("!"),
                 "abc!defghijklmnopqrstuvwxyz012", 4},
        EditCase{"x30_escape_clears", k30, kX30, 31, kFull30, 12, {kEscape}, "", 0},
        EditCase{"x30_ctrl_backspace_clears", k30, kX30, 31, kFull30, 12, {kCtrlBackspace}, "", 0},
        EditCase{"cursor_keys_stay_inside",
                 k30,
                 kX30,
                 31,
                 "abc",
                 1,
                 {kLeft, kLeft, kLeft, kRight, kRight, kRight, kRight, kRight},
                 "abc",
                 3},
        EditCase{"edit_in_the_middle", k30, kX30, 31, "abcd", 4,
                 std::vector<std::uint16_t>{kLeft, kLeft, kBackspace, kDelete} + typed("XY"),
                 "aXYd", 3},
        EditCase{"form_keys_are_not_text",
                 k30,
                 kX30,
                 31,
                 "ab",
                 2,
                 {kTab, kReturn, kUp, 0x0007},
                 "ab",
                 2},
        EditCase{
            "grey_cursor_keys", k30, kX30, 31, "abc", 3, {0x4BE0, 0x4BE0, 0x53E0, 0x4DE0}, "ac", 2},
        EditCase{"cursor_beyond_text_is_clamped", k30, kX30, 31, "ab", 25, typed("c"), "abc", 3},
        // The buffer is the limit when it is smaller than the template.
        EditCase{"buffer_smaller_than_template", "__________", "X", 5, "", 0, typed("abcdef"),
                 "abcf", 4},
        // A stored text longer than the places is cut to them by an edit.
        EditCase{"text_longer_than_places_is_cut", "____", "X", 10, "abcdefgh", 9, typed("z"),
                 "abcz", 4},
        // Validation characters; the last one repeats.
        EditCase{"upper_A_letters_and_blank", "_____", "A", 6, "", 0, typed("a1 b."), "A B", 3},
        EditCase{"lower_a_keeps_case", "_____", "a", 6, "", 0, typed("aB1\x86"), "aB\x86", 3},
        EditCase{"lower_n_keeps_case", "_____", "n", 6, "", 0, typed("a1-Z"), "a1Z", 3},
        EditCase{"lower_x_capitals", "_____", "x", 6, "", 0, typed("a1-\x9B"), "A1-\x9D", 4},
        EditCase{"valid_last_repeats", "____", "9A", 5, "", 0, typed("1abc"), "1ABC", 4},
        EditCase{"no_valid_string_takes_all", "____", "", 5, "", 0, typed("a;1"), "a;1", 3},
        // File names: the dot jumps to the extension; path characters where admitted.
        EditCase{"file_name_dot_jumps", "________.___", "ffffffffFFF", 12, "", 0,
                 typed("readme.txt"), "README  TXT", 11},
        EditCase{"file_f_refuses_path", "________", "f", 9, "", 0, typed("a:\\*?b"), "AB", 2},
        EditCase{"file_F_wildcards", "________", "F", 9, "", 0, typed("*.?:\\"), "*?:", 3},
        EditCase{"path_p_backslash_colon", "________", "p", 9, "", 0, typed("c:\\a.*"), "C:\\A", 4},
        EditCase{"path_P_dot_comma", "________", "P", 9, "", 0, typed("c:\\a.b,*"), "C:\\A.B,*",
                 8}),
    [](const ::testing::TestParamInfo<EditCase> &p) { return std::string(p.param.name); });

TEST(EditKey, ReportsWhetherTheTextChanged) {
  Field f("__:__", "9999", 5, "12");
  // Starts as true, so the first check passes only if edit_key itself writes false for a key that
  // just moves the cursor.
  bool changed = true;
  edit_key(f.ted, 2, kLeft, changed);
  EXPECT_FALSE(changed);
  // The '9' places refuse a letter, and a refused key must not count as a change. The returned
  // index is ignored throughout; 2 stays the end of "12".
  edit_key(f.ted, 2, 'x', changed);
  EXPECT_FALSE(changed);
  edit_key(f.ted, 2, '3', changed);
  EXPECT_TRUE(changed);
}

TEST(EditKey, PlainTextWithoutTemplateUsesItsBuffer) {
  // A G_TEXT has no places: the whole buffer is editable and nothing jumps.
  char text[6] = "ab";
  TEDINFO ted{};
  ted.te_ptext = text;
  // Six bytes hold five characters and the NUL. From "ab" the keys c, d and e fill it to "abcde";
  // f and then g replace the last character, which leaves "abcdg" with the cursor at 5.
  ted.te_txtlen = 6;
  int idx = 2;
  for (char c : std::string("cdefg")) {
    bool changed = false;
    idx = edit_key(ted, idx, static_cast<unsigned char>(c), changed);
  }
  EXPECT_STREQ(text, "abcdg");
  EXPECT_EQ(idx, 5);
}

TEST(EditKey, EmptyOrBrokenFieldsAreLeftAlone) {
  // All zero: no text buffer and a length of 0. The index 3 has to come back as 0, and the flag,
  // set to true beforehand, as false.
  TEDINFO none{};
  bool changed = true;
  EXPECT_EQ(edit_key(none, 3, 'a', changed), 0);
  EXPECT_FALSE(changed);

  char one[1] = "";
  TEDINFO zero{};
  zero.te_ptext = one;
  zero.te_txtlen = 1; // room for the NUL only
  EXPECT_EQ(edit_key(zero, 0, 'a', changed), 0);
  // The only byte must still be the terminator, since a stored 'a' would leave the text without an
  // end.
  EXPECT_EQ(one[0], '\0');
}

} // namespace
