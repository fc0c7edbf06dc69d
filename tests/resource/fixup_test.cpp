// The fix-up: tree pointers, addresses, pixel coordinates, colours for the planes, the logo
// in device form, and a reset that lets the fix-up run again on fresh tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/vdi.h"
#include "resource/resource.h"
#include "resource/resource_tables.h"

namespace {

using rsc::g_resource;

// The one handle that both the fix-up and the expected bitmaps below are converted with, so the
// two sides come from the same device.
constexpr WORD kVdiHandle = 0;

// Puts the live tables into the state of a start with the given number of planes. The reset has to
// come first: the fix-up replaces indices by addresses and character cells by pixels in the tables
// themselves, so a second run without it would take finished values for raw ones. It also drops
// texts and colours that an earlier test left in the shared g_resource.
void fix_up(int planes) {
  resource_reset();
  resource_fixup(static_cast<WORD>(planes), kVdiHandle);
}

// Gives the live object, not a copy, so a change made through it lasts until the next reset. The
// tree number must lie in 0 to TREE_COUNT - 1, since tree_pointer gives null for others, and
// `object` counts from the root of that tree.
OBJECT &obj(int tree, int object) {
  return tree_pointer(tree)[object];
}

// What the object shows, in UTF-8.
std::string text(int tree, int object) {
  const OBJECT &o = obj(tree, object);
  // In strings, buttons and titles ob_spec is the address of the text; in the other text types it
  // is the address of a TEDINFO that points to the text. The default branch takes the second for
  // granted, so call this for text objects only: a box holds a packed value there, not an address.
  switch (o.ob_type) {
    case G_STRING:
    case G_BUTTON:
    case G_TITLE:
      return charset::to_utf8(ob_string(o));
    default:
      return charset::to_utf8(ob_tedinfo(o)->te_ptext);
  }
}

// Holds for 0 to 99 only: 7 gives "07" and 42 gives "42", the form of the placeholder numbers in
// the calendar.
std::string two_digits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

class Fixup : public ::testing::Test {
protected:
  // Four planes is the case in which texts keep their stored te_color, so the tests of this
  // fixture can name stored colours such as 0x1400 directly.
  void SetUp() override { fix_up(4); }
};

TEST_F(Fixup, TreePointersAndRoleNames) {
  // Position of each tree's root in the single object array. The gap to the next root is the size
  // of the tree: tree 0 starts at 0 and tree 1 at 68, so the card menu bar has the objects 0 to
  // 67.
  const int roots[TREE_COUNT] = {0, 68, 104, 112, 117, 145, 198, 272, 277};
  const char *names[TREE_COUNT] = {
      "card-menu-bar",        "card-window-form",     "information-dialog",
      "card-title-dialog",    "calendar-menu-bar",    "day-page-dialog",
      "calendar-window-form", "new-file-name-dialog", "purge-notice"};
  // Copies of the pointers as the fix-up in SetUp left them, in the same order as `roots` and
  // `names`; one index has to fit all three arrays.
  OBJECT *fields[TREE_COUNT] = {
      g_trees.card_menu_bar,        g_trees.card_window_form,     g_trees.information_dialog,
      g_trees.card_title_dialog,    g_trees.calendar_menu_bar,    g_trees.day_page_dialog,
      g_trees.calendar_window_form, g_trees.new_file_name_dialog, g_trees.purge_notice};
  for (int t = 0; t < TREE_COUNT; ++t) {
    EXPECT_EQ(fields[t], &g_resource.objects[roots[t]]) << names[t];
    EXPECT_EQ(tree_pointer(t), fields[t]) << names[t];
    EXPECT_STREQ(tree_role_name(t), names[t]);
  }
  // One below and one above the valid range: the lookup answers null, and the name lookup an empty
  // text instead of null, so it can be printed as it is.
  EXPECT_EQ(tree_pointer(-1), nullptr);
  EXPECT_EQ(tree_pointer(TREE_COUNT), nullptr);
  EXPECT_STREQ(tree_role_name(TREE_COUNT), "");

  // This has to stay at the end, as it takes away the trees that the checks above read. The next
  // test builds them again in SetUp.
  resource_reset();
  EXPECT_EQ(g_trees.card_menu_bar, nullptr) << "no tree before the fix-up";
}

// After the fix-up every ob_value and TEDINFO field is the address of its own record.
TEST_F(Fixup, IndicesBecomeAddresses) {
  const rsc::StoredResource &s = rsc::stored_resource();
  for (int i = 0; i < kResourceObjects; ++i) {
    const OBJECT &o = g_resource.objects[i];
    // The stored table keeps the raw index after the fix-up, which works on the live copy. That
    // makes it the reference: live object i must hold the address of the record that stored object
    // i names by number.
    const std::uintptr_t index = s.objects[i].ob_spec;
    SCOPED_TRACE("object " + std::to_string(i));
    switch (o.ob_type) {
      case G_STRING:
      case G_BUTTON:
      case G_TITLE:
        // Two steps lead to a text: the index picks an entry of string_offset, and that offset is
        // counted from the start of the live pool.
        EXPECT_EQ(ob_string(o), g_resource.string_pool + s.string_offset[index]);
        break;
      case G_IMAGE: {
        // An ASSERT, because the lines below read through this pointer and a wrong one would crash
        // the run instead of failing the test.
        ASSERT_EQ(ob_bitblk(o), &g_resource.bitblks[index]);
        const BITBLK *b = ob_bitblk(o);
        EXPECT_EQ(b->bi_pdata, g_resource.image);
        // The width is in bytes and the height in lines: 8 bytes are 64 pixels, so the logo is 64
        // by 16, the size LogoConvertedOnce uses for its own copy.
        EXPECT_EQ(b->bi_wb, 8);
        EXPECT_EQ(b->bi_hl, 16);
        EXPECT_EQ(b->bi_color, BLUE);
        break;
      }
      case G_TEXT:
      case G_BOXTEXT:
      case G_FTEXT:
      case G_FBOXTEXT: {
        ASSERT_EQ(ob_tedinfo(o), &g_resource.tedinfos[index]);
        const TEDINFO *t = ob_tedinfo(o);
        const rsc::StoredTedinfo &st = s.tedinfos[index];
        EXPECT_EQ(t->te_ptext, g_resource.string_pool + s.string_offset[st.te_ptext]);
        EXPECT_EQ(t->te_ptmplt, g_resource.string_pool + s.string_offset[st.te_ptmplt]);
        EXPECT_EQ(t->te_pvalid, g_resource.string_pool + s.string_offset[st.te_pvalid]);
        break;
      }
      default: // boxes keep their packed value (colour words are tested apart)
        // The low 16 bits are the colour word, in which the fix-up sets bit 8 and may clear the
        // interior, so they are masked out on both sides. What is left, the character and the
        // border, must be as stored.
        EXPECT_EQ(o.ob_spec & ~std::uintptr_t{0xFFFF}, index & ~std::uintptr_t{0xFFFF});
    }
  }
}

TEST_F(Fixup, CharacterCellsBecomePixels) {
  // x 2 characters, height 1 character + 3 pixels.
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 2).ob_x, 2 * vdi::kCharW);
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 2).ob_height, vdi::kCharH + 3);
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 2).ob_width, 41 * vdi::kCharW);
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 8).ob_y, vdi::kCharH + 3);
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 1).ob_height, vdi::kCharH + 2);
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 1).ob_width, vdi::kScreenW);  // 80 characters
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 0).ob_height, vdi::kScreenH); // 25 lines
  EXPECT_EQ(obj(TREE_INFORMATION_DIALOG, 7).ob_height, vdi::kCharH + 2);
  EXPECT_EQ(obj(TREE_CARD_WINDOW_FORM, 0).ob_width, 76 * vdi::kCharW);
  EXPECT_EQ(obj(TREE_CARD_WINDOW_FORM, 0).ob_height, 21 * vdi::kCharH);
  EXPECT_EQ(obj(TREE_DAY_PAGE_DIALOG, 52).ob_y, vdi::kCharH);

  // The stacked title fields at x = 21 - 2k, y = 2k.
  const int stack[11] = {17, 18, 19, 20, 21, 11, 22, 23, 24, 25, 26};
  for (int k = 0; k < 11; ++k) {
    const OBJECT &o = obj(TREE_CARD_WINDOW_FORM, stack[k]);
    int x = o.ob_x, y = o.ob_y;
    // Object coordinates are relative to the parent. Field 11 is a child of box 10, so the
    // position of the box is added before comparing it with its neighbours, which need no such
    // step.
    if (stack[k] == 11) { // inside box 10
      x += obj(TREE_CARD_WINDOW_FORM, 10).ob_x;
      y += obj(TREE_CARD_WINDOW_FORM, 10).ob_y;
    }
    EXPECT_EQ(x, (21 - 2 * k) * vdi::kCharW) << "field " << stack[k];
    EXPECT_EQ(y, 2 * k * vdi::kCharH) << "field " << stack[k];
  }
}

TEST_F(Fixup, MenuTexts) {
  struct Item {
    int tree, object;
    const char *text;
  };
  // Blanks count, since the whole text is compared: "  Standard " is two blanks, eight letters and
  // one blank. The literals are UTF-8, like the result of text(), so "Å" and "ø" also test the
  // conversion of the character set.
  const Item items[] = {
      {TREE_CARD_MENU_BAR, 3, " Desk "},
      {TREE_CARD_MENU_BAR, 4, "  Filer  "},
      {TREE_CARD_MENU_BAR, 5, "  Kort  "},
      {TREE_CARD_MENU_BAR, 6, "  A - N  "},
      {TREE_CARD_MENU_BAR, 7, "  O - Å  "},
      {TREE_CARD_MENU_BAR, 10, "  Redozevu Info     "},
      {TREE_CARD_MENU_BAR, 11, "--------------------"},
      {TREE_CARD_MENU_BAR, 12, "1"},
      {TREE_CARD_MENU_BAR, 17, "6"},
      {TREE_CARD_MENU_BAR, 19, "  Afslut   "},
      {TREE_CARD_MENU_BAR, 20, "  Nyt      "},
      {TREE_CARD_MENU_BAR, 23, "  Slet     "},
      {TREE_CARD_MENU_BAR, 25, "  Standard "},
      {TREE_CARD_MENU_BAR, 26, "  Kartote2 "},
      {TREE_CARD_MENU_BAR, 30, "  Kartote6 "},
      {TREE_CARD_MENU_BAR, 32, "  Nyt      "},
      {TREE_CARD_MENU_BAR, 33, "  Slet     "},
      {TREE_CARD_MENU_BAR, 35, "  Søg      "},
      {TREE_CALENDAR_MENU_BAR, 3, " Desk "},
      {TREE_CALENDAR_MENU_BAR, 4, " Filer  "},
      {TREE_CALENDAR_MENU_BAR, 7, "  Duzaveze Info     "},
      {TREE_CALENDAR_MENU_BAR, 16, "  Afslut   "},
      {TREE_CALENDAR_MENU_BAR, 17, "  Nyt      "},
      {TREE_CALENDAR_MENU_BAR, 18, "  Slet     "},
      {TREE_CALENDAR_MENU_BAR, 21, "  Standard "},
      {TREE_CALENDAR_MENU_BAR, 22, "  Agenda 2 "},
      {TREE_CALENDAR_MENU_BAR, 26, "  Agenda 6 "},
      {TREE_CALENDAR_MENU_BAR, 27, "-----------"},
  };
  for (const Item &i : items)
    EXPECT_EQ(text(i.tree, i.object), i.text) << i.object;

  // Disabled entries: separators and the card files and agendas beyond the first.
  const int card_disabled[] = {11, 21, 22, 24, 26, 27, 28, 29, 30, 34, 36};
  for (int k : card_disabled)
    EXPECT_EQ(obj(TREE_CARD_MENU_BAR, k).ob_state, DISABLED) << k;
  const int calendar_disabled[] = {8, 19, 20, 22, 23, 24, 25, 26, 27};
  for (int k : calendar_disabled)
    EXPECT_EQ(obj(TREE_CALENDAR_MENU_BAR, k).ob_state, DISABLED) << k;
  EXPECT_EQ(obj(TREE_CARD_MENU_BAR, 25).ob_state, NORMAL);
  EXPECT_EQ(obj(TREE_CALENDAR_MENU_BAR, 21).ob_state, NORMAL);
}

// The letter menus: objects out of alphabetical order, rows in it.
TEST_F(Fixup, LetterEntries) {
  struct Letter {
    int object;
    const char *letter;
    int row;
  };
  // The rows start again at 0 in the second menu, because ob_y is relative to the box that holds
  // the entries. Objects 38 to 51 are A to N, where F is object 51 but row 5; objects 53 to 67 are
  // O to Å, where O is object 66 but row 0. Code that goes from a letter to its object therefore
  // cannot just add an offset.
  const Letter letters[] = {
      {38, "A", 0},  {39, "B", 1},  {40, "C", 2},  {41, "D", 3},  {42, "E", 4},  {43, "G", 6},
      {44, "H", 7},  {45, "I", 8},  {46, "K", 10}, {47, "L", 11}, {48, "M", 12}, {49, "N", 13},
      {50, "J", 9},  {51, "F", 5},  {53, "P", 1},  {54, "Q", 2},  {55, "R", 3},  {56, "S", 4},
      {57, "T", 5},  {58, "U", 6},  {59, "V", 7},  {60, "W", 8},  {61, "X", 9},  {62, "Y", 10},
      {63, "Z", 11}, {64, "Æ", 12}, {65, "Ø", 13}, {66, "O", 0},  {67, "Å", 14},
  };
  for (const Letter &l : letters) {
    EXPECT_EQ(text(TREE_CARD_MENU_BAR, l.object), std::string("  ") + l.letter + "      ");
    EXPECT_EQ(obj(TREE_CARD_MENU_BAR, l.object).ob_y, l.row * vdi::kCharH) << l.letter;
  }
}

TEST_F(Fixup, DayCellsOfTheCalendar) {
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 7; ++r) {
      const int n = 11 + 7 * c + r;
      const OBJECT &o = obj(TREE_CALENDAR_WINDOW_FORM, n);
      SCOPED_TRACE("cell " + std::to_string(n));
      EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, n), two_digits(n - 4));
      EXPECT_EQ(o.ob_x, (1 + 3 * c) * vdi::kCharW);
      EXPECT_EQ(o.ob_y, r * vdi::kCharH);
      // The last two rows, beside "Lø" and "Sø", are G_TEXT because they need a colour of their
      // own, which sits in the TEDINFO; a G_STRING has none.
      EXPECT_EQ(o.ob_type, r < 5 ? G_STRING : G_TEXT);
      EXPECT_EQ(o.ob_flags & SELECTABLE, r < 5 ? 0 : SELECTABLE);
      if (r >= 5) {
        // Blue text for row 5 and red for row 6. These values hold from three planes on; below
        // that the same words become 0x1500 and 0x1300, as kTextColours lists.
        EXPECT_EQ(ob_tedinfo(o)->te_color, r == 5 ? 0x1400 : 0x1200);
        EXPECT_EQ(ob_tedinfo(o)->te_just, 0);
        EXPECT_EQ(ob_tedinfo(o)->te_thickness, -1);
      }
    }
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 1), "SEPTEMBER");
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 73), "1986");
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 59), "Lø");
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 60), "Sø");
  for (int w = 1; w <= 6; ++w) {
    EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 2 + w), two_digits(w));
    EXPECT_EQ(ob_tedinfo(obj(TREE_CALENDAR_WINDOW_FORM, 2 + w))->te_font, SMALL);
  }
  // Pairs of object number and expected text. The number is written as a string so that both fit
  // one array, and std::stoi turns it back.
  const char *clock_and_date[][2] = {{"63", "49"}, {"64", ":"},  {"65", "50"}, {"68", "51"},
                                     {"69", "."},  {"70", "52"}, {"71", "."},  {"72", "53"}};
  for (const auto &cd : clock_and_date)
    EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, std::stoi(cd[0])), cd[1]);
  EXPECT_EQ(ob_box_char(obj(TREE_CALENDAR_WINDOW_FORM, 61)), 9);
  EXPECT_EQ(ob_box_char(obj(TREE_CALENDAR_WINDOW_FORM, 66)), 14);
  // A negative border is drawn outside the object's rectangle and a positive one inside it, so the
  // sign matters as much as the thickness.
  EXPECT_EQ(ob_box_border(obj(TREE_CALENDAR_WINDOW_FORM, 66)), -1);
  // With the doubled backslash the expected value is four visible characters, a backslash and x01,
  // not one control character.
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 53), "\\x01");
  EXPECT_EQ(text(TREE_CALENDAR_WINDOW_FORM, 58), "\\x02");
}

TEST_F(Fixup, DayPageTimesAndAlarmPlaceholders) {
  for (int k = 0; k <= 10; ++k) {
    // Hours below ten get a leading blank so that the time has four characters: k = 0 gives "
    // 800", k = 2 gives "1000" and k = 10 gives "1800".
    const std::string hour = k + 8 < 10 ? " " + std::to_string(k + 8) : std::to_string(k + 8);
    EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 7 + k), hour + "00");
    EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 35 + k), "__" + two_digits(k));
    // Time, appointment and alarm of one line share a row.
    const int y = obj(TREE_DAY_PAGE_DIALOG, 7 + k).ob_y;
    EXPECT_EQ(y, (2 + k) * vdi::kCharH);
    // Appointments start at object 21 and alarms at 35, so the three parts of line k are found by
    // adding the same k to 7, 21 and 35.
    EXPECT_EQ(obj(TREE_DAY_PAGE_DIALOG, 21 + k).ob_y, y);
    EXPECT_EQ(obj(TREE_DAY_PAGE_DIALOG, 35 + k).ob_y, y);
  }
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 7), " 800");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 17), "1800");
  // Objects 32 to 34 carry on the numbering of the alarm fields, 11 to 13, although they stand
  // before object 35 with its "__00".
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 32), "__11");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 33), "__12");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 34), "__13");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 46), "ALARM");
  EXPECT_EQ(ob_tedinfo(obj(TREE_DAY_PAGE_DIALOG, 46))->te_just, 1);
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 47), "Afslut");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 48), "\\x01");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 49), "\\x02");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 51), "Agenda :");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 52), "AGENDANM");
  // The flags are compared as a whole, not through a mask: an extra flag on the button would fail
  // here too.
  EXPECT_EQ(obj(TREE_DAY_PAGE_DIALOG, 47).ob_flags, SELECTABLE | DEFAULT | EXIT);
  EXPECT_EQ(obj(TREE_DAY_PAGE_DIALOG, 0).ob_state, OUTLINED);
  EXPECT_EQ(ob_box_border(obj(TREE_DAY_PAGE_DIALOG, 0)), 3);
}

TEST_F(Fixup, DialogTexts) {
  const std::string product = text(TREE_INFORMATION_DIALOG, 1);
  EXPECT_NE(product.find("GEM Mirvo"), std::string::npos) << product;
  EXPECT_NE(product.find("V 2.0"), std::string::npos) << product;
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix; what follows is left open.
  EXPECT_EQ(text(TREE_INFORMATION_DIALOG, 6).rfind("Forfatter:", 0), 0u);
  EXPECT_EQ(text(TREE_INFORMATION_DIALOG, 5), "OK");
  EXPECT_EQ(obj(TREE_INFORMATION_DIALOG, 7).ob_flags & TOUCHEXIT, TOUCHEXIT);

  EXPECT_EQ(text(TREE_CARD_WINDOW_FORM, 3), "Kort ej");
  EXPECT_EQ(text(TREE_CARD_WINDOW_FORM, 4), "præcis fundet");
  EXPECT_EQ(text(TREE_CARD_WINDOW_FORM, 5), "ADVARSEL !");
  // Hidden at the start. HIDETREE takes an object's children out of the drawing as well, so
  // clearing this one flag shows the whole group.
  EXPECT_EQ(obj(TREE_CARD_WINDOW_FORM, 2).ob_flags & HIDETREE, HIDETREE);
  EXPECT_EQ(text(TREE_CARD_TITLE_DIALOG, 2), "OK");
  EXPECT_EQ(text(TREE_CARD_TITLE_DIALOG, 3), "Fortryd");
  EXPECT_EQ(text(TREE_NEW_FILE_NAME_DIALOG, 2), "Opret nyt kartotek ");
  EXPECT_EQ(text(TREE_NEW_FILE_NAME_DIALOG, 3), "Fortryd");
  // LASTOB belongs here because object 4 ends its tree: the roots 272 and 277 leave five objects,
  // 0 to 4.
  EXPECT_EQ(obj(TREE_NEW_FILE_NAME_DIALOG, 4).ob_flags, SELECTABLE | DEFAULT | EXIT | LASTOB);
  EXPECT_EQ(text(TREE_PURGE_NOTICE, 1), "GEM Mirvo:");
  EXPECT_EQ(text(TREE_PURGE_NOTICE, 2), "Jeg sletter dine gamle aftaler,");
  EXPECT_EQ(text(TREE_PURGE_NOTICE, 3), "vent et øjeblik");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 18), "Notater:");
  EXPECT_EQ(text(TREE_DAY_PAGE_DIALOG, 19), "Tid");
}

// Colour words of boxes and te_color of texts after the fix-up, by the number of planes.
struct Colour {
  int tree, object;
  std::uint16_t few_planes, many_planes; // < 3 planes, >= 3 planes
};
// On few planes the low four bits, the interior colour, are cleared: 0x114E becomes 0x1140 and
// 0x1173 becomes 0x1170. Pattern, text and border bits stay, so such boxes still differ by their
// pattern.
const Colour kBoxColours[] = {
    // Invisible boxes of the menu bars.
    {0, 0, 0x0100, 0x0100},
    {0, 2, 0x0100, 0x0100},
    {0, 8, 0x0100, 0x0100},
    {4, 0, 0x0100, 0x0100},
    {4, 2, 0x0100, 0x0100},
    {4, 5, 0x0100, 0x0100},
    // Plain boxes, box characters and the day grid.
    {0, 1, 0x1100, 0x1100},
    {0, 9, 0x1100, 0x1100},
    {1, 28, 0x1100, 0x1100},
    {6, 10, 0x1100, 0x1100},
    {6, 61, 0x1100, 0x1100},
    {6, 66, 0x1100, 0x1100},
    // Patterned roots.
    {1, 0, 0x1140, 0x114E},
    {5, 0, 0x1140, 0x114E},
    // Clock, date and calendar root.
    {6, 62, 0x1170, 0x1173},
    {6, 67, 0x1170, 0x1175},
    {6, 0, 0x1170, 0x1176},
};
// Texts have more than one rule on few planes. Interiors are cleared as for boxes, 0x1176 to
// 0x1170, and text colours gain bit 8, 0x1200 to 0x1300 and 0x1480 to 0x1580. Two groups go their
// own way: 0x107C is left alone, and 0x1172 turns into 0x1071, white text on a black interior.
const Colour kTextColours[] = {
    {1, 11, 0x107C, 0x107C}, // card title fields: interior 12 is kept
    {1, 27, 0x107C, 0x107C},
    {5, 35, 0x1071, 0x1172}, // alarm fields: solid red becomes white on
                             // solid black
    {5, 45, 0x1071, 0x1172},
    {5, 1, 0x1170, 0x1176}, // page rows, odd and even objects
    {5, 6, 0x1140, 0x1146},
    {5, 7, 0x1170, 0x1176},
    {5, 8, 0x1140, 0x1146},
    {5, 17, 0x1170, 0x1176},
    {5, 21, 0x1170, 0x1176},
    {5, 22, 0x1140, 0x1146},
    {5, 31, 0x1170, 0x1176},
    {6, 1, 0x1170, 0x1176}, // month name and year
    {6, 73, 0x1170, 0x1176},
    {6, 2, 0x1100, 0x1100}, // plain texts
    {5, 20, 0x1100, 0x1100},
    {5, 32, 0x1170, 0x1170},
    {1, 29, 0x1180, 0x1180},
    {3, 1, 0x1180, 0x1180},
    {5, 46, 0x1300, 0x1200}, // red and blue texts
    {6, 60, 0x1300, 0x1200},
    {6, 17, 0x1300, 0x1200},
    {1, 5, 0x1380, 0x1280},
    {6, 59, 0x1500, 0x1400},
    {6, 16, 0x1500, 0x1400},
    {3, 4, 0x1580, 0x1480},
    {7, 2, 0x1580, 0x1480},
};

// Has no SetUp of its own: the test calls fix_up itself, with the number of planes it is given.
class FixupPlanes : public ::testing::TestWithParam<int> {};

TEST_P(FixupPlanes, ColourWordsFollowTheRulesForThePlanes) {
  const int planes = GetParam();
  const bool few = planes < 3;
  fix_up(planes);
  for (const Colour &c : kBoxColours)
    EXPECT_EQ(ob_box_colour(obj(c.tree, c.object)), few ? c.few_planes : c.many_planes)
        << "box: tree " << c.tree << " object " << c.object;
  for (const Colour &c : kTextColours)
    EXPECT_EQ(static_cast<std::uint16_t>(ob_tedinfo(obj(c.tree, c.object))->te_color),
              few ? c.few_planes : c.many_planes)
        << "text: tree " << c.tree << " object " << c.object;

  // Over the whole resource: boxes lose their interior on few planes and always gain bit
  // 8; texts keep te_color on many planes; border and character are untouched.
  const rsc::StoredResource &s = rsc::stored_resource();
  // The tables above name single objects; this loop covers the rest by working out the expected
  // word from the stored one.
  for (int i = 0; i < kResourceObjects; ++i) {
    const OBJECT &o = g_resource.objects[i];
    const std::uintptr_t stored = s.objects[i].ob_spec;
    if (o.ob_type == G_BOX || o.ob_type == G_IBOX || o.ob_type == G_BOXCHAR) {
      // The whole ob_spec is compared, not just its colour word. With a stored word of 0x114E, few
      // planes expect 0x1140 and many expect 0x114E, where bit 8 was set already.
      const std::uintptr_t expected = (few ? stored & ~std::uintptr_t{0xF} : stored) | 0x0100;
      EXPECT_EQ(o.ob_spec, expected) << "object " << i;
    }
    // Texts on few planes are left to kTextColours, as no single formula covers the exceptions
    // there.
    if (!few && (o.ob_type == G_TEXT || o.ob_type == G_BOXTEXT || o.ob_type == G_FTEXT ||
                 o.ob_type == G_FBOXTEXT)) {
      // For a text object the stored ob_spec is a TEDINFO index, so it can select the stored
      // record directly.
      EXPECT_EQ(ob_tedinfo(o)->te_color, s.tedinfos[stored].te_color) << "object " << i;
    }
  }
}

// Two values on each side of the limit of three planes, with 2 and 3 right at it.
INSTANTIATE_TEST_SUITE_P(Planes, FixupPlanes, ::testing::Values(1, 2, 3, 4));

// The logo is converted to device form exactly once, and nothing else is.
TEST_F(Fixup, LogoConvertedOnce) {
  const rsc::StoredResource &s = rsc::stored_resource();
  std::int16_t expected[rsc::kImageWords];
  // The test converts its own copy of the stored logo, so the expected bits come from the device
  // code and need not be written out here.
  std::memcpy(expected, s.image.data(), sizeof expected);
  MFDB m;
  m.fd_addr = expected;
  m.fd_w = 64;
  m.fd_h = 16;
  m.fd_wdwidth = 4;
  m.fd_stand = 0;
  m.fd_nplanes = 1;
  // Source and destination are the same block, so the copy is converted in place.
  vr_trnfm(kVdiHandle, &m, &m);
  // Two checks are needed: the live logo equals a copy converted once, and it differs from the
  // stored form. Without the second, a device that leaves the bits alone would let a fix-up that
  // converts nothing pass.
  EXPECT_EQ(std::memcmp(g_resource.image, expected, sizeof expected), 0);
  EXPECT_NE(std::memcmp(g_resource.image, s.image.data(), sizeof expected), 0)
      << "the device form of this logo differs from the standard form";
}

// transform_tree_images converts the images among the root's children and only as many
// words as each BITBLK holds.
TEST(TransformImages, ConvertsEachImageOfTheTreeInPlace) {
  // The bitmap is 4 bytes wide and 2 lines high, which is 4 words. The fifth is a guard that shows
  // whether the conversion ran past the end.
  std::int16_t image[4 + 1] = {0x0102, 0x0304, 0x0506, 0x0708, 0x1234}; // 2 words x 2 lines
  std::int16_t untouched[2] = {0x0A0B, 0x0C0D};
  BITBLK blk{image, 4, 2, 0, 0, BLACK};
  BITBLK other{untouched, 2, 1, 0, 0, BLACK};
  OBJECT tree[3];
  // A root with two children: its head is 1 and its tail 2, object 1 leads on to 2, and object 2
  // leads back to the root 0, which ends a walk over the children.
  tree[0] = OBJECT{NIL, 1, 2, G_BOX, NONE, NORMAL, 0x1100, 0, 0, 100, 100};
  tree[1] = OBJECT{2, NIL, NIL, G_IMAGE, NONE, NORMAL, reinterpret_cast<std::uintptr_t>(&blk),
                   0, 0,   32,  2};
  // A string object that points to a bitmap record on purpose. If the walk did not look at the
  // type, it would find a usable BITBLK here and convert `untouched`.
  tree[2] = OBJECT{0, NIL, NIL, G_STRING, LASTOB, NORMAL, reinterpret_cast<std::uintptr_t>(&other),
                   0, 0,   8,   8};

  std::int16_t expected[4] = {0x0102, 0x0304, 0x0506, 0x0708};
  MFDB m;
  m.fd_addr = expected;
  m.fd_w = 32;
  m.fd_h = 2;
  m.fd_wdwidth = 2;
  m.fd_stand = 0;
  vr_trnfm(0, &m, &m);

  transform_tree_images(tree, kVdiHandle);
  EXPECT_EQ(std::memcmp(image, expected, sizeof expected), 0);
  EXPECT_EQ(image[4], 0x1234) << "a word past the bitmap was changed";
  EXPECT_EQ(untouched[0], 0x0A0B) << "a non-image object was converted";
  EXPECT_EQ(untouched[1], 0x0C0D);
}

// Compares field by field because the records may have padding between their fields, whose bytes
// can differ in records that are otherwise equal.
bool same_objects(const OBJECT &a, const OBJECT &b) {
  return a.ob_next == b.ob_next && a.ob_head == b.ob_head && a.ob_tail == b.ob_tail &&
         a.ob_type == b.ob_type && a.ob_flags == b.ob_flags && a.ob_state == b.ob_state &&
         a.ob_spec == b.ob_spec && a.ob_x == b.ob_x && a.ob_y == b.ob_y &&
         a.ob_width == b.ob_width && a.ob_height == b.ob_height;
}
// The text pointers are compared as addresses; whether the texts themselves agree is settled by
// the comparison of the string pools in expect_same.
bool same_tedinfos(const TEDINFO &a, const TEDINFO &b) {
  return a.te_ptext == b.te_ptext && a.te_ptmplt == b.te_ptmplt && a.te_pvalid == b.te_pvalid &&
         a.te_font == b.te_font && a.te_junk1 == b.te_junk1 && a.te_just == b.te_just &&
         a.te_color == b.te_color && a.te_junk2 == b.te_junk2 && a.te_thickness == b.te_thickness &&
         a.te_txtlen == b.te_txtlen && a.te_tmplen == b.te_tmplen;
}
bool same_bitblks(const BITBLK &a, const BITBLK &b) {
  return a.bi_pdata == b.bi_pdata && a.bi_wb == b.bi_wb && a.bi_hl == b.bi_hl && a.bi_x == b.bi_x &&
         a.bi_y == b.bi_y && a.bi_color == b.bi_color;
}

// Meant for a snapshot of g_resource and g_resource itself. The pointers in a snapshot still lead
// into g_resource, so equal addresses are the right thing to expect; two tables fixed up at
// different places would fail.
void expect_same(const rsc::LiveResource &a, const rsc::LiveResource &b) {
  EXPECT_EQ(std::memcmp(a.string_pool, b.string_pool, sizeof a.string_pool), 0);
  EXPECT_EQ(std::memcmp(a.strings, b.strings, sizeof a.strings), 0);
  EXPECT_EQ(std::memcmp(a.image, b.image, sizeof a.image), 0);
  EXPECT_TRUE(same_bitblks(a.bitblks[0], b.bitblks[0]));
  for (int i = 0; i < kResourceTedinfos; ++i)
    EXPECT_TRUE(same_tedinfos(a.tedinfos[i], b.tedinfos[i])) << "TEDINFO " << i;
  for (int i = 0; i < kResourceObjects; ++i)
    EXPECT_TRUE(same_objects(a.objects[i], b.objects[i])) << "object " << i;
  EXPECT_EQ(std::memcmp(a.tree_index, b.tree_index, sizeof a.tree_index), 0);
  EXPECT_EQ(a.images[0].address, b.images[0].address);
}

// Reset gives fresh tables: the fix-up can run again and gives the same result, texts
// written since are back to their initial contents, and colours are adapted only once.
TEST(ResourceReset, FixupAgainOnAFreshCopy) {
  fix_up(1);
  static rsc::LiveResource first;
  // Copies the tables but not what their pointers lead to: `first` keeps its own string pool,
  // while its addresses go on naming the live one. The texts written below therefore do not reach
  // the saved pool.
  first = g_resource;
  const TreePointers first_trees = g_trees;

  // Both texts are written straight into the live pool and are shorter than what they replace, 9
  // characters over 30 and 8 over 11, so they stay inside their buffers.
  std::strcpy(ob_tedinfo(g_trees.card_window_form[27])->te_ptext, "Min titel");
  std::strcpy(ob_string(g_trees.calendar_menu_bar[22]), "  Privat");
  fix_up(1);
  expect_same(first, g_resource);
  EXPECT_EQ(std::memcmp(&first_trees, &g_trees, sizeof first_trees), 0);
  EXPECT_EQ(text(TREE_CALENDAR_MENU_BAR, 22), "  Agenda 2 ");
  EXPECT_EQ(text(TREE_CARD_WINDOW_FORM, 27), std::string(30, 'X'));

  // Going from one plane to four shows that the colours start from the stored words. The run
  // before had cleared the interior to 0x1140, from which 0x114E could not be regained without
  // fresh tables.
  fix_up(4);
  EXPECT_EQ(ob_box_colour(g_trees.card_window_form[0]), 0x114E);
  EXPECT_EQ(ob_tedinfo(g_trees.day_page_dialog[35])->te_color, 0x1172);
  EXPECT_EQ(g_trees.card_menu_bar[2].ob_height, vdi::kCharH + 3) << "cells converted once";
}

// The capacity of a string object's buffer, looked up by its address: every entry of the
// table as it stands, asked in two orders (answers are kept by address), an entry pointed
// elsewhere in between, and a reset that puts the table back.
TEST(ResourceStringCapacity, FollowsTheStringTableAsItStands) {
  fix_up(4);
  const rsc::StoredResource &stored = rsc::stored_resource();
  // The reference answer, by a plain search that compares addresses and not contents. Entries can
  // share an address, and then the first one counts; -1 means that no entry has it.
  auto expected = [&](const char *text) {
    for (int i = 0; i < kResourceStrings; ++i)
      if (g_resource.strings[i] == text) return static_cast<int>(stored.string_bytes[i]);
    return -1;
  };
  // The second round goes through the table backwards, so every address is asked again after a
  // different one and a kept answer has to match as well as a new one.
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < kResourceStrings; ++k) {
      const int i = round == 0 ? k : kResourceStrings - 1 - k;
      ASSERT_EQ(resource_string_capacity(g_resource.strings[i]), expected(g_resource.strings[i]))
          << "string " << i;
    }

  char elsewhere[64] = "";
  EXPECT_EQ(resource_string_capacity(elsewhere), -1);
  int moved = 100; // an entry whose address no other entry shares
  // The entry must be the sole owner of its address, or the old address would still be found
  // through the other entry after the move. The search needs such an entry at 100 or above.
  while (std::count(std::begin(g_resource.strings), std::end(g_resource.strings),
                    g_resource.strings[moved]) != 1)
    ++moved;
  char *const was = g_resource.strings[moved];
  // Asked before the move so that an answer for this address is already kept; the check after the
  // move then shows that it is not given out again.
  EXPECT_EQ(resource_string_capacity(was), stored.string_bytes[moved]);
  g_resource.strings[moved] = elsewhere;
  EXPECT_EQ(resource_string_capacity(was), -1);
  // The capacity goes with the entry, not with the memory: `elsewhere` has 64 bytes, but the
  // answer is the stored size of entry `moved`.
  EXPECT_EQ(resource_string_capacity(elsewhere), stored.string_bytes[moved]);

  // Besides testing the reset, this takes the address of a local array out of the global table
  // before the array goes away.
  fix_up(4);
  EXPECT_EQ(resource_string_capacity(elsewhere), -1);
  EXPECT_EQ(resource_string_capacity(was), expected(was));
  // Rules out that the line before passed with -1 on both sides, which would happen if the reset
  // had not put the old address back.
  EXPECT_GT(resource_string_capacity(was), 0);
}

} // namespace
