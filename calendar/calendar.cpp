// The calendar's shared state and its reset.
#include "calendar/calendar.h"

#include <type_traits>

#include "calendar/alarms.h"
#include "calendar/catalogue.h"
#include "calendar/storage.h"
#include "calendar/window.h"

namespace calendar {

CalendarState g_calendar;
static_assert(std::is_trivially_copyable_v<CalendarState>);

// The scramble key is the launcher's setting, not state: it survives the reset.
void calendar_reset() {
  g_calendar = CalendarState{};
  g_dates = DateState{};
  g_storage = StorageState{};
  g_window = CalendarWindowState{};
  g_alarms = AlarmState{};
  g_catalogue = AgendaCatalogueState{};
}

} // namespace calendar
