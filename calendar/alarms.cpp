// Alarms and reminders.
#include "calendar/alarms.h"

#include "calendar/dates.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "calendar/window.h"
#include "layouts/alarm_rules.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace calendar {

using namespace shell;

// Compares the DOS clock with today's slot alarms, the reminders and the daily alarm, and shows an
// alert for what has come due. A pass of alarm_check refreshes the clock box, handles a change of
// day, walks the agendas in use and ends with the daily alarm. A due agenda is selected first,
// because the alerts read the loaded day page, and the former one is selected again afterwards.
AlarmState g_alarms;
static_assert(std::is_trivially_copyable_v<AlarmState>);

namespace {

void redraw_calendar(WORD object) {
  const GRECT &r = g_shell.calendar_work_rect;
  redraw_calendar_area(object, r.g_x, r.g_y, r.g_w, r.g_h);
}

// The reminder alert; answering "OK" shows today's page of the current agenda.
void remind(WORD agenda) {
  char *buffer = g_alert_buffer;
  alarm_rules::reminder_alert(buffer, g_storage.settings.entries[agenda].name);
  if (form_alert(1, buffer) != 2) return;

  WORD shown_month = g_dates.shown_month, shown_year = g_dates.shown_year;
  g_dates.shown_month = g_dates.current_month;
  g_dates.shown_year = g_dates.current_year;
  // Lay today's month out first, so that its first weekday and February are today's.
  layout_month_grid(g_dates.shown_year);
  // The 5th of a month that starts on a Wednesday (weekday 2) gives 10 + 2 + 5 = 17.
  run_day_page_dialog(
      static_cast<WORD>(10 + g_dates.first_weekday[g_dates.current_month] + g_dates.current_day));
  g_dates.shown_month = shown_month;
  g_dates.shown_year = shown_year;
  // The grid shows the month the shown month and year name again.
  layout_month_grid(g_dates.shown_year);
}

} // namespace

void append_alert_text(char *buffer, const char *text) {
  alarm_rules::append_alert_text(buffer, text);
}

// The name and page texts are those of the selected agenda, so a slot's agenda must be selected
// before the call.
WORD alarm_alert(WORD object, std::uint16_t now) {
  char *buffer = g_alert_buffer;
  const char *name = g_storage.settings.entries[g_calendar.current_agenda].name;
  if (object == calobj::kDailyAlarmObject)
    alarm_rules::daily_alarm_alert(buffer, name, now);
  else
    alarm_rules::slot_alarm_alert(buffer, name, now, page_text(static_cast<WORD>(object - 14)),
                                  page_text(object));
  return form_alert(1, buffer);
}

void alarm_check() {
  OBJECT *form = g_trees.calendar_window_form;
  SettingsRecord &settings = g_storage.settings;

  // Both sources pack hour * 256 + minute: 14:30 is 3614, split below into 3614 >> 8 = 14 and 3614
  // & 0xFF = 30.
  std::uint16_t shown = g_window.display_mode == 1 ? settings.alarm_time : time_of_day();
  obj_string_set_number(form, calobj::kHour, static_cast<WORD>(shown >> 8), 2, 1);
  obj_string_set_number(form, calobj::kMinute, static_cast<WORD>(shown & 0xFF), 2, 0);
  if (g_shell.calendar_window != 0 && shown != g_alarms.last_shown_time)
    redraw_calendar(calobj::kClockBox);
  g_alarms.last_shown_time = shown;

  if (read_date().day != g_dates.current_day) {
    calendar_setup();
    if (g_shell.calendar_window != 0) redraw_calendar(0);
  }

  std::uint16_t now = time_of_day();
  // The start value 0 matches no date, so the first pass fills the table too; entries left at 0
  // would pass for alarms announced at 00:00.
  if (g_alarms.announced_on != date_stamp_today()) {
    g_alarms.announced_on = date_stamp_today();
    for (auto &agenda : g_alarms.announced)
      for (auto &time : agenda)
        time = kNoTime;
  }
  for (WORD i = 0; i < calfile::kCatalogueEntries; ++i) {
    if (settings.entries[i].in_use == 0) continue;
    for (int j = 0; j < calfile::kAlarmsPerDay; ++j) {
      AlarmRow &row = g_window.today[i];
      // A missed time still counts as due: 9:00 (2304) is announced by a pass at 9:20 (2324).
      if (row.given[j] != 0 || row.time[j] > now) continue;
      if (g_alarms.announced[i][j] == row.time[j]) {
        row.given[j] = kGivenMark; // announced, its mark not stored
        continue;
      }
      g_alarms.announced[i][j] = row.time[j];
      play_tune(alarm_rules::kAppointmentTune);
      WORD remembered = g_calendar.current_agenda;
      select_agenda(i);
      if (j < calfile::kSlotsPerDay)
        alarm_alert(static_cast<WORD>(calobj::kFirstAppointment + j), now);
      else
        remind(i);
      row.given[j] = kGivenMark;
      // day_page_record takes the flags from given_flags, so the mark must be there before the
      // page is stored.
      for (int k = 0; k < calfile::kAlarmsPerDay; ++k)
        g_storage.given_flags[k] = row.given[k];
      access_day_page(g_dates.current_year, g_dates.current_month, g_dates.current_day,
                      static_cast<WORD>(i + 1), 0);
      // Selecting the agenda again reloads its row from the file; when the mark could not
      // be stored there (a read-only file), the row keeps it, so the alarm is not repeated.
      AlarmRow announced = row;
      select_agenda(remembered);
      row = announced;
      // given_flags now belongs to the agenda selected again; if that is agenda i, a later store
      // of its page would otherwise write the flags without the mark.
      if (remembered == i)
        for (int k = 0; k < calfile::kAlarmsPerDay; ++k)
          g_storage.given_flags[k] = row.given[k];
    }
  }

  if (settings.alarm_time <= now && settings.given == 0 && g_window.alarm_enabled != 0) {
    play_tune(alarm_rules::kAlarmTune);
    alarm_alert(calobj::kDailyAlarmObject, now);
    // Stays set in memory even when write_settings fails, so the next pass does not repeat the
    // alarm.
    settings.given = 1;
    settings.date_stamp = date_stamp_today();
    write_settings();
  }
}

} // namespace calendar
