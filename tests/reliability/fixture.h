// A drive with something of everything, written by the program itself: two card files
// (STANDARD with a freed record to reuse, ADRESSER), two agendas with pages in several
// months, today's alarms in both, a daily alarm, and the files of the month that the next
// start-up purges.
#pragma once

#include <memory>

#include "calendar/window.h"
#include "cards/editing.h"
#include "tests/reliability/user_data.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {

inline const mclock::DateTime kToday{1990, 5, 17, 10, 15, 0, 0};

// A clock whose purge month (four months back) holds no files.
inline harness::Options early_clock() {
  harness::Options o;
  o.clock = {1990, 3, 17, 10, 15, 0, 0};
  return o;
}

// In the program: a card with its lines in the current card file.
inline void add_card_with_lines(const char *title, std::vector<std::string> lines) {
  ASSERT_EQ(insert_card(title), 1);
  lines.resize(7);
  for (WORD k = 0; k < 7; ++k)
    obj_text_set(g_trees.card_window_form, static_cast<WORD>(29 + k), lines[k].c_str());
  ASSERT_EQ(open_card_files(), 1);
  ASSERT_EQ(read_index_entry(g_browser.current_card), 1);
  ASSERT_EQ(write_card_record(entry_record()), 1);
  close_card_files();
}

// In the program: a day page with an appointment in slot 2, a note and an alarm time.
inline void store_page(WORD year, WORD month, WORD day, WORD agenda, const char *appointment,
                       const char *alarm = "", const char *note = "") {
  clear_day_page();
  obj_text_set(g_trees.day_page_dialog, calobj::kFirstAppointment + 2, appointment);
  obj_text_set(g_trees.day_page_dialog, calobj::kFirstAlarm + 2, alarm);
  obj_text_set(g_trees.day_page_dialog, calobj::kFirstNote + 1, note);
  access_day_page(year, month, day, agenda, 0);
}

inline void write_rich_drive(harness::Session &s) {
  s.run([] {
    catalogue_load();
    add_card_with_lines("Dorte", {"Dalgade 4", "", "", "", "", "", "d7"});
    add_card_with_lines("Zorro", {"z"});
    add_card_with_lines("Bo", {"Bøgevej 2", "2100 Kbh"});
    add_card_with_lines("anna", {"", "", "a3"});
    add_card_with_lines("Ærø", {"færge"});
    ASSERT_EQ(remove_card(4), 1); // Zorro: its record is free
    close_card_files();
    g_card_store.slots[1] = {"ADRESSER", 1};
    ASSERT_EQ(catalogue_save(), 1);
    g_card_catalogue.current_slot = 1;
    add_card_with_lines("Kai", {"Kirkevej 9"});
    add_card_with_lines("Lis", {"", "tlf 12 34"});
    close_card_files();
    g_card_catalogue.current_slot = 0;

    auto &settings = g_storage.settings;
    settings.entries[1] = {"ARBEJDE", 1, 0};
    settings.alarm_time = 10 * 256 + 17;
    g_window.alarm_enabled = 1;
    ASSERT_EQ(write_settings(), 1);
    store_page(1990, 4, 3, 1, "Tandlaege", "", "husk kort");
    store_page(1990, 4, 17, 1, "Moede", "1016");
    store_page(1990, 5, 2, 1, "", "", "juni");
    store_page(1990, 4, 17, 2, "Frokost", "1016", "kantine");
    store_page(1990, 4, 20, 2, "Budget");
    store_page(1990, 0, 5, 1, "januar");   // purged at the next start
    store_page(1990, 0, 9, 2, "januar");   // purged at the next start
    store_page(1989, 11, 30, 1, "nytaar"); // older: never purged
  });
}

class RichDrive : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    saved_ = std::make_unique<SavedDrive>();
    harness::Session s;
    s.start();
    write_rich_drive(s);
    saved_->save_from(s);
  }
  static void TearDownTestSuite() { saved_.reset(); }
  static const SavedDrive &drive() { return *saved_; }

  static inline std::unique_ptr<SavedDrive> saved_;
};

} // namespace reliability
