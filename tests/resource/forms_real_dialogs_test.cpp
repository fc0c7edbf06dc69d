// The accessory's own dialogs, fixed up from the resource, run through form_do and typed
// into as a user does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/aes.h"
#include "resource/resource.h"
#include "tests/support/harness.h"

namespace {

// Each code holds the scan code in the high byte and the character in the low byte, so 0x0F09 is
// scan code 0x0F with character 9, the tab.
constexpr std::uint16_t kReturn = 0x1C0D, kEscape = 0x011B, kTab = 0x0F09;

void fix_up() {
  // The tests change flags and texts in the shared trees, so the reset must come before the
  // fix-up, which works in place on what it finds.
  resource_reset();
  resource_fixup(4, 0);
}

// Shows the tree as the accessory does and runs form_do once per round.
void run(OBJECT *tree, int start, std::vector<int> &results, int rounds = 1) {
  WORD x, y, w, h;
  form_center(tree, &x, &y, &w, &h);
  form_dial(FMD_START, 0, 0, 0, 0, x, y, w, h);
  objc_draw(tree, ROOT, MAX_DEPTH, x, y, w, h);
  // Each result is stored as soon as its form_do returns, so a test can look at the first answer
  // while the second round still waits for input.
  for (int i = 0; i < rounds; ++i)
    results.push_back(form_do(tree, static_cast<WORD>(start)));
  form_dial(FMD_FINISH, 0, 0, 0, 0, x, y, w, h);
}

// The buffer holds the raw text in the program's 8-bit set, without the template's characters; it
// becomes UTF-8 here to compare with the literals.
std::string text_of(OBJECT *tree, int obj) {
  return charset::to_utf8(ob_tedinfo(tree[obj])->te_ptext);
}

TEST(RealDialogs, CardTitleDialogAnswersOkOnReturn) {
  harness::Session s;
  std::vector<int> r;
  OBJECT *tree = nullptr;
  s.start([&] {
    fix_up();
    tree = g_trees.card_title_dialog;
    run(tree, 1, r);
  });
  EXPECT_EQ(s.form().edit_object, 1);
  // Escape empties the field first, so the result holds only what is typed next.
  s.key(kEscape);
  s.type("Æbler og pærer");
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  s.rethrow_if_failed();
  EXPECT_EQ(r, std::vector<int>{2});
  EXPECT_EQ(text_of(tree, 1), "Æbler og pærer");
}

TEST(RealDialogs, CardTitleDialogWithDefaultOnCancel) {
  harness::Session s;
  std::vector<int> r;
  s.start([&] {
    fix_up();
    OBJECT *tree = g_trees.card_title_dialog;
    // Return answers with the object that carries DEFAULT, so moving the flag from 2 to 3 changes
    // the result from 2 to 3.
    tree[2].ob_flags &= ~DEFAULT;
    tree[3].ob_flags |= DEFAULT;
    run(tree, 1, r);
  });
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{3});
}

TEST(RealDialogs, CardTitleDialogStartMinusOneKeepsTheText) {
  harness::Session s;
  std::vector<int> r;
  OBJECT *tree = nullptr;
  std::string before;
  s.start([&] {
    fix_up();
    tree = g_trees.card_title_dialog;
    before = text_of(tree, 1);
    // With -1 no field is open for editing: the letters and Escape leave the text alone, while
    // Return still finds the default button.
    run(tree, -1, r);
  });
  s.type("abc");
  s.key(kEscape);
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{2});
  EXPECT_EQ(text_of(tree, 1), before);
}

TEST(RealDialogs, NewFileNameTakesCapitalsAndEightCharacters) {
  harness::Session s;
  std::vector<int> r;
  OBJECT *tree = nullptr;
  s.start([&] {
    fix_up();
    tree = g_trees.new_file_name_dialog;
    // An empty buffer leaves all eight places free for the typing below.
    ob_tedinfo(tree[1])->te_ptext[0] = '\0';
    run(tree, 0, r);
  });
  // K, A, G, E, 9, Æ and the space fill seven places; "ø" takes the eighth, and l, b, r, ø and d
  // replace it in turn, leaving D.
  s.type("kage-9æ ølbrød");
  s.key(kReturn);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{4});
  // "-" is refused; once the eight places are full each further letter takes the last.
  EXPECT_EQ(text_of(tree, 1), "KAGE9Æ D");
}

TEST(RealDialogs, DayPageFieldsAndTheirOrder) {
  harness::Session s;
  std::vector<int> r;
  OBJECT *tree = nullptr;
  s.start([&] {
    fix_up();
    tree = g_trees.day_page_dialog;
    run(tree, 21, r);
  });
  EXPECT_EQ(s.form().edit_object, 21);
  s.key(kEscape);
  s.type("Tandlæge");
  s.key(kTab);
  EXPECT_EQ(s.form().edit_object, 22);
  s.click_object(tree, 35); // the alarm time of the first line
  EXPECT_EQ(s.form().edit_object, 35);
  s.key(kEscape);
  s.type("7:30"); // the colon is the template's: "7" then the minutes
  s.click_object(tree, 7);
  s.key(kEscape);
  s.type("0815");
  s.key(kReturn); // "Afslut" is the default
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, std::vector<int>{47});
  EXPECT_EQ(text_of(tree, 21), "Tandlæge");
  // The colon typed after a single digit jumps past the template's colon and leaves a space in the
  // skipped place, so the four stored characters are 7, space, 3 and 0.
  EXPECT_EQ(text_of(tree, 35), "7 30");
  EXPECT_EQ(text_of(tree, 7), "0815");
}

TEST(RealDialogs, InformationDialogLogoAndOk) {
  harness::Session s;
  std::vector<int> r;
  OBJECT *tree = nullptr;
  s.start([&] {
    fix_up();
    tree = g_trees.information_dialog;
    // Two rounds are needed because a click on object 7 also ends form_do; the second round takes
    // the click on 5.
    run(tree, -1, r, 2);
  });
  s.click_object(tree, 7);
  EXPECT_EQ(r, std::vector<int>{7});
  s.click_object(tree, 5);
  ASSERT_TRUE(s.finished());
  EXPECT_EQ(r, (std::vector<int>{7, 5}));
}

} // namespace
