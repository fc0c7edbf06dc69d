// Object numbers of the calendar's trees: calendar window form, day page dialog,
// calendar menu bar, new file name dialog.
#pragma once

#include "platform/gem/aes.h"

namespace calobj {

// [SECTION] Calendar window form
inline constexpr WORD kMonthName = 1;
inline constexpr WORD kFirstWeekNumber = 3; // 3..8
inline constexpr WORD kDayBox = 10;
inline constexpr WORD kFirstCell = 11; // 11..52; cell k: column k / 7, row k % 7
inline constexpr WORD kCellCount = 42;
inline constexpr WORD kUpArrow = 53;
inline constexpr WORD kDownArrow = 58;
inline constexpr WORD kDisplayToggle = 61;
inline constexpr WORD kClockBox = 62;
inline constexpr WORD kHour = 63;
inline constexpr WORD kMinute = 65;
inline constexpr WORD kAlarmToggle = 66;
inline constexpr WORD kDateBox = 67;
inline constexpr WORD kDay = 68;
inline constexpr WORD kMonth = 70;
inline constexpr WORD kYear2 = 72;
inline constexpr WORD kYear = 73;

// [SECTION] Day page dialog
inline constexpr WORD kFirstNote = 1;     // 1..6
inline constexpr WORD kFirstSlotTime = 7; // 7..17
inline constexpr WORD kDateLine = 20;
inline constexpr WORD kFirstAppointment = 21; // 21..31
inline constexpr WORD kFirstReminder = 32;    // 32..34
inline constexpr WORD kFirstAlarm = 35;       // 35..45
inline constexpr WORD kDayPageExit = 47;      // "Afslut"
inline constexpr WORD kPreviousDay = 48;
inline constexpr WORD kNextDay = 49;
inline constexpr WORD kAgendaName = 52;
inline constexpr WORD kDailyAlarmObject = 99; // alarm_alert's "object" of the daily alarm

// [SECTION] Calendar menu bar
inline constexpr WORD kMenuClose = 16;
inline constexpr WORD kMenuNew = 17;
inline constexpr WORD kMenuDelete = 18;
inline constexpr WORD kFirstAgendaEntry = 21; // 21..26

// [SECTION] New file name dialog
inline constexpr WORD kNameField = 1;
inline constexpr WORD kHeadline = 2;
inline constexpr WORD kNameOk = 4;

} // namespace calobj
