// The calendar's object numbers under one name: those of its four trees (resource/objects.h
// holds and checks them), and the daily alarm's place among the alarm alerts.
#pragma once

#include "resource/objects.h"

namespace calendar {

namespace calobj {

using namespace calendar_form;
using namespace day_page;
using namespace calendar_menu;
using namespace name_dialog;

inline constexpr WORD kDailyAlarmObject = 99; // alarm_alert's "object" of the daily alarm

} // namespace calobj

} // namespace calendar
