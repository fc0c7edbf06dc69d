// The program stopped at every DOS call of a day page store and of a deletion of an agenda:
// started again on the same files, every day and the catalogue are as before or as after.
#include "calendar/catalogue.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "platform/dos/drives.h"
#include "tests/calendar/calendar_fixture.h"

using namespace shell;
using namespace calendar;

namespace {

using namespace caltest;

const mclock::DateTime kToday{1990, 5, 17, 10, 15, 0, 0};

class StopAtEveryCall : public CalendarSession {
protected:
  // Runs `operation` in the program with a stop at its nth DOS call; false when the
  // operation finished before reaching that call.
  bool stopped_at(int nth, const std::function<void()> &before,
                  const std::function<void()> &operation) {
    bool stopped = false;
    session->run(before);
    try {
      session->run([&] {
        dos::crash_at_call(nth);
        operation();
        dos::clear_faults();
      });
    } catch (const dos::Crash &) {
      stopped = true;
    }
    return stopped;
  }
  // A day as "appointment|third note line".
  static std::string day_of(int day) {
    access_day_page(1990, 4, static_cast<WORD>(day), 1, 1);
    return std::string(page_text(calobj::kFirstAppointment)) + "|" +
           page_text(calobj::kFirstNote + 2);
  }
};

DayRecord with_appointment(const char *text) {
  DayRecord r;
  r.appointments[0] = text;
  r.notes[2] = "note";
  return r;
}

TEST_F(StopAtEveryCall, StoringADayPage) {
  struct Case {
    const char *what;
    int day;
    const char *old_day, *new_text; // new_text "": the page is emptied
  } cases[] = {
      {"rewrite in place", 3, "old three|note", "new three"},
      {"a new day in a freed slot", 9, "|", "new nine"},
      {"an emptied day", 3, "old three|note", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int points = 0;
    for (int n = 1;; ++n) {
      prepare(kToday);
      // Slot 1 is free but still holds the record of a day removed earlier.
      write("01990590", agenda_file_of({{3, with_appointment("old three")},
                                        {0, with_appointment("stale")},
                                        {5, with_appointment("old five")}}));
      session->start();
      bool stopped = stopped_at(
          n, [&] { access_day_page(1990, 4, static_cast<WORD>(c.day), 1, 1); },
          [&] {
            clear_day_page();
            obj_text_set(g_trees.day_page_dialog, calobj::kFirstAppointment, c.new_text);
            access_day_page(1990, 4, static_cast<WORD>(c.day), 1, 0);
          });
      restart();
      session->run([&] {
        std::string new_day = std::string(c.new_text) + "|";
        std::string now = day_of(c.day);
        EXPECT_TRUE(now == c.old_day || now == new_day) << "stop at call " << n << ": " << now;
        EXPECT_EQ(day_of(5), "old five|note") << "stop at call " << n;
        if (!stopped) {
          EXPECT_EQ(now, new_day);
        }
      });
      if (!stopped) break;
      ++points;
    }
    EXPECT_GE(points, 5);
  }
}

TEST_F(StopAtEveryCall, DeletingAnAgendaLeavesItWholeOrGone) {
  for (int n = 1;; ++n) {
    prepare(kToday);
    SettingsBytes settings;
    settings.entries[1] = {"ARBEJDE", 1};
    write("00000100", settings.bytes());
    write("02990590", agenda_file_of({{17, with_appointment("work")}}));
    write("02990690", agenda_file_of({{1, with_appointment("june")}}));
    write("01990590", agenda_file_of({{17, with_appointment("mine")}}));
    session->start();
    session->auto_answer(1);
    bool stopped = stopped_at(
        n, [] { select_agenda(1); }, [] { delete_agenda(); });
    restart();
    bool in_use = read("00000100")[8 + 12 + 9] != 0;
    if (in_use) {
      EXPECT_TRUE(exists("02990590") && exists("02990690")) << "stop at call " << n;
    }
    EXPECT_TRUE(exists("01990590"));
    EXPECT_EQ(read("00000100").size(), 80u);
    if (!stopped) {
      EXPECT_FALSE(in_use);
      break;
    }
  }
}

} // namespace
