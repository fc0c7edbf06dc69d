// The card-file catalogue as a user works with it: creating card files, a name that
// exists, an empty name, all six slots in use, deleting a card file and "STANDARD", and
// closing the window with "  Afslut   ".
#include <gtest/gtest.h>

#include "tests/cards/window_fixture.h"

using namespace shell;
using namespace cards;

namespace cards_test {
namespace {

Bytes infofile(std::initializer_list<std::pair<std::string, int>> slots) {
  Bytes b;
  for (const auto &[name, in_use] : slots) {
    append_text(b, name, 9);
    append_le16(b, in_use);
    append(b, {0});
  }
  return b;
}

TEST_F(CardWindow, CreatedCardFileTakesTheFirstFreeSlotAndBecomesCurrent) {
  open_window();
  add("Anna");
  create_file("ADRESSER");
  EXPECT_EQ(bytes("INFOFILE"), infofile({{"STANDARD", 1},
                                         {"ADRESSER", 1},
                                         {"Kartote3", 0},
                                         {"Kartote4", 0},
                                         {"Kartote5", 0},
                                         {"Kartote6", 0}}));
  EXPECT_EQ(bytes("ADRESSER.DTA"), Bytes{});
  EXPECT_EQ(bytes("ADRESSER.NDX"), index_bytes({}));
  EXPECT_EQ(menu_item_text(26), "  ADRESSER");
  EXPECT_EQ(menu_item_state(26), CHECKED);
  EXPECT_EQ(menu_item_state(obj::kMenuFirstSlot), NORMAL);
  EXPECT_EQ(window_title(), " GEM Redozevu: ADRESSER ");
  EXPECT_EQ(card_count(), 0);
  EXPECT_EQ(form_text(26), ""); // the stack shows the empty card file
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({{"Anna", 0}}));
}

TEST_F(CardWindow, NameThatExistsMakesThatCardFileCurrentAndSaysSo) {
  open_window();
  create_file("ADRESSER");
  s.auto_answer(1);
  create_file("STANDARD");
  EXPECT_EQ(alert_texts(), std::vector<std::string>{"[1][Redozevu eksisterer][OK]"});
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  // DOS names do not tell case apart: "adresser" would share ADRESSER's files.
  create_file("adresser");
  EXPECT_EQ(alert_texts().size(), 2u);
  EXPECT_EQ(window_title(), " GEM Redozevu: ADRESSER ");
  EXPECT_EQ(bytes("INFOFILE").size(), 72u);
  EXPECT_EQ(in_program<int>([] { return g_card_store.slots[2].in_use; }), 0);
}

TEST_F(CardWindow, EmptyNameIsRefusedAndCancelChangesNothing) {
  open_window();
  Bytes info = bytes("INFOFILE");
  s.auto_answer(1);
  create_file("");
  EXPECT_EQ(alert_texts(),
            std::vector<std::string>{"[1][Et navn skal indeholde |mindst eet bogstav !][OK]"});
  s.menu("Filer", "Nyt");
  s.type("NYT");
  s.click_object("new-file-name-dialog", obj::kNameCancel);
  EXPECT_EQ(bytes("INFOFILE"), info);
  EXPECT_FALSE(std::filesystem::exists(kfile("NYT.NDX")));
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
}

TEST_F(CardWindow, NameThatCannotBeAFileNameIsRefused) {
  open_window();
  Bytes info = bytes("INFOFILE");
  s.auto_answer(1);
  create_file("MIN FIL");
  EXPECT_EQ(alert_texts(),
            std::vector<std::string>{"[1][Et navn må kun indeholde |bogstaver og tal !][OK]"});
  EXPECT_EQ(bytes("INFOFILE"), info);
  // DOS would open its devices for these files.
  for (const char *device : {"con", "Nul", "lpt1"}) {
    create_file(device);
    EXPECT_EQ(alert_texts().back(), "[1][Et navn må kun indeholde |bogstaver og tal !][OK]")
        << device;
  }
  EXPECT_EQ(alert_texts().size(), 4u);
  EXPECT_EQ(bytes("INFOFILE"), info);
  EXPECT_FALSE(std::filesystem::exists(kfile("CON.NDX")));
  // Danish letters are letters: the name field makes them upper case.
  create_file("kø");
  EXPECT_EQ(window_title(), " GEM Redozevu: K\x9D ");
  EXPECT_EQ(bytes("KØ.NDX"), index_bytes({})); // the host shows the DOS name in UTF-8
}

TEST_F(CardWindow, StoredCardFileWhoseNameHoldsABlankStaysInTheCatalogue) {
  // The name field admits blanks, and DOS file names may hold them inside: such a card
  // file may already be in INFOFILE. Only typing a new one is refused.
  s.start();
  Bytes info = infofile({{"STANDARD", 1},
                         {"MIN FIL", 1},
                         {"Kartote3", 0},
                         {"ARKIV  ", 1}, // DOS drops trailing blanks: the files of ARKIV
                         {"Kartote5", 0},
                         {"Kartote6", 0}});
  write_bytes(kfile("INFOFILE"), info);
  write_bytes(kfile("MIN FIL.NDX"), index_bytes({{"Kunde", 0}}));
  write_bytes(kfile("MIN FIL.DTA"), data_record({"Havnegade 9"}));
  s.desk("  Redozevu");
  EXPECT_EQ(menu_item_text(26), "  MIN FIL");
  EXPECT_EQ(menu_item_state(26) & DISABLED, 0);
  s.menu("Filer", "MIN FIL");
  EXPECT_EQ(window_title(), " GEM Redozevu: MIN FIL ");
  EXPECT_EQ(form_text(obj::kPulledTitle), "Kunde");
  EXPECT_EQ(form_text(obj::kLine1), "Havnegade 9");
  // A new card file goes into a free slot, never over it.
  create_file("NY");
  Bytes after = info;
  std::copy_n(infofile({{"NY", 1}}).begin(), 12, after.begin() + 24);
  EXPECT_EQ(bytes("INFOFILE"), after);
  EXPECT_EQ(bytes("MIN FIL.NDX"), index_bytes({{"Kunde", 0}}));
  EXPECT_TRUE(s.alerts().empty());
  // A typed name that names the same files as a stored one is that card file.
  s.auto_answer(1);
  create_file("ARKIV");
  EXPECT_EQ(alert_texts(), std::vector<std::string>{"[1][Redozevu eksisterer][OK]"});
  EXPECT_EQ(window_title(), " GEM Redozevu: ARKIV   ");
  EXPECT_EQ(bytes("INFOFILE"), after);
}

TEST_F(CardWindow, SixCardFilesFillTheCatalogueAndDeletingSlotThreeFreesIt) {
  open_window();
  for (const char *name : {"K1", "K2", "K3", "K4", "K5"})
    create_file(name);
  EXPECT_EQ(menu_item_state(obj::kMenuNewFile) & DISABLED, DISABLED);
  s.menu("Filer", "K3"); // slot 3
  add("Kort i K3");
  ASSERT_EQ(window_title(), " GEM Redozevu: K3 ");
  s.menu("Filer", "Slet");
  ASSERT_TRUE(s.alert_up());
  EXPECT_EQ(s.alert_text_utf8(),
            "[3][ A D V A R S E L !!! |Redozevu K3 |vil blive slettet][ OK | Fortryd]");
  s.answer_alert(1);
  for (const char *ext : {"DTA", "NDX", "FRE", "TMP"})
    EXPECT_FALSE(std::filesystem::exists(kfile(std::string("K3.") + ext))) << ext;
  EXPECT_EQ(menu_item_text(28), "  Kartote4");
  EXPECT_EQ(menu_item_state(28) & DISABLED, DISABLED);
  EXPECT_EQ(menu_item_state(obj::kMenuNewFile) & DISABLED, 0);
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  EXPECT_EQ(menu_item_state(obj::kMenuFirstSlot), CHECKED);
  // The freed slot keeps its name in INFOFILE.
  EXPECT_EQ(bytes("INFOFILE"),
            infofile({{"STANDARD", 1}, {"K1", 1}, {"K2", 1}, {"K3", 0}, {"K4", 1}, {"K5", 1}}));
  // The next card file goes into the freed slot.
  create_file("NY");
  EXPECT_EQ(menu_item_text(28), "  NY");
  EXPECT_EQ(menu_item_state(obj::kMenuNewFile) & DISABLED, DISABLED);
}

TEST_F(CardWindow, DeletingStandardEmptiesItAndKeepsTheCatalogue) {
  open_window();
  add("Anna");
  add("Bo");
  delete_current(); // Bo; a free list exists now
  Bytes info = bytes("INFOFILE");
  s.menu("Filer", "Slet");
  s.answer_alert(2); // " Fortryd"
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({{"Anna", 0}}));
  s.menu("Filer", "Slet");
  s.answer_alert(1);
  EXPECT_EQ(bytes("INFOFILE"), info);
  EXPECT_EQ(bytes("STANDARD.NDX"), index_bytes({}));
  EXPECT_EQ(bytes("STANDARD.DTA"), Bytes{});
  EXPECT_FALSE(std::filesystem::exists(kfile("STANDARD.FRE")));
  EXPECT_EQ(card_count(), 0);
  EXPECT_EQ(form_text(obj::kPulledTitle), "");
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
}

TEST_F(CardWindow, DeletingWhileALineIsEditedWritesItBackAndTouchesNoOtherFile) {
  open_window();
  create_file("ANDEN");
  add("Kort");
  s.menu("Filer", "STANDARD");
  add("Mit");
  edit_line(1, "skrevet");
  Bytes anden = bytes("ANDEN.DTA");
  s.menu("Filer", "Slet");
  // Written back before the alert asks.
  EXPECT_EQ(bytes("STANDARD.DTA"), data_record({"skrevet"}));
  s.answer_alert(1);
  EXPECT_EQ(bytes("ANDEN.DTA"), anden);
  EXPECT_EQ(bytes("ANDEN.NDX"), index_bytes({{"Kort", 0}}));
}

TEST_F(CardWindow, AfslutShowsStandardClosesTheWindowAndReopensOnStandard) {
  open_window();
  create_file("ADRESSER");
  s.menu("Filer", "Afslut");
  EXPECT_EQ(window_title(), "");
  EXPECT_EQ(s.menu_bar_role(), "calendar-menu-bar");
  EXPECT_EQ(in_program<int>([] { return g_shell.card_window; }), 0);
  s.desk("  Redozevu");
  EXPECT_EQ(window_title(), " GEM Redozevu: STANDARD ");
  EXPECT_EQ(menu_item_state(obj::kMenuFirstSlot), CHECKED);
  EXPECT_EQ(menu_item_state(26), NORMAL);
}

TEST_F(CardWindow, CurrentCardFileSurvivesClosingTheWindowByItsCloser) {
  open_window();
  create_file("ADRESSER");
  s.run([] {
    g_shell.message_buffer[0] = WM_CLOSED;
    g_shell.message_buffer[3] = g_shell.card_window;
  });
  s.run([] { handle_message(); });
  s.desk("  Redozevu");
  EXPECT_EQ(window_title(), " GEM Redozevu: ADRESSER ");
}

// The window opens the card file INFOFILE names for the current slot, with that file's own
// count: a catalogue naming the first slot otherwise than the built-in table must not mix
// one card file's count with another's index, nor write an edit into the wrong files.
TEST_F(CardWindow, OpeningUsesTheSlotNameOfTheCatalogueOnTheDisk) {
  write_bytes(kfile("INFOFILE"), infofile({{"KUNDER", 1},
                                           {"Kartote2", 0},
                                           {"Kartote3", 0},
                                           {"Kartote4", 0},
                                           {"Kartote5", 0},
                                           {"Kartote6", 0}}));
  const Bytes standard_ndx = index_bytes({{"Anna", 0}, {"Bo", 1}, {"Carl", 2}});
  Bytes standard_dta = data_record({"a"});
  for (const char *line : {"b", "c"}) {
    Bytes r = data_record({line});
    standard_dta.insert(standard_dta.end(), r.begin(), r.end());
  }
  write_bytes(kfile("STANDARD.NDX"), standard_ndx);
  write_bytes(kfile("STANDARD.DTA"), standard_dta);
  write_bytes(kfile("KUNDER.NDX"), index_bytes({{"Dora", 0}}));
  write_bytes(kfile("KUNDER.DTA"), data_record({"d"}));
  open_window();
  EXPECT_EQ(window_title(), " GEM Redozevu: KUNDER ");
  EXPECT_EQ(card_count(), 1);
  EXPECT_EQ(form_text(obj::kPulledTitle), "Dora");
  edit_line(2, "x");
  s.menu("Filer", "Afslut");
  EXPECT_EQ(bytes("KUNDER.NDX"), index_bytes({{"Dora", 0}}));
  EXPECT_EQ(bytes("KUNDER.DTA"), data_record({"d", "x"}));
  EXPECT_EQ(bytes("STANDARD.NDX"), standard_ndx);
  EXPECT_EQ(bytes("STANDARD.DTA"), standard_dta);
}

} // namespace
} // namespace cards_test
