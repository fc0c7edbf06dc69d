// Alarms and reminders: each announced once with its alert and tune, in agenda order, and
// not again after a restart the same day; the daily alarm; a reminder's way to today's page.
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "calendar/window.h"
#include "tests/calendar/calendar_fixture.h"

using namespace shell;
using namespace calendar;

namespace {

using namespace caltest;

constexpr int kAppointmentTuneNotes = 44;
constexpr int kAlarmTuneNotes = 14;

class Alarms : public CalendarSession {
protected:
  // Today is 17 May 1990; the program starts at 10:15:00.
  void SetUp() override { prepare({1990, 5, 17, 10, 15, 0, 0}); }

  static DayRecord appointment_at_14(const char *text, const char *alarm) {
    DayRecord r;
    r.appointments[6] = text; // the 14:00 slot
    r.alarms[6] = alarm;
    return r;
  }
  std::vector<std::string> alert_texts() const {
    std::vector<std::string> texts;
    for (const auto &a : session->alerts())
      texts.push_back(a.text_utf8);
    return texts;
  }
};

TEST_F(Alarms, TwoAgendasInOneMinuteAreAnnouncedOnceInOrder) {
  SettingsBytes settings;
  settings.entries[1] = {"ARBEJDE", 1};
  write("00000100", settings.bytes());
  write("01990590", agenda_file_of({{17, appointment_at_14("Tand\xB4ge", "1016")}}));
  write("02990590", agenda_file_of({{17, appointment_at_14("Kunde", "1016")}}));
  session->start();
  open_calendar();
  session->menu("Filer", "  ARBEJDE");
  session->auto_answer(1);
  int notes_before = notes();

  session->wait_ms(30'000); // 10:15:30: nothing due yet
  EXPECT_TRUE(session->alerts().empty());
  session->wait_ms(32'000);
  EXPECT_EQ(alert_texts(),
            (std::vector<std::string>{
                "[1][ GEM Mirvo:  STANDARD | Klokken er nu 10:16 | Du har en aftale kl. "
                "14:00| | Tand\u00e6ge ][ OK ]",
                "[1][ GEM Mirvo:  ARBEJDE | Klokken er nu 10:16 | Du har en aftale kl. "
                "14:00| | Kunde ][ OK ]"}));
  EXPECT_EQ(notes() - notes_before, 2 * kAppointmentTuneNotes);
  // The agenda chosen before is current again, with its title and today's page.
  EXPECT_EQ(g_calendar.current_agenda, 1);
  EXPECT_EQ(session->windows().back().title, " ARBEJDE ");
  EXPECT_EQ(dialog_text(calobj::kFirstAppointment + 6), "Kunde");

  // The given marks are in the files: not again now, nor after a restart the same day.
  session->wait_ms(120'000);
  EXPECT_EQ(session->alerts().size(), 2u);
  EXPECT_EQ(read("01990590")[64 + 6], 'A' ^ kKey[6] ^ (14 + 6));
  restart();
  session->auto_answer(1);
  session->wait_ms(120'000);
  EXPECT_TRUE(session->alerts().empty());
}

TEST_F(Alarms, EmptyAndThreeDigitTimesNeverFallDue) {
  write("01990590", agenda_file_of({{17, appointment_at_14("Aldrig", "730")}}));
  session->start();
  session->auto_answer(1);
  session->wait_ms(24 * 3600 * 1000 - 11 * 3600 * 1000); // to the end of the day
  EXPECT_TRUE(session->alerts().empty());
}

TEST_F(Alarms, TheDailyAlarmSwitchedOnAfterItsTimeSoundsOnceThatDay) {
  SettingsBytes settings;
  settings.alarm_time = 7 * 256 + 30;
  settings.date_stamp = 5 * 256 + 17;
  write("00000100", settings.bytes());
  session->start();
  open_calendar();
  session->auto_answer(1);
  session->wait_ms(61'000);
  EXPECT_TRUE(session->alerts().empty()); // switched off
  int notes_before = notes();
  session->click_object("calendar-window-form", calobj::kAlarmToggle);
  ASSERT_EQ(alert_texts(),
            (std::vector<std::string>{"[1][ GEM Mirvo:  STANDARD | Klokken er nu 10:16 | Du bad "
                                      "om en alarm! ][ OK ]"}));
  EXPECT_EQ(notes() - notes_before, kAlarmTuneNotes);
  Bytes file = read("00000100");
  EXPECT_EQ(file[4], 1); // given
  EXPECT_EQ(file[6], 1); // enabled

  restart();
  session->auto_answer(1);
  session->wait_ms(120'000);
  EXPECT_TRUE(session->alerts().empty());
}

TEST_F(Alarms, TheDailyAlarmAtItsMinuteShowsTheHourWithABlank) {
  SettingsBytes settings;
  settings.alarm_time = 10 * 256 + 16;
  settings.enabled = 1;
  settings.given = 1; // given yesterday
  settings.date_stamp = 5 * 256 + 16;
  write("00000100", settings.bytes());
  session->start();
  session->auto_answer(1);
  session->wait_ms(61'000);
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_EQ(session->alerts()[0].text_utf8,
            "[1][ GEM Mirvo:  STANDARD | Klokken er nu 10:16 | Du bad om en alarm! ][ OK ]");
}

TEST_F(Alarms, AReminderOpensTodaysPageOnOkAndIsMarkedEitherWay) {
  DayRecord r;
  r.reminders[0] = "1016";
  r.reminders[1] = "1018";
  r.notes[0] = "Ring til banken";
  write("01990590", agenda_file_of({{17, r}}));
  session->start();
  open_calendar();
  session->wait_ms(62'000);
  ASSERT_TRUE(session->alert_up());
  EXPECT_EQ(session->alert_text_utf8(),
            "[1][ GEM Mirvo:  STANDARD | Du bad om at se kalenderen. ][ Fortryd | OK ]");
  session->answer_alert(2);
  ASSERT_TRUE(session->dialog_up());
  EXPECT_EQ(harness::utf8(dialog_text(calobj::kDateLine).c_str()), "Torsdag, 17.Maj 1990");
  EXPECT_EQ(dialog_text(calobj::kFirstNote), "Ring til banken");
  session->click_object("day-page-dialog", calobj::kDayPageExit);
  ASSERT_FALSE(session->dialog_up());

  session->wait_ms(120'000);
  ASSERT_TRUE(session->alert_up()); // the second reminder
  session->answer_alert(1);         // "Fortryd"
  EXPECT_FALSE(session->dialog_up());
  Bytes file = read("01990590");
  EXPECT_EQ(file[64 + 11], 'A' ^ kKey[11] ^ (14 + 11));
  EXPECT_EQ(file[64 + 12], 'A' ^ kKey[12] ^ (14 + 12));
  session->wait_ms(120'000);
  EXPECT_FALSE(session->alert_up());
}

TEST_F(Alarms, TypedBracketsAndBarsCannotChangeTheAlertsLines) {
  write("01990590", agenda_file_of({{17, appointment_at_14("Kaffe [x|y] ][ OK", "1016")}}));
  session->start();
  session->auto_answer(1);
  session->wait_ms(62'000);
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_EQ(session->alerts()[0].text_utf8,
            "[1][ GEM Mirvo:  STANDARD | Klokken er nu 10:16 | Du har en aftale kl. 14:00| | "
            "Kaffe (x/y) )( OK ][ OK ]");
}

TEST_F(Alarms, AShortSlotTimeStillGetsItsColonTwoPlacesFromTheEnd) {
  DayRecord r = appointment_at_14("Kort", "1016");
  r.slots[6] = "8";
  write("01990590", agenda_file_of({{17, r}}));
  session->start();
  session->auto_answer(1);
  session->wait_ms(62'000);
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_NE(session->alerts()[0].text_utf8.find("| Du har en aftale kl.: 8| | Kort ][ OK ]"),
            std::string::npos)
      << session->alerts()[0].text_utf8;
}

TEST_F(Alarms, ChangingAnAlarmInTheDayPageRearmsItAndAnUnchangedOneStaysGiven) {
  DayRecord r;
  r.appointments[0] = "Flyttet";
  r.alarms[0] = "1000";
  r.appointments[1] = "Uroert";
  r.alarms[1] = "1001";
  r.given[0] = 'A';
  r.given[1] = 'A';
  write("01990590", agenda_file_of({{17, r}}));
  session->start();
  open_calendar();
  session->click_object("calendar-window-form", 10 + 1 + 17); // 1 May 1990 is a Tuesday
  ASSERT_TRUE(session->dialog_up());
  EXPECT_EQ(dialog_text(calobj::kFirstAppointment), "Flyttet");
  session->click_object("day-page-dialog", calobj::kFirstAlarm);
  session->key(0x011B); // Escape empties the field
  session->type("1005");
  EXPECT_EQ(dialog_text(calobj::kFirstAlarm), "1005");
  session->click_object("day-page-dialog", calobj::kDayPageExit);
  EXPECT_EQ(read("01990590")[64 + 0], 0 ^ kKey[0] ^ 14);   // re-armed
  EXPECT_EQ(read("01990590")[64 + 1], 'A' ^ kKey[1] ^ 15); // still given
  session->auto_answer(1);
  session->wait_ms(61'000); // 10:05 has passed: due again at once; 10:01 stays given
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_NE(session->alerts()[0].text_utf8.find("Flyttet"), std::string::npos);
}

// A mark that cannot be stored (a read-only agenda file) is reported once, and the alarm
// is still not announced again that day.
TEST_F(Alarms, AnAlarmWhoseMarkCannotBeStoredIsAnnouncedOnce) {
  write("01990590", agenda_file_of({{17, appointment_at_14("Tand\xB4ge", "1016")}}));
  std::filesystem::permissions(session->file(agenda_path("01990590")),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  session->start();
  open_calendar();
  session->auto_answer(1);
  session->wait_ms(62'000);
  session->wait_ms(120'000);
  std::vector<std::string> texts = alert_texts();
  ASSERT_EQ(texts.size(), 2u); // the alarm, then the report that it could not be marked
  EXPECT_NE(texts[0].find("Tand\u00e6ge"), std::string::npos);
  EXPECT_EQ(texts[1].rfind("[3]", 0), 0u) << texts[1];
  EXPECT_EQ(g_window.today[0].given[6], kGivenMark);

  // Whatever reads today's page from the file again, which lacks the mark (choosing the
  // agenda, today's day page opened and closed), the alarm does not come again.
  session->menu("Filer", "  STANDARD");
  session->click_object("calendar-window-form", 10 + 1 + 17);
  ASSERT_TRUE(session->dialog_up());
  session->click_object("day-page-dialog", calobj::kDayPageExit);
  session->wait_ms(120'000);
  int announced = 0;
  for (const std::string &text : alert_texts())
    if (text.find("Klokken er nu") != std::string::npos) ++announced;
  EXPECT_EQ(announced, 1);
}

// A settings file that cannot be written keeps the daily alarm as the file has it: the
// switch and the alarm time do not change behind the alert that says so.
TEST_F(Alarms, TheDailyAlarmChangesOnlyWhenTheSettingsFileTakesIt) {
  SettingsBytes settings;
  settings.alarm_time = 7 * 256 + 30;
  settings.date_stamp = 5 * 256 + 17;
  write("00000100", settings.bytes());
  std::filesystem::permissions(session->file(agenda_path("00000100")),
                               std::filesystem::perms::owner_read);
  session->start();
  open_calendar();
  session->auto_answer(1);
  session->click_object("calendar-window-form", calobj::kAlarmToggle);
  ASSERT_EQ(session->alerts().size(), 1u); // not saved
  EXPECT_EQ(g_window.alarm_enabled, 0);
  OBJECT *form = g_trees.calendar_window_form;
  EXPECT_TRUE(form[calobj::kAlarmToggle].ob_state & DISABLED);
  session->run([] { set_alarm_hour(9); });
  EXPECT_EQ(session->alerts().size(), 2u);
  EXPECT_EQ(g_storage.settings.alarm_time, 7 * 256 + 30);
  session->wait_ms(120'000);
  EXPECT_EQ(session->alerts().size(), 2u); // switched off, as the file says
  EXPECT_EQ(read("00000100"), settings.bytes());
}

TEST_F(Alarms, ANewDayRefillsTodaysAlarms) {
  write("01990590", agenda_file_of({{18, appointment_at_14("I morgen", "0005")}}));
  session->start();
  session->auto_answer(1);
  session->wait_ms(14 * 3600 * 1000); // past midnight into 18 May
  ASSERT_EQ(session->alerts().size(), 1u);
  EXPECT_NE(session->alerts()[0].text_utf8.find("I morgen"), std::string::npos);
  EXPECT_EQ(g_dates.current_day, 18);
}

} // namespace

namespace {

// Without its agenda folder no day page can be read: the start shows the DOS error, and the
// dialog's placeholder texts never become alarms.
TEST(AlarmsWithoutAgendaFolder, NothingFallsDue) {
  harness::Options options;
  options.create_dirs = false;
  options.clock = {1990, 5, 17, 10, 15, 0, 0};
  harness::Session s(options);
  std::filesystem::create_directories(s.drive() / "ZODIREDE" / "KARTOTEK");
  s.auto_answer(1);
  s.start();
  s.wait_ms(61000);
  for (const auto &alert : s.alerts()) {
    EXPECT_EQ(alert.text_utf8.find("Du har en aftale"), std::string::npos) << alert.text_utf8;
    EXPECT_EQ(alert.text_utf8.find("Du bad om at se"), std::string::npos) << alert.text_utf8;
  }
  for (const auto &sound : s.sounds())
    EXPECT_NE(sound.freq_hz, 586) << "the appointment tune";
}

} // namespace
