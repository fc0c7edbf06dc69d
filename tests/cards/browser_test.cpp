// The card window as a user works in it: the first opening, adding in Danish order,
// deleting and reusing a record, searching, the letter menus, the slider, clicks on the
// stack and the editing of lines with their writing back.
#include <gtest/gtest.h>

#include "cards/browser.h"
#include "tests/cards/window_fixture.h"

using namespace shell;
using namespace cards;

namespace cards_test {
namespace {

TEST_F(CardWindow, FirstOpeningWritesTheCatalogueAndAnEmptyCardFile) {
  open_window();
  Bytes info;
  const char *names[] = {"STANDARD", "Kartote2", "Kartote3", "Kartote4", "Kartote5", "Kartote6"};
  for (int i = 0; i < 6; ++i) {
    append_text(info, names[i], 9);
    append_le16(info, i == 0 ? 1 : 0);
    append(info, {0});
  }
  EXPECT_EQ(bytes("INFOFILE"), info);
  EXPECT_EQ(bytes("STANDARD.DTA"), Bytes{});
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({}));

  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  EXPECT_EQ(menu_item_text(obj::kMenuFirstSlot), "  STANDARD");
  EXPECT_EQ(menu_item_state(obj::kMenuFirstSlot), CHECKED);
  for (int item = 26; item <= 30; ++item)
    EXPECT_EQ(menu_item_state(item) & DISABLED, DISABLED);
  EXPECT_EQ(menu_item_state(obj::kMenuNewFile) & DISABLED, 0);
  // An empty card file: nothing to search or delete, Return and line clicks do nothing.
  EXPECT_EQ(menu_item_state(obj::kMenuSearch) & DISABLED, DISABLED);
  EXPECT_EQ(menu_item_state(obj::kMenuDeleteCard) & DISABLED, DISABLED);
  EXPECT_EQ(window_value(WF_VSLSIZE), 1000);
  s.key(kReturn);
  EXPECT_EQ(in_program<int>([] { return g_browser.line_editing; }), 0);
  EXPECT_TRUE(s.alerts().empty());
}

TEST_F(CardWindow, AddsKeepDanishTitleOrderWithTheNewestOfEqualTitlesFirst) {
  open_window();
  struct Step {
    const char *title;
    int position; // of the new card, which becomes current
  } steps[] = {{"Zola", 1}, {"Åse", 2}, {"Ærø", 2}, {"Anna", 1}, {"anna", 1}, {"", 1}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.title);
    add(step.title);
    EXPECT_EQ(current_card(), step.position);
  }
  // Records in the order of adding; titles as typed (Æ 0x92, ø 0x9B, Å 0x8F).
  EXPECT_EQ(bytes("STANDARD.NDX"),
            index_bytes(
                {{"", 5}, {"anna", 4}, {"Anna", 3}, {"Zola", 0}, {"\x92r\x9B", 2}, {"\x8Fse", 1}}));
  EXPECT_EQ(bytes("STANDARD.DTA"), Bytes(6 * 217, 0));
  EXPECT_EQ(card_count(), 6);
  EXPECT_EQ(menu_item_state(obj::kMenuSearch) & DISABLED, 0);
  EXPECT_EQ(menu_item_state(obj::kMenuDeleteCard) & DISABLED, 0);
}

TEST_F(CardWindow, DeletedCardsRecordIsReusedWithEmptyLines) {
  open_window();
  add("Anna");
  add("Bo");
  add("Carl");
  s.click_object("card-window-form", obj::kRowMinus1); // Bo
  ASSERT_EQ(form_text(obj::kPulledTitle), "Bo");
  edit_line(1, "Bovej 2");
  s.key(kReturn); // on to line 2
  s.type("2100");
  delete_current(); // writes Bo's lines back first
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({{"Anna", 0}, {"Carl", 2}}));
  EXPECT_EQ(bytes("STANDARD.FRE"), free_list_bytes({1, 1}));
  Bytes dta = bytes("STANDARD.DTA");
  // The deleted card's text stays until its record is used again.
  EXPECT_EQ(Bytes(dta.begin() + 217, dta.begin() + 434), data_record({"Bovej 2", "2100"}));
  EXPECT_EQ(current_card(), 2);
  EXPECT_EQ(form_text(obj::kPulledTitle), "Carl");

  add("Dan");
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({{"Anna", 0}, {"Carl", 2}, {"Dan", 1}}));
  EXPECT_EQ(bytes("STANDARD.FRE"), free_list_bytes({0, 1}));
  dta = bytes("STANDARD.DTA");
  EXPECT_EQ(Bytes(dta.begin() + 217, dta.begin() + 434), Bytes(217, 0));
  EXPECT_EQ(form_text(obj::kLine1), "");
}

TEST_F(CardWindow, DeletingTheLastCardMovesToTheNewLastAndTheOnlyCardEmptiesTheFile) {
  open_window();
  add("Anna");
  add("Bo");
  add("Carl"); // current: 3
  delete_current();
  EXPECT_EQ(current_card(), 2);
  EXPECT_EQ(form_text(obj::kPulledTitle), "Bo");
  delete_current();
  delete_current();
  EXPECT_EQ(card_count(), 0);
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({}));
  EXPECT_EQ(menu_item_state(obj::kMenuDeleteCard) & DISABLED, DISABLED);
}

TEST_F(CardWindow, CancelChangesNothingOnDiskAndRestoresTheDeleteDialog) {
  open_window();
  add("Anna");
  Bytes ndx = bytes("STANDARD.NDX"), fre = bytes("STANDARD.FRE");
  s.menu("Kort", "Nyt");
  s.type("Bo");
  s.click_object("card-title-dialog", obj::kTitleCancel);
  s.menu("Kort", "Slet");
  // The question: no field to edit, and Return answers "Fortryd".
  EXPECT_EQ(s.form().edit_object, -1);
  s.key(kReturn);
  s.menu("Kort", "Søg");
  s.click_object("card-title-dialog", obj::kTitleCancel);
  EXPECT_EQ(bytes("STANDARD.NDX"), ndx);
  EXPECT_EQ(bytes("STANDARD.FRE"), fre);
  s.run([] {
    OBJECT *d = g_trees.card_title_dialog;
    EXPECT_EQ(d[obj::kTitleOk].ob_flags & DEFAULT, DEFAULT);
    EXPECT_EQ(d[obj::kTitleCancel].ob_flags & DEFAULT, 0);
    EXPECT_EQ(d[obj::kTitleField].ob_flags & EDITABLE, EDITABLE);
    // The cancelled add's text still went into the new-entry buffer.
    EXPECT_STREQ(g_card_store.new_entry, "");
  });
}

TEST_F(CardWindow, SearchPositionsOnTheFirstEqualOrGreaterKeyAndWarnsWhenInexact) {
  open_window();
  add("Anna");
  add("Bo");
  add("Hansen");
  struct Case {
    const char *text;
    int position;
    bool warning;
  } cases[] = {
      {"bo", 2, false}, {"Han", 3, true}, {"zz", 3, true}, {"", 1, true}, {"ANNA", 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    search(c.text);
    EXPECT_EQ(current_card(), c.position);
    EXPECT_EQ(warning_visible(), c.warning);
  }
  // The next user action hides the warning.
  search("Han");
  ASSERT_TRUE(warning_visible());
  s.click_object("card-window-form", obj::kRowMinus1);
  EXPECT_FALSE(warning_visible());
  EXPECT_EQ(current_card(), 2);
}

TEST_F(CardWindow, LetterMenusJumpToTheFirstTitleWithThatLetterOrTheLast) {
  open_window();
  add("Peter");
  add("olsen");
  add("Ole");
  struct Case {
    const char *menu, *letter;
    int position;
  } cases[] = {{"O - Å", "O", 1},
               {"O - Å", "P", 3},
               {"O - Å", "Q", 3},
               {"A - N", "A", 1},
               {"O - Å", "Æ", 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.letter);
    s.menu(c.menu, c.letter);
    EXPECT_EQ(current_card(), c.position);
    EXPECT_EQ(form_text(obj::kPulledTitle), c.position == 1 ? "Ole" : "Peter");
    EXPECT_FALSE(warning_visible());
  }
}

TEST_F(CardWindow, SliderFollowsTheCurrentCardAndShowsElevenCardsShare) {
  open_window();
  for (const char *t : {"A", "B", "C"})
    add(t);
  s.menu("A - N", "A");
  EXPECT_EQ(window_value(WF_VSLIDE), 1000);
  s.menu("A - N", "B");
  EXPECT_EQ(window_value(WF_VSLIDE), 500);
  s.menu("A - N", "C");
  EXPECT_EQ(window_value(WF_VSLIDE), 0);
  EXPECT_EQ(window_value(WF_VSLSIZE), 1000);

  struct Case {
    int cards, size;
  } cases[] = {{12, 916}, {22, 500}, {100, 110}};
  for (const Case &c : cases) {
    s.run([&] {
      g_card_store.card_count = static_cast<WORD>(c.cards); // the slider reads only the count
      g_browser.shown_card = g_browser.current_card;
      refresh_card_list();
      g_card_store.card_count = 3;
    });
    EXPECT_EQ(window_value(WF_VSLSIZE), c.size) << c.cards << " cards";
  }
}

TEST_F(CardWindow, RefreshWithoutAMoveReadsNothing) {
  open_window();
  add("Anna");
  add("Bo");
  s.run([] {
    int calls = dos::calls_made();
    std::string row = ob_tedinfo(g_trees.card_window_form[22])->te_ptext;
    refresh_card_list();
    EXPECT_EQ(dos::calls_made(), calls);
    EXPECT_EQ(row, ob_tedinfo(g_trees.card_window_form[22])->te_ptext);
  });
  // A move reads the eleven places' entries that exist and the current card's record.
  s.run([] {
    int calls = dos::calls_made();
    g_browser.current_card = 1;
    refresh_card_list();
    EXPECT_LE(dos::calls_made() - calls, 2 * 2 + 2 + 2 + 2 + 4); // opens, 2 entries, record, closes
  });
}

TEST_F(CardWindow, ClicksOnTheStackMoveByTheirPlaceAndClampAtTheEnds) {
  // 20 cards "T01" .. "T20", laid down before the start.
  Bytes ndx;
  append_le16(ndx, 20);
  append_text(ndx, "", 31);
  for (int i = 1; i <= 20; ++i) {
    append_text(ndx, "T" + std::string(i < 10 ? "0" : "") + std::to_string(i), 31);
    append_le16(ndx, i - 1);
  }
  write_bytes(kfile("STANDARD.NDX"), ndx);
  open_window();
  EXPECT_EQ(current_card(), 1);
  EXPECT_EQ(form_text(26), ""); // place -5 shows no card
  EXPECT_EQ(form_text(17), "T06");
  s.menu("A - N", "A"); // stays at 1
  s.run([] {
    g_browser.current_card = 10;
    request_refresh();
  });
  s.settle();
  // The back card's body shows only beside the cards in front of it: at its right end.
  auto [bx, by] = in_program<std::pair<int, int>>([] {
    WORD x = 0, y = 0;
    objc_offset(g_trees.card_window_form, obj::kBackBody, &x, &y);
    return std::pair<int, int>(x + g_trees.card_window_form[obj::kBackBody].ob_width - 4, y + 20);
  });
  s.click(bx, by);
  EXPECT_EQ(current_card(), 15);
  s.click_object("card-window-form", obj::kFrontRow);
  EXPECT_EQ(current_card(), 10);
  s.click_object("card-window-form", 17); // +5
  s.click_object("card-window-form", 17);
  s.click_object("card-window-form", 17); // 25, clamped
  EXPECT_EQ(current_card(), 20);
  EXPECT_EQ(form_text(obj::kPulledTitle), "T20");
  EXPECT_EQ(window_value(WF_VSLIDE), 0);
}

TEST_F(CardWindow, ClicksBeyondTheLastCardOfAFullCardFileStayAtTheLastCard) {
  Bytes ndx;
  append_le16(ndx, 32767);
  append_text(ndx, "", 31);
  for (int i = 1; i <= 32767; ++i) {
    append_text(ndx, "T" + std::to_string(100000 + i), 31);
    append_le16(ndx, i - 1);
  }
  write_bytes(kfile("STANDARD.NDX"), ndx);
  open_window();
  s.run([] {
    g_browser.current_card = 32765;
    request_refresh();
  });
  s.settle();
  s.click_object("card-window-form", 17); // +5: past the last card
  EXPECT_EQ(current_card(), 32767);
  s.click_object("card-window-form", 21); // +1 on the last card
  EXPECT_EQ(current_card(), 32767);
  EXPECT_EQ(form_text(obj::kPulledTitle), "T132767");
  s.click_object("card-window-form", obj::kFrontRow); // -5 still counts from there
  EXPECT_EQ(current_card(), 32762);
}

TEST_F(CardWindow, ArrowsAndSliderAreClampedToTheCardFile) {
  Bytes ndx;
  append_le16(ndx, 50);
  append_text(ndx, "", 31);
  for (int i = 1; i <= 50; ++i) {
    append_text(ndx, "T" + std::to_string(100 + i), 31);
    append_le16(ndx, i - 1);
  }
  write_bytes(kfile("STANDARD.NDX"), ndx);
  open_window();
  struct Case {
    int from, message, word4, to;
  } cases[] = {
      {48, WM_ARROWED, WA_UPPAGE, 50}, // page up on the third-last card
      {4, WM_ARROWED, WA_DNPAGE, 1},   // page down on card 4
      {1, WM_ARROWED, WA_DNLINE, 1},   // line down on the first card
      {7, WM_ARROWED, WA_UPLINE, 8},   {7, WM_ARROWED, WA_LFLINE, 7},
      {9, WM_VSLID, 1000, 1},          {9, WM_VSLID, 1, 50},
      {9, WM_VSLID, 500, 25},
  };
  for (const Case &c : cases) {
    s.run([&] {
      g_browser.current_card = static_cast<WORD>(c.from);
      refresh_card_list();
      g_shell.message_buffer[0] = static_cast<WORD>(c.message);
      g_shell.message_buffer[3] = g_shell.card_window;
      g_shell.message_buffer[4] = static_cast<WORD>(c.word4);
      handle_message();
      refresh_card_list();
    });
    EXPECT_EQ(current_card(), c.to) << c.from << " " << c.message << " " << c.word4;
    EXPECT_EQ(form_text(obj::kPulledTitle), "T" + std::to_string(100 + c.to));
  }
}

TEST_F(CardWindow, TypedLinesAreWrittenWhenTheCurrentCardChanges) {
  open_window();
  add("Anna");
  add("Bo"); // current: Bo, record 1
  edit_line(1, "Vej 1");
  for (int i = 0; i < 6; ++i)
    s.key(kReturn); // Return on line 7 goes on at line 1
  EXPECT_EQ(in_program<int>([] { return g_browser.edit_line_object; }), obj::kLine1 + 6);
  s.key(kReturn);
  EXPECT_EQ(in_program<int>([] { return g_browser.edit_line_object; }), obj::kLine1);
  // Nothing is stored while moving between lines.
  EXPECT_EQ(bytes("STANDARD.DTA"), Bytes(2 * 217, 0));
  s.click_object("card-window-form", obj::kRowMinus1); // Anna
  Bytes dta = bytes("STANDARD.DTA");
  EXPECT_EQ(Bytes(dta.begin() + 217, dta.end()), data_record({"Vej 1"}));
  EXPECT_EQ(form_text(obj::kLine1), "");
  s.click_object("card-window-form", obj::kRowPlus1); // back to Bo
  EXPECT_EQ(form_text(obj::kLine1), "Vej 1");
}

TEST_F(CardWindow, TypedLinesAreWrittenWhenAnotherCardFileIsChosen) {
  open_window();
  create_file("ADRESSER");
  add("Kunde");
  edit_line(2, "Tlf 1234");
  s.menu("Filer", "STANDARD");
  EXPECT_EQ(bytes("ADRESSER.DTA"), data_record({"", "Tlf 1234"}));
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  EXPECT_EQ(card_count(), 0);
}

} // namespace
} // namespace cards_test
