// The calendar window: the month grid, the clock and date fields with their digit entry,
// the two toggles, the modal day page dialog and today's alarm table.
#pragma once

#include <cstdint>

#include "calendar/calendar.h"
#include "layouts/agenda_files.h"

namespace calendar {

inline constexpr std::uint16_t kNoTime = 0xFFFF; // an empty alarm field: never due

// Today's alarms of one agenda: 11 slot alarms, then the 3 reminders.
struct AlarmRow {
  std::uint16_t time[calfile::kAlarmsPerDay] = {kNoTime, kNoTime, kNoTime, kNoTime, kNoTime,
                                                kNoTime, kNoTime, kNoTime, kNoTime, kNoTime,
                                                kNoTime, kNoTime, kNoTime, kNoTime};
  std::uint8_t given[calfile::kAlarmsPerDay] = {};
};

struct CalendarWindowState {
  WORD cell_low = 0; // the shown month's days lie strictly between these cell objects
  WORD cell_high = 0;
  WORD selected_field = 0; // 0, or the hour, minute, day, month or year object
  WORD digit_count = 2;    // 2: no entry open
  WORD typed_value = 0;
  WORD alarm_enabled = 0;
  WORD display_mode = 0; // 0 time of day, 1 daily alarm time
  AlarmRow today[calfile::kCatalogueEntries];
  std::uint16_t before[calfile::kAlarmsPerDay] = {};
  std::uint16_t after[calfile::kAlarmsPerDay] = {};
  WORD open_day = 0; // the day whose page the dialog shows, 0 while it is closed
  WORD open_agenda = 0;
};
extern CalendarWindowState g_window;

// Sets a G_BOXCHAR's character and text colour (its border and box colours stay) and its
// state, and draws it in the calendar window when that is open.
void obj_boxchar_set(OBJECT *tree, WORD object, WORD character, WORD colour, WORD state);

// Draws from `start` within the rectangle in the calendar window, when it is open, with
// today's cell marked first: every drawing of the calendar window goes through here.
void redraw_calendar_area(WORD start, WORD x, WORD y, WORD w, WORD h);

void show_date_fields(WORD day, WORD month, WORD year);
void calendar_refresh(WORD object);
void run_day_page_dialog(WORD cell);
// The open day page stored as its exit stores it, the dialog staying up.
void keep_day_page();
void read_alarm_times(std::uint16_t (&times)[calfile::kAlarmsPerDay]);
void rearm_changed_alarms();
// Row `agenda` of today's alarm table from the page in the day page dialog.
void fill_alarm_row(WORD agenda);

} // namespace calendar
