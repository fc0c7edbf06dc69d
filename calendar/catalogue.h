// The agenda catalogue: the agenda menu of the calendar menu bar, and the purge of old
// agenda files.
#pragma once

#include "calendar/calendar.h"

namespace calendar {

struct AgendaCatalogueState {
  char work[40] = {}; // the typed name, then a menu text
};
extern AgendaCatalogueState g_catalogue;

void new_agenda();
void delete_agenda();
void close_calendar();

} // namespace calendar
