// The object numbers that the program names, tree by tree. resource/tables.cpp checks every
// one against the stored tables while compiling (its type, and the text where the number
// stands for a menu entry or a button), so a number here cannot drift from its tree.
#pragma once

#include "platform/gem/aes.h"

// Tree 0, the card menu bar.
namespace card_menu {
inline constexpr WORD kFileTitle = 4;  // "  Filer  "
inline constexpr WORD kCardTitle = 5;  // "  Kort  "
inline constexpr WORD kAToNTitle = 6;  // "  A - N  "
inline constexpr WORD kOToAaTitle = 7; // "  O - Å  "
inline constexpr WORD kInfoItem = 10;  // "  Redozevu Info     "
inline constexpr WORD kFileMenuQuit = 19;
inline constexpr WORD kFileMenuNew = 20;
inline constexpr WORD kFileMenuDelete = 23;
inline constexpr WORD kFileMenuFirstSlot = 25; // slot i is item 25 + i
inline constexpr WORD kCardMenuNew = 32;
inline constexpr WORD kCardMenuDelete = 33;
inline constexpr WORD kCardMenuSearch = 35;
// The letter items; within each menu the objects do not follow the alphabet.
inline constexpr WORD kFirstAToNLetter = 38; // 38..51
inline constexpr WORD kLastAToNLetter = 51;
inline constexpr WORD kFirstOToAaLetter = 53; // 53..67
inline constexpr WORD kLastOToAaLetter = 67;
} // namespace card_menu

// Tree 1, the card window form.
namespace card_form {
inline constexpr WORD kWarningBox = 2;
inline constexpr WORD kCurrentSlot = 10;
inline constexpr WORD kCurrentSlotEdge = 12;
inline constexpr WORD kPulledTitle = 27;
inline constexpr WORD kPulledBody = 28;
inline constexpr WORD kFirstLine = 29; // lines 1 to 7 are objects 29 to 35
inline constexpr WORD kLastLine = 35;
// The stack of titles: places -5 to +5 around the current card (place 0).
inline constexpr int kPlaces = 11;
inline constexpr WORD kPlaceRows[kPlaces] = {26, 25, 24, 23, 22, 11, 21, 20, 19, 18, 17};
// The card outline below each title row that a click also takes for its place; NIL where
// the place has none.
inline constexpr WORD kPlaceOutlines[kPlaces] = {NIL, 16, 15, 14, 13, NIL, 9, 8, 7, 6, 1};
} // namespace card_form

// Tree 3, the card title dialog.
namespace title_dialog {
inline constexpr WORD kTitleField = 1;
inline constexpr WORD kOkButton = 2;
inline constexpr WORD kCancelButton = 3;
inline constexpr WORD kHeadline = 4;
} // namespace title_dialog

// Tree 4, the calendar menu bar.
namespace calendar_menu {
inline constexpr WORD kFileTitle = 4; // " Filer  "
inline constexpr WORD kInfoItem = 7;  // "  Duzaveze Info     "
inline constexpr WORD kMenuClose = 16;
inline constexpr WORD kMenuNew = 17;
inline constexpr WORD kMenuDelete = 18;
inline constexpr WORD kFirstAgendaEntry = 21; // 21..26
} // namespace calendar_menu

// Tree 5, the day page dialog.
namespace day_page {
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
} // namespace day_page

// Tree 6, the calendar window form.
namespace calendar_form {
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
} // namespace calendar_form

// Tree 7, the new file name dialog, which the card index and the agenda catalogue share.
namespace name_dialog {
inline constexpr WORD kNameField = 1;
inline constexpr WORD kHeadline = 2;
inline constexpr WORD kNameOk = 4;
} // namespace name_dialog
