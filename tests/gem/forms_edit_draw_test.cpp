// objc_edit on the screen: where the cursor is drawn, that it goes away again, and that an
// edit redraws the field (and only the field) with the new text.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "tests/support/harness.h"

namespace {

constexpr int kRootX = 80, kRootY = 64;

// A dialog with one editable field, shaped like the card title dialog: a box and a
// G_FTEXT with a literal prefix. Variants change the field's template, colour and
// justification.
struct Dialog {
  std::array<OBJECT, 3> tree{};
  TEDINFO ted{};
  std::string tmplt, valid;
  std::array<char, 40> text{};
  std::array<char, 8> label_text{};
  TEDINFO label{};

  Dialog(const std::string &t, const std::string &initial, int txtlen, int just = 0,
         int colour = 0x1180, std::uintptr_t box_spec = 0x00021100)
      : tmplt(t), valid(std::string(txtlen - 1, 'X')) {
    std::memcpy(text.data(), initial.c_str(), initial.size() + 1);
    ted.te_ptext = text.data();
    ted.te_ptmplt = tmplt.data();
    ted.te_pvalid = valid.data();
    ted.te_txtlen = static_cast<std::int16_t>(txtlen);
    ted.te_tmplen = static_cast<std::int16_t>(tmplt.size() + 1);
    ted.te_just = static_cast<std::int16_t>(just);
    ted.te_color = static_cast<std::int16_t>(colour);
    ted.te_thickness = -1;

    std::memcpy(label_text.data(), "Navn", 5);
    label.te_ptext = label_text.data();
    label.te_ptmplt = label_text.data() + 4;
    label.te_pvalid = label_text.data() + 4;
    label.te_txtlen = 5;
    label.te_color = 0x1180;

    tree[0] = OBJECT{-1, 1, 2, G_BOX, 0, 0, box_spec, kRootX, kRootY, 43 * 8, 7 * 16};
    tree[1] = OBJECT{2,
                     -1,
                     -1,
                     G_FTEXT,
                     EDITABLE,
                     0,
                     reinterpret_cast<std::uintptr_t>(&ted),
                     2 * 8,
                     3 * 16,
                     static_cast<std::int16_t>(38 * 8),
                     16};
    tree[2] =
        OBJECT{0,     -1,     -1,     G_TEXT, LASTOB, 0, reinterpret_cast<std::uintptr_t>(&label),
               2 * 8, 1 * 16, 38 * 8, 16};
  }
  OBJECT *root() { return tree.data(); }
  void draw() {
    // A fresh GEM: no windows, no field with a cursor from a test before.
    gem::start(gem::Options{}, nullptr);
    vdi::reset_screen(4);
    objc_draw(root(), ROOT, MAX_DEPTH, 0, 0, vdi::kScreenW, vdi::kScreenH);
  }
  int field_x() const { return kRootX + 2 * 8; }
  int field_y() const { return kRootY + 3 * 16; }
};

std::vector<std::uint8_t> snapshot() {
  return vdi::screen().pixels;
}

// The bounding box of the pixels that differ from `before`; w = 0 when none do.
GRECT changed_box(const std::vector<std::uint8_t> &before) {
  const auto &now = vdi::screen().pixels;
  int x1 = vdi::kScreenW, y1 = vdi::kScreenH, x2 = -1, y2 = -1;
  for (int y = 0; y < vdi::kScreenH; ++y)
    for (int x = 0; x < vdi::kScreenW; ++x)
      if (now[y * vdi::kScreenW + x] != before[y * vdi::kScreenW + x]) {
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
  if (x2 < 0) return GRECT{};
  return GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
               static_cast<std::int16_t>(x2 - x1 + 1), static_cast<std::int16_t>(y2 - y1 + 1)};
}

bool all_changed(const std::vector<std::uint8_t> &before, const GRECT &r) {
  const auto &now = vdi::screen().pixels;
  for (int y = r.g_y; y < r.g_y + r.g_h; ++y)
    for (int x = r.g_x; x < r.g_x + r.g_w; ++x)
      if (now[y * vdi::kScreenW + x] == before[y * vdi::kScreenW + x]) return false;
  return true;
}

void expect_cursor_at(const std::vector<std::uint8_t> &before, int x, int cell_y, int cell_h) {
  const GRECT box = changed_box(before);
  EXPECT_EQ(box.g_x, x - 1);
  EXPECT_EQ(box.g_w, 2);
  EXPECT_EQ(box.g_y, cell_y - 3);
  EXPECT_EQ(box.g_h, cell_h + 6);
  EXPECT_TRUE(all_changed(before, box));
}

const std::string kTitle = "Titel : " + std::string(30, '_');

TEST(EditCursor, InitDrawsItAtTheEndAndEndRemovesIt) {
  Dialog d(kTitle, "Abc", 31);
  d.draw();
  auto before = snapshot();
  WORD idx = -5;
  ASSERT_EQ(objc_edit(d.root(), 1, 0, &idx, ED_INIT), 1);
  EXPECT_EQ(idx, 3);
  expect_cursor_at(before, d.field_x() + (8 + 3) * 8, d.field_y(), 16);
  ASSERT_EQ(objc_edit(d.root(), 1, 0, &idx, ED_END), 1);
  EXPECT_EQ(snapshot(), before);
}

struct CursorCase {
  const char *name;
  std::string tmplt, text;
  int txtlen, just;
  int column; // where the cursor stands, in characters from the field's left edge
};

class CursorColumn : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorColumn, FollowsTheTemplate) {
  const CursorCase &c = GetParam();
  Dialog d(c.tmplt, c.text, c.txtlen, c.just);
  d.draw();
  auto before = snapshot();
  WORD idx = 0;
  objc_edit(d.root(), 1, 0, &idx, ED_INIT);
  expect_cursor_at(before, d.field_x() + c.column * 8, d.field_y(), 16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorColumn,
    ::testing::Values(
        CursorCase{"empty_after_prefix", kTitle, "", 31, 0, 8},
        // After two digits of a time the cursor stands past the colon.
        CursorCase{"time_skips_colon", "__:__", "12", 5, 0, 3},
        CursorCase{"time_full", "__:__", "1230", 5, 0, 5},
        // A centred template of 30 places in a 38-character field starts 4 characters in.
        CursorCase{"centred", std::string(30, '_'), "ab", 31, 2, 4 + 2},
        // Right-justified text fills the places from the right: the end is the end.
        CursorCase{"right_justified", std::string(10, '_'), "ab", 11, 1, 38}),
    [](const ::testing::TestParamInfo<CursorCase> &p) { return std::string(p.param.name); });

// The picture of the dialog with the field holding `text`, without a cursor.
std::vector<std::uint8_t> picture_with(const std::string &tmplt, const std::string &text,
                                       int txtlen, int colour, std::uintptr_t box_spec) {
  Dialog d(tmplt, text, txtlen, 0, colour, box_spec);
  d.draw();
  return snapshot();
}

struct RedrawCase {
  const char *name;
  int colour;
  std::uintptr_t box_spec;
};

class EditRedraw : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(EditRedraw, LeavesThePictureOfTheNewText) {
  // Typing, deleting and clearing, each checked against a fresh drawing of the result;
  // a transparent text over a patterned box shows when a removed character stays behind.
  const RedrawCase &c = GetParam();
  Dialog d(kTitle, "Abcdef", 31, 0, c.colour, c.box_spec);
  d.draw();
  WORD idx = 0;
  objc_edit(d.root(), 1, 0, &idx, ED_INIT);

  const std::vector<std::pair<std::uint16_t, std::string>> steps = {
      {'g', "Abcdefg"}, {0x0E08, "Abcdef"}, {0x0E08, "Abcde"}, {0x4B00, "Abcde"}, {0x4B00, "Abcde"},
      {0x5300, "Abce"}, {'X', "AbcXe"},     {0x011B, ""},      {'z', "z"}};
  for (const auto &[key, text] : steps) {
    objc_edit(d.root(), 1, static_cast<WORD>(key), &idx, ED_CHAR);
    EXPECT_STREQ(d.text.data(), text.c_str());
    objc_edit(d.root(), 1, 0, &idx, ED_END);
    auto now = snapshot();
    EXPECT_TRUE(now == picture_with(kTitle, text, 31, c.colour, c.box_spec))
        << "after key " << std::hex << key << " the screen is not the picture of \"" << text
        << "\"";
    // The cursor is an XOR line: ending once more puts it back where it was.
    vdi::screen().pixels = now;
    objc_edit(d.root(), 1, 0, &idx, ED_END);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EditRedraw,
    ::testing::Values(RedrawCase{"replace_on_white", 0x1180, 0x00021100},
                      RedrawCase{"transparent_on_pattern", 0x1100, 0x00021143}),
    [](const ::testing::TestParamInfo<RedrawCase> &p) { return std::string(p.param.name); });

TEST(EditRedraw, TouchesNothingOutsideTheField) {
  Dialog d(kTitle, "Abc", 31);
  d.draw();
  auto before = snapshot();
  WORD idx = 0;
  objc_edit(d.root(), 1, 0, &idx, ED_INIT);
  for (char ch : std::string("defgh"))
    objc_edit(d.root(), 1, ch, &idx, ED_CHAR);
  objc_edit(d.root(), 1, 0x0E08, &idx, ED_CHAR);
  objc_edit(d.root(), 1, 0, &idx, ED_END);
  const GRECT box = changed_box(before);
  EXPECT_GE(box.g_x, d.field_x());
  EXPECT_GE(box.g_y, d.field_y());
  EXPECT_LE(box.g_x + box.g_w, d.field_x() + 38 * 8);
  EXPECT_LE(box.g_y + box.g_h, d.field_y() + 16);
}

// The application draws the dialog again while a field has the cursor (a window moved off
// it, say): the cursor shows as before, and ED_END leaves the dialog as it was drawn.
TEST(EditCursor, KeptThroughARedrawAndRemovedWithoutTrace) {
  Dialog d(kTitle, "Abc", 31);
  d.draw();
  const auto clean = snapshot();
  WORD idx = 0;
  objc_edit(d.root(), 1, 0, &idx, ED_INIT);
  const auto with_cursor = snapshot();
  objc_edit(d.root(), 1, 0, &idx, ED_INIT); // again: still one cursor
  EXPECT_EQ(snapshot(), with_cursor);
  objc_draw(d.root(), ROOT, MAX_DEPTH, 0, 0, vdi::kScreenW, vdi::kScreenH);
  EXPECT_EQ(snapshot(), with_cursor) << "whole dialog drawn again";
  const int cursor_x = d.field_x() + (8 + 3) * 8;
  objc_draw(d.root(), ROOT, MAX_DEPTH, static_cast<WORD>(cursor_x - 1),
            static_cast<WORD>(d.field_y() + 4), 1, 4);
  EXPECT_EQ(snapshot(), with_cursor) << "a strip through half the cursor drawn again";
  objc_edit(d.root(), 1, 0, &idx, ED_END);
  EXPECT_EQ(snapshot(), clean);
  objc_edit(d.root(), 1, 0, &idx, ED_END); // a second ED_END draws no cursor back
  EXPECT_EQ(snapshot(), clean);
  objc_draw(d.root(), ROOT, MAX_DEPTH, 0, 0, vdi::kScreenW, vdi::kScreenH);
  EXPECT_EQ(snapshot(), clean) << "no cursor after ED_END";
}

// A field in a window that another window covers: the cursor and the edited text show
// only where the field's window is visible; the window on top stays as it is.
TEST(EditCursor, NeverDrawnOverAWindowOnTop) {
  harness::Session s;
  Dialog d(kTitle, "Abc", 31);
  std::vector<std::uint8_t> before, after_init, after_end;
  GRECT cover{};
  s.start([&] {
    const WORD below = wind_create(NAME, 0, 19, 640, 461);
    wind_open(below, 40, 40, 480, 300);
    WORD x, y, w, h;
    wind_get(below, WF_WORKXYWH, &x, &y, &w, &h);
    d.tree[0].ob_x = x;
    d.tree[0].ob_y = y;
    objc_draw(d.root(), ROOT, MAX_DEPTH, x, y, w, h);
    WORD fx, fy;
    objc_offset(d.root(), 1, &fx, &fy);
    const WORD above = wind_create(NAME, 0, 19, 640, 461);
    wind_open(above, static_cast<WORD>(fx - 10), static_cast<WORD>(fy - 30), 330, 80);
    wind_get(above, WF_WORKXYWH, &x, &y, &w, &h);
    cover = GRECT{x, y, w, h};
    vdi::fill_rect(cover, RED, 7);
    before = vdi::screen().pixels;
    WORD idx = 0;
    objc_edit(d.root(), 1, 0, &idx, ED_INIT);
    objc_edit(d.root(), 1, 'd', &idx, ED_CHAR);
    after_init = vdi::screen().pixels;
    objc_edit(d.root(), 1, 0, &idx, ED_END);
    after_end = vdi::screen().pixels;
  });
  ASSERT_FALSE(before.empty());
  EXPECT_STREQ(d.text.data(), "Abcd");
  EXPECT_EQ(after_init, before);
  EXPECT_EQ(after_end, before);
}

// The window went while its field had the cursor (the application ended): ED_END then
// draws nothing of the field on the desktop.
TEST(EditCursor, EndAfterItsWindowWentDrawsNothing) {
  harness::Session s;
  Dialog d(kTitle, "Abc", 31);
  std::vector<std::uint8_t> closed, ended;
  s.start([&] {
    const WORD h = wind_create(NAME, 0, 19, 640, 461);
    wind_open(h, 40, 40, 480, 300);
    WORD x, y, w, hh;
    wind_get(h, WF_WORKXYWH, &x, &y, &w, &hh);
    d.tree[0].ob_x = x;
    d.tree[0].ob_y = y;
    objc_draw(d.root(), ROOT, MAX_DEPTH, x, y, w, hh);
    WORD idx = 0;
    objc_edit(d.root(), 1, 0, &idx, ED_INIT);
    wind_close(h);
    wind_delete(h);
    closed = vdi::screen().pixels;
    objc_edit(d.root(), 1, 0, &idx, ED_END);
    ended = vdi::screen().pixels;
  });
  ASSERT_FALSE(closed.empty());
  EXPECT_EQ(ended, closed);
}

TEST(EditInit, AtSignTextStartsEmpty) {
  Dialog d(kTitle, "@placeholder", 31);
  d.draw();
  WORD idx = 0;
  objc_edit(d.root(), 1, 0, &idx, ED_INIT);
  EXPECT_EQ(idx, 0);
  EXPECT_STREQ(d.text.data(), "");
}

TEST(EditCalls, RefuseWhatCannotBeEdited) {
  Dialog d(kTitle, "Abc", 31);
  WORD idx = 0;
  EXPECT_EQ(objc_edit(d.root(), 0, 0, &idx, ED_INIT), 0); // the box has no text
  EXPECT_EQ(objc_edit(d.root(), 1, 0, nullptr, ED_INIT), 0);
  EXPECT_EQ(objc_edit(nullptr, 1, 0, &idx, ED_INIT), 0);
  EXPECT_EQ(objc_edit(d.root(), 1, 0, &idx, ED_START), 1);
}

} // namespace
