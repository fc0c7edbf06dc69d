// The calendar's shared state and its reset.
#include "calendar/calendar.h"

#include <cstring>

#include "calendar/alarms.h"
#include "calendar/catalogue.h"
#include "calendar/storage.h"
#include "calendar/window.h"

char g_agenda_path[kAgendaPathBytes] = "A:\\ZODIREDE\\AGENDAS\\";
char g_calendar_title[16] = " GEM Duzaveze ";
WORD g_arrow_target = ARROW_TARGET_MONTH;
WORD g_current_agenda = 0;

// The scramble key is the launcher's setting, not state: it survives the reset.
void calendar_reset() {
  g_dates = DateState{};
  std::memset(g_agenda_path, 0, sizeof g_agenda_path);
  std::strcpy(g_agenda_path, "A:\\ZODIREDE\\AGENDAS\\");
  std::memset(g_calendar_title, 0, sizeof g_calendar_title);
  std::strcpy(g_calendar_title, " GEM Duzaveze ");
  g_arrow_target = ARROW_TARGET_MONTH;
  g_current_agenda = 0;
  g_storage = StorageState{};
  g_window = CalendarWindowState{};
  g_alarms = AlarmState{};
  g_catalogue = AgendaCatalogueState{};
}
