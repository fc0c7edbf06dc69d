// The agenda catalogue: the agenda menu of the calendar menu bar, and the purge of old
// agenda files.
#pragma once

#include "calendar/calendar.h"

namespace calendar {

// The folder beside AGENDAS that keeps the month files of the start-up purge. The calendar
// never looks into it; mirvo-data reads it.
inline constexpr char kArchiveFolder[] = "ZODIREDE\\ARKIV";
// A month archived again under a name the archive already holds gets ".001" to ".099".
inline constexpr int kArchiveCopies = 99;

struct AgendaCatalogueState {
  char work[40] = {};         // the typed name, then a menu text
  char archive_path[40] = {}; // "C:\ZODIREDE\ARKIV\" and a name
  char report[160] = {};      // the start-up purge's line for stderr
};
extern AgendaCatalogueState g_catalogue;

void new_agenda();
void delete_agenda();
void close_calendar();

} // namespace calendar
