// The alarm check of every pass of the event loop: the clock box, a new day, due slot
// alarms and reminders of all agendas, and the daily alarm.
#pragma once

#include <cstdint>

#include "calendar/calendar.h"
#include "layouts/agenda_files.h"

namespace calendar {

struct AlarmState {
  std::uint16_t last_shown_time = 0; // the value last written into the clock box
  // Today's slot alarms announced so far, by agenda and slot: the time announced (kNoTime
  // for none). A mark that could not be stored in a read-only agenda file is not read
  // back when today's page is loaded again; this keeps such an alarm from coming twice.
  std::uint16_t announced_on = 0; // date_stamp_today() of the times below
  std::uint16_t announced[calfile::kCatalogueEntries][calfile::kAlarmsPerDay] = {};
};
extern AlarmState g_alarms;

// Appends a user's text (an agenda name, a slot time, an appointment) to an alert being
// built. The alert's own brackets and line bar are turned into "(", ")" and "/", so that
// no typed or stored text can change the alert's lines or buttons.
void append_alert_text(char *buffer, const char *text);

// Shows the alarm alert for appointment line `object` (21..31), or 99 for the daily alarm.
WORD alarm_alert(WORD object, std::uint16_t now);

} // namespace calendar
