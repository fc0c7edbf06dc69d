// Scenario tests of the card index: a started program on a fresh drive C:, the card
// window open, and the files of ZODIREDE\KARTOTEK as bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "accessory/accessory.h"
#include "cards/cards.h"
#include "cards/catalogue.h"
#include "resource/resource.h"
#include "shell/shell.h"
#include "tests/cards/card_fixture.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace cards;

namespace cards_test {

inline constexpr std::uint16_t kReturn = 0x1C0D;

// Objects of the card window form, the card menu bar and the dialogs.
namespace obj {
inline constexpr int kWarningBox = 2, kPulledTitle = 27, kLine1 = 29;
inline constexpr int kRowMinus1 = 22, kRowPlus1 = 21, kBackBody = 1, kFrontRow = 26;
inline constexpr int kTitleOk = 2, kTitleCancel = 3, kTitleField = 1;
inline constexpr int kNameOk = 4, kNameCancel = 3;
inline constexpr int kMenuNewFile = 20, kMenuFirstSlot = 25;
inline constexpr int kMenuSearch = 35, kMenuDeleteCard = 33;
} // namespace obj

class CardWindow : public ::testing::Test {
protected:
  void SetUp() override {}
  // Starts the program and opens the card window; `before` may lay files down first.
  void open_window() {
    s.start();
    s.desk("  Redozevu");
  }
  std::filesystem::path kfile(const std::string &name) const {
    return s.file("ZODIREDE\\KARTOTEK\\" + name);
  }
  Bytes bytes(const std::string &name) const { return read_bytes(kfile(name)); }

  void add(const std::string &title_utf8) {
    s.menu("Kort", "Nyt");
    if (!title_utf8.empty()) s.type(title_utf8);
    s.key(kReturn);
  }
  void delete_current() {
    s.menu("Kort", "Slet");
    s.click_object("card-title-dialog", obj::kTitleOk);
  }
  void search(const std::string &text_utf8) {
    s.menu("Kort", "Søg");
    if (!text_utf8.empty()) s.type(text_utf8);
    s.key(kReturn);
  }
  void create_file(const std::string &name) {
    s.menu("Filer", "Nyt");
    if (!name.empty()) s.type(name);
    s.click_object("new-file-name-dialog", obj::kNameOk);
  }
  // Click a line of the pulled-out card and type into it.
  void edit_line(int line, const std::string &text_utf8) {
    s.click_object("card-window-form", obj::kLine1 + line - 1);
    s.type(text_utf8);
  }

  template <typename T> T in_program(const std::function<T()> &f) {
    T value{};
    s.run([&] { value = f(); });
    return value;
  }
  int current_card() {
    return in_program<int>([] { return g_browser.current_card; });
  }
  int card_count() {
    return in_program<int>([] { return g_card_store.card_count; });
  }
  std::string form_text(int object) {
    return in_program<std::string>(
        [=] { return std::string(ob_tedinfo(g_trees.card_window_form[object])->te_ptext); });
  }
  bool warning_visible() {
    return in_program<bool>(
        [] { return (g_trees.card_window_form[obj::kWarningBox].ob_flags & HIDETREE) == 0; });
  }
  std::string menu_item_text(int item) {
    return in_program<std::string>(
        [=] { return std::string(ob_string(g_trees.card_menu_bar[item])); });
  }
  int menu_item_state(int item) {
    return in_program<int>([=] { return int{g_trees.card_menu_bar[item].ob_state}; });
  }
  int window_value(int field) {
    return in_program<int>([=] {
      WORD v = 0, x = 0;
      wind_get(g_shell.card_window, static_cast<WORD>(field), &v, &x, &x, &x);
      return int{v};
    });
  }
  std::string window_title() {
    for (const auto &w : s.windows())
      if (w.title.find("Redozevu") != std::string::npos) return w.title;
    return "";
  }
  std::vector<std::string> alert_texts() const {
    std::vector<std::string> out;
    for (const auto &a : s.alerts())
      out.push_back(a.text_utf8);
    return out;
  }

  harness::Session s;
};

} // namespace cards_test
