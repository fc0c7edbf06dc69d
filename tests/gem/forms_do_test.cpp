// form_do, form_alert and form_error run as a user meets them: keys and clicks through the
// harness, with small trees shaped like the accessory's dialogs.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/core/sound.h"
#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "tests/support/harness.h"

namespace {

// The high byte is the scan code and the low byte the character. Return and Enter share the
// character 0x0D; Tab and Shift-Tab share the scan code 0x0F and differ in the character.
constexpr std::uint16_t kReturn = 0x1C0D, kEnter = 0xE00D, kTab = 0x0F09, kShiftTab = 0x0F00;
constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kBackspace = 0x0E08;

// [SECTION] Fixtures

// A text field's TEDINFO with its buffers.
struct Text {
  // Room for 39 characters and the closing zero, which is the largest length used here.
  std::array<char, 40> text{};
  std::string tmplt, valid;
  TEDINFO ted{};
  // The TEDINFO points into this very object, so a Text must stay where it was built; a copy would
  // still point at the buffers of the first one. The same holds for the dialogs that contain it.
  Text(const std::string &t, const std::string &v, int txtlen, const std::string &initial = "")
      : tmplt(t), valid(v) {
    // The extra byte is the closing zero. Nothing checks the length, so the initial text may have
    // at most 39 characters.
    std::memcpy(text.data(), initial.c_str(), initial.size() + 1);
    ted.te_ptext = text.data();
    ted.te_ptmplt = tmplt.data();
    ted.te_pvalid = valid.data();
    // The lengths count the closing zero: a field of 30 characters has 31, and one for four digits
    // has 5.
    ted.te_txtlen = static_cast<std::int16_t>(txtlen);
    ted.te_tmplen = static_cast<std::int16_t>(tmplt.size() + 1);
    ted.te_color = 0x1180;
    ted.te_thickness = -1;
  }
  std::uintptr_t ob_value() { return reinterpret_cast<std::uintptr_t>(&ted); }
  std::string str() const { return text.data(); }
};

// The object keeps just the address, so the string must live as long as the tree; the callers pass
// literals.
std::uintptr_t str_spec(const char *s) {
  return reinterpret_cast<std::uintptr_t>(s);
}

// Builds an object without children from a position in character cells, relative to its parent.
// Next is the following sibling, or the parent for the last one.
OBJECT child(std::int16_t next, std::uint16_t type, std::uint16_t flags, std::uintptr_t ob_value,
             int x, int y, int w, int h) {
  return OBJECT{next,
                -1,
                -1,
                type,
                flags,
                NORMAL,
                ob_value,
                static_cast<std::int16_t>(x * 8),
                static_cast<std::int16_t>(y * 16),
                static_cast<std::int16_t>(w * 8),
                static_cast<std::int16_t>(h * 16)};
}

// The card title dialog: a title field, "OK" (default) and "Fortryd", a headline.
struct TitleDialog {
  // These are indices into the tree and must follow the order in which the constructor fills it.
  enum { kField = 1, kOk = 2, kCancel = 3, kHeadline = 4 };
  Text field{"Titel : " + std::string(30, '_'), std::string(30, 'X'), 31};
  Text headline{"", "", 39, "Ny titel"};
  std::array<OBJECT, 5> tree{};
  TitleDialog() {
    // The root lies at 0, 0 until form_center places it.
    tree[0] = OBJECT{-1, 1, 4, G_BOX, NONE, OUTLINED, 0x00021100, 0, 0, 43 * 8, 7 * 16};
    tree[1] = child(2, G_FTEXT, EDITABLE, field.ob_value(), 2, 3, 38, 1);
    tree[2] = child(3, G_BUTTON, SELECTABLE | DEFAULT | EXIT, str_spec("OK"), 9, 5, 8, 1);
    tree[3] = child(4, G_BUTTON, SELECTABLE | EXIT, str_spec("Fortryd"), 25, 5, 8, 1);
    tree[4] = child(0, G_TEXT, LASTOB, headline.ob_value(), 2, 1, 38, 1);
  }
  OBJECT *root() { return tree.data(); }
};

// A dialog with three time fields (one more hidden, one disabled), radio buttons, a
// toggle, a touch-exit image and an exit button: the paths of the day page dialog.
struct TimesDialog {
  enum {
    kTime1 = 1,
    kHidden = 2,
    kTime2 = 3,
    kDisabled = 4,
    kTime3 = 5,
    kRadioBox = 6,
    kRadio1 = 7,
    kRadio2 = 8,
    kRadio3 = 9,
    kToggle = 10,
    kImage = 11,
    kDone = 12
  };
  // The buffers hold bare digits, as the colon belongs to the template. The last field starts out
  // filled, so that tests can see where the cursor lands in existing text.
  Text t1{"__:__", "9999", 5}, hidden{"__:__", "9999", 5}, t2{"__:__", "9999", 5},
      disabled{"__:__", "9999", 5}, t3{"__:__", "9999", 5, "0800"};
  std::array<std::int16_t, 16> image_bits{};
  // Two bytes to a row and 16 rows, which is exactly the 16 words of image_bits. The pointer is
  // another reason not to copy the dialog.
  BITBLK image{image_bits.data(), 2, 16, 0, 0, 1};
  std::array<OBJECT, 13> tree{};
  TimesDialog() {
    image_bits.fill(-1);
    tree[0] = OBJECT{-1, 1, 12, G_BOX, NONE, OUTLINED, 0x00021100, 0, 0, 40 * 8, 10 * 16};
    tree[1] = child(2, G_FBOXTEXT, EDITABLE, t1.ob_value(), 2, 1, 5, 1);
    tree[2] = child(3, G_FBOXTEXT, EDITABLE | HIDETREE, hidden.ob_value(), 2, 2, 5, 1);
    tree[3] = child(4, G_FBOXTEXT, EDITABLE, t2.ob_value(), 2, 3, 5, 1);
    tree[4] = child(5, G_FBOXTEXT, EDITABLE, disabled.ob_value(), 2, 4, 5, 1);
    // Disabled is a state and hidden is a flag, so the two fields are kept from editing by
    // different members of the object.
    tree[4].ob_state = DISABLED;
    tree[5] = child(6, G_FBOXTEXT, EDITABLE, t3.ob_value(), 2, 5, 5, 1);
    // The box links on to object 10, past its own children 7 to 9, which hang between its head and
    // tail. The last of them links back to 6, its parent.
    tree[6] = child(10, G_IBOX, NONE, 0x00010000, 12, 1, 12, 5);
    tree[6].ob_head = 7;
    tree[6].ob_tail = 9;
    // Radio buttons are placed relative to their box: column 1 in a box at column 12 is column 13
    // of the dialog.
    tree[7] = child(8, G_BUTTON, SELECTABLE | RBUTTON, str_spec("En"), 1, 0, 10, 1);
    tree[7].ob_state = SELECTED;
    tree[8] = child(9, G_BUTTON, SELECTABLE | RBUTTON, str_spec("To"), 1, 2, 10, 1);
    tree[9] = child(6, G_BUTTON, SELECTABLE | RBUTTON, str_spec("Tre"), 1, 4, 10, 1);
    tree[10] = child(11, G_BUTTON, SELECTABLE, str_spec("Alarm"), 26, 1, 10, 1);
    tree[11] = child(12, G_IMAGE, TOUCHEXIT, reinterpret_cast<std::uintptr_t>(&image), 26, 4, 2, 1);
    tree[12] = child(0, G_BUTTON, SELECTABLE | EXIT | LASTOB, str_spec("Afslut"), 26, 7, 10, 1);
  }
  OBJECT *root() { return tree.data(); }
};

// Shows a dialog as the accessory does and runs form_do; `results` gets each exit.
void show_and_run(OBJECT *tree, int start, std::vector<int> &results, int rounds = 1) {
  WORD x, y, w, h;
  form_center(tree, &x, &y, &w, &h);
  form_dial(FMD_START, 0, 0, 0, 0, x, y, w, h);
  objc_draw(tree, ROOT, MAX_DEPTH, x, y, w, h);
  for (int i = 0; i < rounds; ++i)
    results.push_back(static_cast<std::uint16_t>(form_do(tree, start)));
  form_dial(FMD_FINISH, 0, 0, 0, 0, x, y, w, h);
}

// Where a user clicks to hit an object: its centre on the screen.
void centre_of(OBJECT *tree, int obj, int &x, int &y) {
  WORD ox, oy;
  // An object's own position is relative to its parent, so the offsets up to the root have to be
  // added before it can serve as a screen position.
  objc_offset(tree, static_cast<WORD>(obj), &ox, &oy);
  x = ox + tree[obj].ob_width / 2;
  y = oy + tree[obj].ob_height / 2;
}

// [SECTION] Keyboard

TEST(FormDoKeys, ReturnAnswersTheDefaultButton) {
  harness::Session s;
  TitleDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  EXPECT_TRUE(s.dialog_up());
  EXPECT_EQ(s.form().tree, d.root());
  // A start of 0 lets the form pick the first field that can be edited.
  EXPECT_EQ(s.form().edit_object, TitleDialog::kField);
  s.type("Hej");
  EXPECT_EQ(s.form().cursor, 3);
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  // Brings an exception from the dialog's side into the test, where it can be reported.
  s.rethrow_if_failed();
  EXPECT_EQ(r, std::vector<int>{TitleDialog::kOk});
  EXPECT_EQ(d.field.str(), "Hej");
  EXPECT_TRUE(d.tree[TitleDialog::kOk].ob_state & SELECTED); // the application clears it
  EXPECT_EQ(gem::current_form().tree, nullptr);
}

TEST(FormDoKeys, ReturnFollowsTheDefaultFlag) {
  harness::Session s;
  TitleDialog d;
  // Moves the flag to the second button, so a form that simply took the first exit button would
  // fail.
  d.tree[TitleDialog::kOk].ob_flags &= ~DEFAULT;
  d.tree[TitleDialog::kCancel].ob_flags |= DEFAULT;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  s.key(kEnter);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{TitleDialog::kCancel});
}

TEST(FormDoKeys, WithoutDefaultReturnDoesNothing) {
  harness::Session s;
  TitleDialog d;
  d.tree[TitleDialog::kOk].ob_flags &= ~DEFAULT;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  s.key(kReturn);
  EXPECT_FALSE(s.finished());
  EXPECT_TRUE(s.dialog_up());
  // The form still runs, so it is ended by an exit button; this also shows that the ignored Return
  // did no harm.
  s.click_object(d.root(), TitleDialog::kCancel);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{TitleDialog::kCancel});
}

TEST(FormDoKeys, StartMinusOneEditsNothing) {
  harness::Session s;
  TitleDialog d;
  std::strcpy(d.field.text.data(), "Gammel");
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), -1, r); });
  EXPECT_EQ(s.form().edit_object, -1);
  // Without an edited field the letters, Backspace and Tab have no target, and Tab must not pick
  // one either. Return still works, as it belongs to the button and not to a field.
  s.type("xyz");
  s.key(kBackspace);
  s.key(kTab);
  EXPECT_EQ(s.form().edit_object, -1);
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{TitleDialog::kOk});
  EXPECT_EQ(d.field.str(), "Gammel");
}

TEST(FormDoKeys, FieldOrderWithoutWrapSkippingHiddenAndDisabled) {
  harness::Session s;
  TimesDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  // Each step gives a key and the field expected after it. Up and Shift-Tab stay on the first
  // field, Tab goes from object 1 to 3 past the hidden 2, and Down goes from 3 to 5 past the
  // disabled 4. Two more steps forward stay on the last field, and the final two walk back to the
  // first.
  const struct {
    std::uint16_t key;
    int field;
  } steps[] = {{kUp, d.kTime1},  {kShiftTab, d.kTime1}, {kTab, d.kTime2}, {kDown, d.kTime3},
               {kTab, d.kTime3}, {kDown, d.kTime3},     {kUp, d.kTime2},  {kShiftTab, d.kTime1}};
  EXPECT_EQ(s.form().edit_object, d.kTime1);
  for (const auto &step : steps) {
    s.key(step.key);
    EXPECT_EQ(s.form().edit_object, step.field) << "after key " << std::hex << step.key;
  }
  // Shift held with Tab goes back as Shift-Tab does.
  s.key(kTab);
  s.key(kTab, 2);
  EXPECT_EQ(s.form().edit_object, d.kTime1);
  // Each field keeps what was typed into it; the cursor starts at the end of the text.
  s.type("0730");
  s.key(kTab);
  // The typed colon is not stored, because the template already shows it; the buffer ends up as
  // "1245".
  s.type("12:45");
  s.key(kTab);
  EXPECT_EQ(s.form().cursor, 4);
  // Backspace turns "0800" into "080" and the 5 makes it "0805", which proves that the cursor
  // stood at the end.
  s.key(kBackspace);
  s.type("5");
  s.key(kReturn); // no default: nothing
  s.click_object(d.root(), d.kDone);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(d.t1.str(), "0730");
  EXPECT_EQ(d.t2.str(), "1245");
  EXPECT_EQ(d.t3.str(), "0805");
  // The skipped fields must still be empty, so none of the typing went astray into them.
  EXPECT_EQ(d.hidden.str(), "");
  EXPECT_EQ(d.disabled.str(), "");
}

// [SECTION] Mouse

TEST(FormDoMouse, ClickInAFieldMovesTheCursorThere) {
  harness::Session s;
  TimesDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  s.click_object(d.root(), d.kTime3);
  EXPECT_EQ(s.form().edit_object, d.kTime3);
  EXPECT_EQ(s.form().cursor, 4);
  s.type("9");
  // A click on a hidden or disabled field changes nothing.
  s.click_object(d.root(), d.kDisabled);
  EXPECT_EQ(s.form().edit_object, d.kTime3);
  // The field was already full with "0800", so the 9 took the place of the last digit.
  EXPECT_EQ(d.t3.str(), "0809");
}

TEST(FormDoMouse, ExitButtonEndsAfterReleaseInside) {
  harness::Session s;
  TitleDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  int x, y;
  centre_of(d.root(), TitleDialog::kCancel, x, y);
  // Pressed, then moved off before release: the button springs back, the form goes on.
  s.press(x, y);
  // The button is 16 pixels high, so 60 pixels below its centre is well outside it.
  s.move(x, y + 60);
  s.release(x, y + 60);
  EXPECT_FALSE(s.finished());
  EXPECT_FALSE(d.tree[TitleDialog::kCancel].ob_state & SELECTED);
  s.click(x, y);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{TitleDialog::kCancel});
  // The button that ended the form stays selected, unlike the one that was left before the
  // release.
  EXPECT_TRUE(d.tree[TitleDialog::kCancel].ob_state & SELECTED);
}

TEST(FormDoMouse, RadioButtonsAndToggles) {
  harness::Session s;
  TimesDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), -1, r); });
  // Lists the selected objects in tree order, so one comparison shows both what is selected and
  // what is not.
  auto selected = [&] {
    std::vector<int> out;
    for (int i : {d.kRadio1, d.kRadio2, d.kRadio3, d.kToggle})
      if (d.tree[i].ob_state & SELECTED) out.push_back(i);
    return out;
  };
  s.click_object(d.root(), d.kRadio2);
  EXPECT_EQ(selected(), (std::vector<int>{d.kRadio2}));
  s.click_object(d.root(), d.kRadio3);
  EXPECT_EQ(selected(), (std::vector<int>{d.kRadio3}));
  // A second click on the chosen radio button must not clear it: the group keeps one selected.
  s.click_object(d.root(), d.kRadio3);
  EXPECT_EQ(selected(), (std::vector<int>{d.kRadio3}));
  // The toggle has no RBUTTON flag and stands outside the box, so it flips on each click and
  // leaves the radio group alone.
  s.click_object(d.root(), d.kToggle);
  EXPECT_EQ(selected(), (std::vector<int>{d.kRadio3, d.kToggle}));
  s.click_object(d.root(), d.kToggle);
  EXPECT_EQ(selected(), (std::vector<int>{d.kRadio3}));
  // None of the objects clicked has EXIT or TOUCHEXIT, so the form must still be waiting.
  EXPECT_FALSE(s.finished());
}

TEST(FormDoMouse, TouchExitEndsAtOnceAndCountsDoubleClicks) {
  harness::Session s;
  gem::forms::reset();
  TimesDialog d;
  std::vector<int> r;
  // Four rounds, because each of the four presses below ends one call of form_do.
  s.start([&] { show_and_run(d.root(), -1, r, 4); });
  int x, y;
  centre_of(d.root(), d.kImage, x, y);
  s.press(x, y); // no release needed
  EXPECT_EQ(r, std::vector<int>{d.kImage});
  s.release(x, y);
  // Clicks at one instant of the virtual clock are separate clicks; a second press
  // soon after the first on the same object is a double click.
  s.click(x, y);
  s.wait_ms(150);
  s.click(x, y);
  s.wait_ms(150);
  s.click(x, y); // a third press starts afresh
  ASSERT_TRUE(s.finished());
  // Press 2 comes at the same virtual instant as press 1 and counts alone. Press 3 follows 150 ms
  // after press 2 and gets the bit 0x8000, here 11 + 0x8000 = 0x800B. Press 4 is just as close to
  // press 3, but that one has already been used up for a double click.
  EXPECT_EQ(r, (std::vector<int>{d.kImage, d.kImage, d.kImage | 0x8000, d.kImage}));
}

TEST(FormDoMouse, ClickOutsideRingsTheBell) {
  harness::Session s;
  TitleDialog d;
  std::vector<int> r;
  s.start([&] { show_and_run(d.root(), 0, r); });
  // Bells are counted from here, so sounds made while the dialog came up do not matter.
  const auto bells_before = s.sounds().size();
  s.click(4, 470);
  EXPECT_FALSE(s.finished());
  ASSERT_EQ(s.sounds().size(), bells_before + 1);
  EXPECT_EQ(s.sounds().back().kind, sound::Event::Bell);
  // The menu bar takes no input either while the form runs.
  s.click(20, 8);
  EXPECT_TRUE(s.dialog_up());
  s.key(kReturn);
  EXPECT_TRUE(s.finished());
}

// [SECTION] Placement

TEST(FormCenter, CentresOnTheCharacterGridBelowTheMenuBar) {
  std::array<OBJECT, 1> t{};
  // The object's size and state, the position expected from form_center, and the size of the
  // rectangle it gives. For 344 pixels the middle is (640 - 344) / 2 = 148, rounded down to 144 on
  // the 8-pixel grid. The height is centred between 19 and 400. An outline or shadow adds 8 pixels
  // on each side, so x becomes 136 and the width 360.
  struct Case {
    int w, h, state, x, y, rw, rh;
  } cases[] = {
      {43 * 8, 7 * 16, OUTLINED, 144 - 8, 19 + (400 - 19 - 112) / 2 - 8, 43 * 8 + 16, 112 + 16},
      {100, 50, NORMAL, 264, 19 + (400 - 19 - 50) / 2, 100, 50}, // 270 rounds down to 264
      {101, 51, SHADOWED, 264 - 8, 19 + 165 - 8, 117, 67},
  };
  for (const auto &c : cases) {
    // The position 3, 3 is off the grid on purpose of the check below: form_center has to replace
    // it.
    t[0] = OBJECT{-1,
                  -1,
                  -1,
                  G_BOX,
                  LASTOB,
                  static_cast<std::uint16_t>(c.state),
                  0,
                  3,
                  3,
                  static_cast<std::int16_t>(c.w),
                  static_cast<std::int16_t>(c.h)};
    WORD x, y, w, h;
    EXPECT_EQ(form_center(t.data(), &x, &y, &w, &h), 1);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.rw);
    EXPECT_EQ(h, c.rh);
    // The rectangle grows around the object, so the object itself stays on the grid and lies 8
    // pixels inside when it has a border.
    const int margin = c.state ? 8 : 0;
    EXPECT_EQ(t[0].ob_x, c.x + margin);
    EXPECT_EQ(t[0].ob_y, c.y + margin);
    EXPECT_EQ(t[0].ob_x % 8, 0);
  }
}

TEST(FormDial, FinishAsksTheWindowsBeneathToRedraw) {
  harness::Session s;
  std::vector<std::array<WORD, 8>> messages;
  WORD handle = 0;
  s.start([&] {
    handle = wind_create(NAME | MOVER, 0, 19, 640, 461);
    // The window covers 100 to 400 across and 100 to 300 down, so the rectangle finished below
    // lies wholly inside it.
    wind_open(handle, 100, 100, 300, 200);
    // Empties the message queue. The timer of zero lets evnt_multi return when no message waits,
    // and that ends the loop.
    for (;;) {
      std::array<WORD, 8> msg{};
      WORD mx, my, mb, ks, kr, br;
      WORD ev = evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg.data(),
                           0, 0, &mx, &my, &mb, &ks, &kr, &br);
      if (ev & MU_MESAG)
        messages.push_back(msg);
      else
        break;
    }
    // Opening the window may have sent messages of its own; they are dropped, so what is collected
    // next comes from form_dial.
    messages.clear();
    form_dial(FMD_FINISH, 0, 0, 0, 0, 150, 150, 40, 30);
    for (;;) {
      std::array<WORD, 8> msg{};
      WORD mx, my, mb, ks, kr, br;
      WORD ev = evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg.data(),
                           0, 0, &mx, &my, &mb, &ks, &kr, &br);
      if (ev & MU_MESAG)
        messages.push_back(msg);
      else
        break;
    }
  });
  s.settle();
  ASSERT_TRUE(s.finished());
  s.rethrow_if_failed();
  ASSERT_FALSE(messages.empty());
  bool covered = false;
  for (const auto &m : messages) {
    EXPECT_EQ(m[0], WM_REDRAW);
    // Word 3 of the message is the window, and words 4 to 7 are x, y, width and height.
    EXPECT_EQ(m[3], handle);
    // Each redraw lies inside the finished rectangle.
    EXPECT_GE(m[4], 150);
    EXPECT_GE(m[5], 150);
    // The right edge is 150 + 40 = 190 and the lower edge 150 + 30 = 180.
    EXPECT_LE(m[4] + m[6], 190);
    EXPECT_LE(m[5] + m[7], 180);
    // Lying inside is not enough, since a sliver would pass; one message must name the whole
    // rectangle.
    covered = covered || (m[4] == 150 && m[5] == 150 && m[6] == 40 && m[7] == 30);
  }
  EXPECT_TRUE(covered);
}

// [SECTION] Alerts

TEST(FormAlert, AnswerByButtonRestoresTheScreen) {
  harness::Session s;
  std::vector<std::uint8_t> before;
  int answer = 0;
  // The byte 0x91 is æ in the program's 8-bit character set. The escape ends there because n is
  // not a hexadecimal digit.
  const char *text = "[2][Gemme kortet?|Det er \x91ndret.][ Ja | Nej |Fortryd]";
  s.start([&] {
    // Taken right before the alert, so the later comparison covers just what the alert drew and
    // put back.
    before = vdi::screen().pixels;
    answer = form_alert(1, text);
  });
  ASSERT_TRUE(s.alert_up());
  // An alert is reported apart from an ordinary dialog, even though both wait for the user.
  EXPECT_FALSE(s.dialog_up());
  EXPECT_EQ(s.alert_text_utf8(), "[2][Gemme kortet?|Det er ændret.][ Ja | Nej |Fortryd]");
  EXPECT_NE(vdi::screen().pixels, before);
  s.answer_alert(3);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(vdi::screen().pixels, before); // put back, not redrawn
  ASSERT_EQ(s.alerts().size(), 1u);
  EXPECT_EQ(s.alerts()[0].button, 3);
  EXPECT_FALSE(s.alert_up());
}

TEST(FormAlert, ReturnPicksTheDefaultOnly) {
  // A 0 in keys_until_answer means that Return must leave the alert standing, and it is then
  // answered with button 1. A default of 5 with two buttons behaves like 0, no default.
  struct Case {
    int default_button, keys_until_answer, answer;
  } cases[] = {{2, 1, 2}, {1, 1, 1}, {0, 0, 1}, {5, 0, 1}};
  for (const auto &c : cases) {
    harness::Session s;
    int answer = 0;
    s.start(
        [&] { answer = form_alert(static_cast<WORD>(c.default_button), "[1][Hej][ OK | Nej ]"); });
    s.key(kReturn);
    if (c.keys_until_answer == 0) {
      EXPECT_TRUE(s.alert_up()) << "default " << c.default_button;
      s.answer_alert(1);
    }
    ASSERT_TRUE(s.finished());
    EXPECT_EQ(answer, c.answer) << "default " << c.default_button;
  }
}

TEST(FormAlert, MalformedStringsStillAnswer) {
  // None of these strings names a button, so the parser supplies one. It is button 1 and therefore
  // the default, which lets Return answer with 1.
  for (const char *text : {"", "[3]", "[1][Ingen knapper", "ingen klammer", "[1][a][]"}) {
    harness::Session s;
    int answer = 0;
    s.start([&] { answer = form_alert(1, text); });
    ASSERT_TRUE(s.alert_up()) << text;
    s.key(kReturn);
    ASSERT_TRUE(s.finished()) << text;
    EXPECT_EQ(answer, 1);
  }
}

// An alert that comes while the application shows the busy bee, or has the pointer hidden,
// is answered with the arrow; the application's pointer comes back afterwards.
TEST(FormAlert, ShowsTheArrowAndGivesThePointerBack) {
  // The pointer form the application sets, and how many times it hides the pointer before the
  // alert.
  struct Case {
    const char *name;
    int form, hides;
  } cases[] = {{"busy bee", BUSY_BEE, 0}, {"hidden twice", POINT_HAND, 2}, {"arrow", ARROW, 0}};
  for (const Case &c : cases) {
    harness::Session s;
    int form_after = -1;
    s.start([&] {
      graf_mouse(static_cast<WORD>(c.form), nullptr);
      // Hiding is counted: two M_OFF calls need two M_ON calls before the pointer shows again.
      for (int i = 0; i < c.hides; ++i)
        graf_mouse(M_OFF, nullptr);
      form_alert(1, "[1][Disketten er fuld.][ OK ]");
      for (int i = 0; i < c.hides; ++i)
        graf_mouse(M_ON, nullptr);
      // Read while the application's code still runs, directly after its own calls, so it is the
      // form the alert gave back.
      form_after = s.mouse_form();
    });
    ASSERT_TRUE(s.alert_up()) << c.name;
    EXPECT_EQ(s.mouse_form(), ARROW) << c.name;
    EXPECT_TRUE(s.mouse_visible()) << c.name;
    s.key(kReturn);
    ASSERT_TRUE(s.finished()) << c.name;
    // The M_ON calls that follow find the count as the application left it.
    EXPECT_EQ(form_after, c.form) << c.name;
    // Had the alert lost the count of hides, the M_ON calls would no longer balance it.
    EXPECT_TRUE(s.mouse_visible()) << c.name;
  }
}

TEST(FormAlert, HiddenPointerStaysHiddenAfterTheAlert) {
  harness::Session s;
  s.start([&] {
    graf_mouse(M_OFF, nullptr);
    form_alert(1, "[1][Hej][ OK ]");
  });
  // The alert shows the pointer although the application has hidden it, since the user may need it
  // to answer.
  EXPECT_TRUE(s.mouse_visible());
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_FALSE(s.mouse_visible());
}

TEST(FormError, ShowsAStopAlertAndGivesZero) {
  harness::Session s;
  std::vector<int> results;
  s.start([&] {
    results.push_back(form_error(2));
    // This call returns 0 without waiting for anyone, so the next alert the test sees is the one
    // for 33.
    results.push_back(form_error(64)); // no alert
    results.push_back(form_error(33));
  });
  ASSERT_TRUE(s.alert_up());
  EXPECT_EQ(s.alert_text_utf8().substr(0, 3), "[3]");
  // Codes 2 and 3 share one message, so the alert raised for 2 must match the text for 3.
  EXPECT_EQ(s.alert_text_utf8(), charset::to_utf8(gem::forms::error_alert_text(3)));
  s.answer_alert(1);
  ASSERT_TRUE(s.alert_up());
  EXPECT_NE(s.alert_text_utf8().find("nr. 33."), std::string::npos);
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
  // Three calls but two alerts, as 64 showed none.
  EXPECT_EQ(s.alerts().size(), 2u);
}

} // namespace
