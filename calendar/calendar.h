// The calendar as the accessory sees it: the hooks and the state they read.
// The calendar's own headers (dates, storage, window, alarms, catalogue) add the rest.
#pragma once

#include <cstdint>

#include "platform/gem/aes.h"
#include "resource/objects.h"

namespace calendar {

// Calendar date state.
struct DateState {
  WORD shown_month = 0; // 0..11
  WORD shown_year = 1986;
  WORD current_day = 1;
  WORD current_month = 0; // 0..11
  WORD current_year = 1986;
  WORD month_length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  WORD first_weekday[12] = {};
  std::uint32_t day_count = 0;
};
extern DateState g_dates;

inline constexpr int kAgendaPathBytes = 40;
enum ArrowTarget : WORD {
  ARROW_TARGET_MONTH = calendar_form::kMonthName,
  ARROW_TARGET_YEAR = calendar_form::kYear
};

// The state the calendar's parts share.
struct CalendarState {
  // The agenda path buffer, whose first 20 characters are the agenda directory; set_drive
  // puts the drive in, and the purge builds its pattern in it.
  char agenda_path[kAgendaPathBytes] = "A:\\ZODIREDE\\AGENDAS\\";
  char title[16] = " GEM Duzaveze "; // the calendar window's title, given to WF_NAME
  // Set when the window opens.
  WORD arrow_target = ARROW_TARGET_MONTH;
  WORD current_agenda = 0; // 0..5
};
extern CalendarState g_calendar;

// [SECTION] What the accessory calls: start-up, the event loop, GEM's messages.

// The agenda files live on drive A: plus `drive` (DOS's current drive, 0 = A:).
void set_drive(WORD drive);
// The calendar window's title, for WF_NAME before the window opens.
const char *window_title();
// The calendar window has just been opened: the month as the arrows' target, today's month
// laid out, the current agenda selected (which loads today's page).
void window_opened();
// Draws (part of) the calendar window, today's cell marked first.
void window_redraw(WORD x, WORD y, WORD w, WORD h);
// The start-up's purge: the agenda files of the month four months before today go into the
// archive folder, with the notice (purge_files).
void purge_old_months();

void calendar_setup();
void calendar_key(OBJECT *form, WORD key);
void calendar_click(WORD x, WORD y);
void layout_month_grid(WORD year);
void alarm_check();
// Deletes the files that match the pattern; with `archive` 1 (the start-up's purge of an old
// month) they are moved into the archive folder instead, and stderr names the month.
void purge_files(char *pattern, WORD notice, WORD archive = 0);
void select_agenda(WORD n);
void agenda_menu_choice(WORD item);

// The agenda files' field scramble key (58 bytes); ours unless the launcher sets another.
inline constexpr int kScrambleKeyBytes = 58;
void set_scramble_key(const unsigned char (&key)[kScrambleKeyBytes]);

// Every calendar state back to its start value.
void calendar_reset();

} // namespace calendar
