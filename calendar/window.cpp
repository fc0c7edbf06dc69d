// The calendar window and the day page dialog.
#include "calendar/window.h"

#include <algorithm>
#include <iterator>

#include "calendar/dates.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "layouts/alarm_rules.h"
#include "platform/dos/dos.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace calendar {

using namespace shell;

// Runs the calendar window and the day page dialog: a click becomes an arrow step, a toggle, a
// field to type into or an opened day, and two typed digits set the clock or the daily alarm.
// calendar_setup rebuilds the grid, the agenda menu and today's alarm rows from the clock and the
// files, and calendar_refresh then draws the result. Page loads share the dialog's one set of text
// buffers, so the alarm times must be read out before the next load replaces them. Months in
// g_dates count from 0, while access_day_page takes agendas counted from 1.
CalendarWindowState g_window;
// A member with its own copy constructor or destructor, such as a std::string, would stop the
// build here.
static_assert(std::is_trivially_copyable_v<CalendarWindowState>);

// ob_spec of a G_BOXCHAR packs the character in bits 24 to 31, the border in 16 to 23 and the
// colour word below; the text colour is bits 8 to 11 of that word. The value is taken apart and
// rebuilt so that only the character and those four bits change.
void obj_boxchar_set(OBJECT *tree, WORD object, WORD character, WORD colour, WORD state) {
  OBJECT &o = tree[object];
  std::uintptr_t border = (o.ob_spec >> 16) & 0xFF;
  std::uintptr_t colour_word = o.ob_spec & 0xFFFF;
  colour_word = (colour_word & ~std::uintptr_t{0x0F00}) | ((std::uintptr_t(colour) & 0x0F) << 8);
  o.ob_spec = ((std::uintptr_t(character) & 0xFF) << 24) | (border << 16) | colour_word;

  // The rectangle is one pixel larger on each side than the object, so a width of 16 is redrawn as
  // 18.
  WORD x = 0, y = 0;
  objc_offset(tree, object, &x, &y);
  auto rx = static_cast<WORD>(x - 1), ry = static_cast<WORD>(y - 1);
  auto rw = static_cast<WORD>(o.ob_width + 2), rh = static_cast<WORD>(o.ob_height + 2);
  // The last argument 0 keeps objc_change from drawing; it only stores the state, and the window
  // redraw below does the drawing.
  objc_change(tree, object, 0, rx, ry, rw, rh, state, 0);
  // The calendar form has to go through redraw_calendar_area, which selects today's cell first;
  // another tree has no such cell and is drawn directly.
  if (g_shell.calendar_window != 0 && tree == g_trees.calendar_window_form)
    redraw_calendar_area(0, rx, ry, rw, rh);
  else if (g_shell.calendar_window != 0)
    redraw_window_area(g_shell.calendar_window, tree, 0, rx, ry, rw, rh);
}

namespace {

OBJECT *form() {
  return g_trees.calendar_window_form;
}

// Names the object to draw from but clips to the whole work area, so parts of the object anywhere
// in the window are reached.
void redraw_calendar(WORD object) {
  const GRECT &r = g_shell.calendar_work_rect;
  redraw_calendar_area(object, r.g_x, r.g_y, r.g_w, r.g_h);
}

// Rows 0..4 of the grid are strings, rows 5 and 6 (Saturday, Sunday) texts.
void set_cell_text(WORD k, const char *text) {
  // Cells run down the weekdays and then on to the next week: k = 12 gives 12 % 7 = 5, the
  // Saturday of the second week. The setter must match the object type, because ob_spec of a
  // string points at the characters and that of a text at a TEDINFO.
  auto object = static_cast<WORD>(calobj::kFirstCell + k);
  if (k % 7 < 5)
    obj_string_set(form(), object, text);
  else
    obj_text_set(form(), object, text);
}

bool is_clock_or_date_field(WORD object) {
  return object == calobj::kHour || object == calobj::kMinute || object == calobj::kDay ||
         object == calobj::kMonth || object == calobj::kYear2;
}

// The day d of a month whose first day falls on weekday w (0 for Monday) is object 10 + w + d.
// This is right only while the grid shows the current month.
WORD today_cell() {
  return static_cast<WORD>(10 + g_dates.first_weekday[g_dates.current_month] + g_dates.current_day);
}

// Applies two typed digits to the selected field; false when the value is refused.
bool apply_typed_value(OBJECT *tree, WORD v) {
  // The caller beeps on false. A value equal to the present day, month or year counts as accepted,
  // but the clock is left alone.
  switch (g_window.selected_field) {
    case calobj::kHour:
    case calobj::kMinute: {
      bool hour = g_window.selected_field == calobj::kHour;
      if (v > (hour ? 23 : 59)) return false;
      // The same two fields serve the clock and the daily alarm; display_mode decides which of
      // them the digits go to.
      if (g_window.display_mode == 0)
        hour ? set_clock_hour(v) : set_clock_minute(v);
      else
        hour ? set_alarm_hour(v) : set_alarm_minute(v);
      calendar_refresh(calobj::kClockBox);
      return true;
    }
    case calobj::kDay: {
      if (v < 1 || v > g_dates.month_length[g_dates.current_month]) return false;
      if (v == g_dates.current_day) return true;
      set_clock_day(v);
      obj_normal(tree, today_cell(), 1);
      // From another month calendar_refresh draws the whole form, today's cell included;
      // drawing that cell once more would invert it back.
      bool showing_today = g_dates.shown_month == g_dates.current_month &&
                           g_dates.shown_year == g_dates.current_year;
      // The refresh reads the date again through calendar_setup, so today_cell() on the next line
      // is already the new day's cell. It has to be drawn separately because only the date box was
      // redrawn.
      calendar_refresh(calobj::kDateBox);
      if (showing_today) redraw_calendar(today_cell());
      return true;
    }
    case calobj::kMonth:
      if (v < 1 || v > 12) return false;
      // The typed month counts from 1 and current_month from 0: a typed 3 is March, held as 2.
      if (v == g_dates.current_month + 1) return true;
      set_clock_month(v);
      calendar_refresh(0);
      return true;
    case calobj::kYear2: {
      WORD year = expand_two_digit_year(v);
      if (year == g_dates.current_year) return true;
      set_clock_year(year);
      calendar_refresh(0);
      return true;
    }
    default:
      return false;
  }
}

// The weekday comes from the cell's row, not from the date, so cell and day must belong together
// in the shown month. Cell 13 gives (13 - 11) % 7 = 2, a Wednesday.
void set_date_line(OBJECT *dialog, WORD cell, WORD day) {
  char line[40];
  str_copy(line, weekday_name(static_cast<WORD>((cell - 11) % 7)));
  char digits[10];
  number_to_text(digits, day, 2, 1);
  str_append(line, digits);
  str_append(line, ".");
  str_append(line, month_name(g_dates.shown_month));
  str_append(line, " ");
  number_to_text(digits, g_dates.shown_year, 4, 0);
  str_append(line, digits);
  obj_text_set(dialog, calobj::kDateLine, line);
}

} // namespace

namespace {

// Today's cell selected in the month grid when the month shown is this month: every drawing
// of the calendar window starts with it.
void mark_today() {
  if (g_dates.current_month == g_dates.shown_month && g_dates.current_year == g_dates.shown_year) {
    auto today = static_cast<WORD>(calobj::kDayBox + g_dates.first_weekday[g_dates.current_month] +
                                   g_dates.current_day);
    obj_select(form(), today, 0);
  }
}

} // namespace

// With the window closed nothing is drawn or marked, so callers may change the form without asking
// whether it is open.
void redraw_calendar_area(WORD start, WORD x, WORD y, WORD w, WORD h) {
  if (g_shell.calendar_window == 0) return;
  mark_today();
  redraw_window_area(g_shell.calendar_window, form(), start, x, y, w, h);
}

// Replaces just the first character of the path, which must therefore start with a drive letter;
// drive 2 gives C.
void set_drive(WORD drive) {
  g_calendar.agenda_path[0] = static_cast<char>('A' + drive);
}

const char *window_title() {
  return g_calendar.title;
}

void window_redraw(WORD x, WORD y, WORD w, WORD h) {
  redraw_calendar_area(0, x, y, w, h);
}

void window_opened() {
  OBJECT *tree = form();
  obj_check(tree, ARROW_TARGET_MONTH, 0);
  obj_normal(tree, ARROW_TARGET_YEAR, 0);
  g_calendar.arrow_target = ARROW_TARGET_MONTH;
  std::uint16_t year = 0, month_day = 0;
  dos::dos_get_date(year, month_day);
  g_dates.shown_year = static_cast<WORD>(year);
  // DOS gives the month in the high byte, counted from 1: 0x0C19 is 25 December, and 12 - 1 = 11
  // is stored.
  g_dates.shown_month = static_cast<WORD>((month_day >> 8) - 1);
  layout_month_grid(g_dates.shown_year);
  select_agenda(g_calendar.current_agenda);
}

// The year is a parameter but the month is taken from g_dates.shown_month, which must be set
// before the call. This only changes the form; the caller draws it.
void layout_month_grid(WORD year) {
  OBJECT *tree = form();
  WORD w = 0;
  WORD first_week = month_layout(year, g_dates.shown_month, w);
  obj_text_set_number(tree, calobj::kYear, year, 4, 0);
  WORD length = g_dates.month_length[g_dates.shown_month];
  // These two bound the clickable days, both ends excluded. With w = 2 and 31 days they become 12
  // and 44, and the days occupy objects 13 to 43.
  g_window.cell_low = static_cast<WORD>(10 + w);
  g_window.cell_high = static_cast<WORD>(11 + w + length);
  obj_text_set(tree, calobj::kMonthName, month_name(g_dates.shown_month));
  for (WORD i = 0; i < 6; ++i)
    obj_text_set_number(tree, static_cast<WORD>(calobj::kFirstWeekNumber + i),
                        static_cast<WORD>(first_week + i), 2, 1);
  for (WORD k = 0; k < calobj::kCellCount; ++k) {
    // With w = 2 the cells 0 and 1 give -1 and 0 and stay blank, and cell 2 gives day 1.
    auto day = static_cast<WORD>(k + 1 - w);
    if (day >= 1 && day <= length) {
      char digits[10];
      number_to_text(digits, day, 2, 1);
      set_cell_text(k, digits);
    } else {
      set_cell_text(k, "  ");
    }
    // Clears the selection an earlier layout left on today's cell, which may now hold another day;
    // the next drawing selects the right one again.
    tree[calobj::kFirstCell + k].ob_state = NORMAL;
  }
}

// Takes the month counted from 1, unlike g_dates. Of the year only the last two digits are shown,
// so 1994 appears as 94.
void show_date_fields(WORD day, WORD month, WORD year) {
  obj_string_set_number(form(), calobj::kDay, day, 2, 1);
  obj_string_set_number(form(), calobj::kMonth, month, 2, 1);
  obj_string_set_number(form(), calobj::kYear2, static_cast<WORD>(year % 100), 2, 0);
}

// Must run directly after today's page of this agenda was loaded, since it copies whatever the
// dialog's buffers and the given flags hold at that moment.
void fill_alarm_row(WORD agenda) {
  AlarmRow &row = g_window.today[agenda];
  if (g_storage.unreadable_page) {
    // The page could not be read (its folder or file is unreachable): the dialog's texts
    // are not that day's, so nothing of them may fall due.
    for (int j = 0; j < calfile::kAlarmsPerDay; ++j) {
      row.time[j] = 0xFFFF;
      row.given[j] = 0;
    }
    return;
  }
  read_alarm_times(row.time);
  for (int j = 0; j < calfile::kAlarmsPerDay; ++j)
    row.given[j] = g_storage.given_flags[j];
}

// Loads pages into the day page dialog's buffers, so text typed there and not yet stored is lost.
// The shown month always goes back to today's.
void calendar_setup() {
  ClockDate today = read_date();
  g_dates.current_year = g_dates.shown_year = today.year;
  g_dates.current_month = g_dates.shown_month = static_cast<WORD>(today.month - 1);
  g_dates.current_day = today.day;
  show_date_fields(g_dates.current_day, static_cast<WORD>(g_dates.current_month + 1),
                   g_dates.current_year);
  layout_month_grid(g_dates.shown_year);

  SettingsRecord &settings = g_storage.settings;
  // All zeros name the settings file rather than an agenda file. If it cannot be opened, the
  // settings record keeps its earlier contents and the work below goes on with them.
  make_agenda_file_name(0, 0, 0, 0);
  const dos::Result opened = dos::dos_open(g_calendar.agenda_path, 0);
  if (!opened.failed) {
    const std::uint16_t handle = opened.value;
    read_settings_from(static_cast<WORD>(handle));
    // A mark that no longer counts for today's date and time is dropped, so that the daily alarm
    // can fall due again.
    if (!alarm_rules::daily_alarm_given(1, settings.date_stamp, settings.alarm_time, time_of_day(),
                                        date_stamp_today()))
      settings.given = 0;
    dos::dos_close(handle);
  }

  // The loop below uses current_agenda for each agenda it loads, so the user's choice is set aside
  // here and put back afterwards.
  WORD remembered = g_calendar.current_agenda;
  if (remembered < 0 || remembered >= calfile::kCatalogueEntries ||
      settings.entries[remembered].in_use == 0)
    remembered = 0; // the agenda was deleted behind our back: the first one always exists
  // Reduced to 0 or 1 because the toggle computes 1 - alarm_enabled.
  g_window.alarm_enabled = settings.enabled != 0 ? 1 : 0;

  OBJECT *menu = g_trees.calendar_menu_bar;
  for (WORD i = 0; i < calfile::kCatalogueEntries; ++i) {
    auto item = static_cast<WORD>(calobj::kFirstAgendaEntry + i);
    if (settings.entries[i].in_use == 0) {
      menu_ienable(menu, item, 0);
      continue;
    }
    // The two leading blanks leave the place where GEM draws the check mark.
    char text[16];
    str_copy(text, "  ");
    str_append(text, settings.entries[i].name);
    menu_text(menu, item, text);
    menu_ienable(menu, item, 1);
    if (i == remembered) menu_icheck(menu, item, 1);
    // Each agenda in use has its page for today loaded in turn and its alarm times copied into its
    // own row before the next load overwrites the buffers.
    g_calendar.current_agenda = i;
    access_day_page(g_dates.current_year, g_dates.current_month, g_dates.current_day,
                    static_cast<WORD>(i + 1), 1);
    fill_alarm_row(i);
  }
  g_calendar.current_agenda = remembered;
  // The loop left the last agenda's page in the buffers; this load brings back the page of the
  // agenda the user works with.
  access_day_page(g_dates.current_year, g_dates.current_month, g_dates.current_day,
                  static_cast<WORD>(g_calendar.current_agenda + 1), 1);
  obj_boxchar_set(form(), calobj::kAlarmToggle, 11, BLACK,
                  g_window.alarm_enabled == 0 ? DISABLED : NORMAL);
}

// The shown month must be saved before calendar_setup, which overwrites it with today's. A caller
// passing 0 gets the whole form drawn.
void calendar_refresh(WORD object) {
  WORD shown_month = g_dates.shown_month, shown_year = g_dates.shown_year;
  calendar_setup();
  // calendar_setup lays out today's month: when the window showed another one, drawing
  // only the object would leave the old month's grid on the screen.
  if (g_dates.shown_month != shown_month || g_dates.shown_year != shown_year) object = 0;
  redraw_calendar(object);
}

void calendar_click(WORD x, WORD y) {
  OBJECT *tree = form();
  WORD object = objc_find(tree, ROOT, 10, x, y);
  if (object < 0) return;
  // Blank cells before the first and after the last day fail the range test, so
  // run_day_page_dialog gets only cells that hold a day.
  bool counts = object == calobj::kMonthName || object == calobj::kYear ||
                object == calobj::kUpArrow || object == calobj::kDownArrow ||
                is_clock_or_date_field(object) || object == calobj::kDisplayToggle ||
                object == calobj::kAlarmToggle ||
                (object > g_window.cell_low && object < g_window.cell_high);
  if (!counts) return;
  // graf_watchbox follows the mouse until the button is released and gives 0 when that happens
  // outside the object, which cancels the click.
  if (graf_watchbox(tree, object, SELECTED, NORMAL) == 0) return;
  obj_normal(tree, object, 1);

  switch (object) {
    case calobj::kMonthName:
    case calobj::kYear: {
      WORD other = object == calobj::kMonthName ? calobj::kYear : calobj::kMonthName;
      obj_check(tree, object, 1);
      obj_normal(tree, other, 1);
      g_calendar.arrow_target =
          object == calobj::kMonthName ? ARROW_TARGET_MONTH : ARROW_TARGET_YEAR;
      return;
    }
    case calobj::kUpArrow:
    case calobj::kDownArrow: {
      bool up = object == calobj::kUpArrow;
      if (g_calendar.arrow_target == ARROW_TARGET_YEAR)
        up ? step_year_back() : step_year_forward();
      else
        up ? step_month_back() : step_month_forward();
      // The step changes only the shown month or year; the grid must be laid out again before it
      // is drawn.
      layout_month_grid(g_dates.shown_year);
      redraw_calendar(0);
      return;
    }
    case calobj::kDisplayToggle:
      g_window.display_mode = static_cast<WORD>(1 - g_window.display_mode);
      // The mode has already been switched here: going from 0 to 1 shows character 10 in colour 2,
      // going back shows 9 in colour 1.
      obj_boxchar_set(tree, calobj::kDisplayToggle, static_cast<WORD>(9 + g_window.display_mode),
                      static_cast<WORD>(g_window.display_mode + 1), NORMAL);
      return;
    case calobj::kAlarmToggle:
      // The switch turns only when the settings file takes it: an alarm said not to be
      // saved neither rings nor stays silent against what the file says.
      g_window.alarm_enabled = static_cast<WORD>(1 - g_window.alarm_enabled);
      if (write_settings() == 0)
        g_window.alarm_enabled = static_cast<WORD>(1 - g_window.alarm_enabled);
      obj_boxchar_set(tree, calobj::kAlarmToggle, 11, BLACK,
                      g_window.alarm_enabled == 0 ? DISABLED : NORMAL);
      return;
    default:
      break;
  }
  // What is left is a clock or date field, which opens a fresh two-digit entry, or a day cell,
  // which opens its page.
  if (is_clock_or_date_field(object)) {
    if (g_window.selected_field != 0) obj_normal(tree, g_window.selected_field, 1);
    obj_select(tree, object, 1);
    g_window.selected_field = object;
    g_window.typed_value = 0;
    g_window.digit_count = 0;
    return;
  }
  run_day_page_dialog(object);
}

// A value takes exactly two digits, so seven is typed as 07. The count starts at 2, which keeps
// digits ignored until a click on a field sets it to 0.
void calendar_key(OBJECT *tree, WORD key) {
  auto c = static_cast<unsigned char>(key & 0xFF);
  if (g_window.digit_count >= 2 || c < '0' || c > '9') return;
  g_window.typed_value = static_cast<WORD>(g_window.typed_value * 10 + (c - '0'));
  if (g_window.digit_count == 0) {
    g_window.digit_count = 1;
    return;
  }
  if (!apply_typed_value(tree, g_window.typed_value)) dos::dos_beep();
  // Accepted or refused, the entry ends here; the field must be clicked again before more digits
  // are taken.
  obj_normal(tree, g_window.selected_field, 1);
  g_window.digit_count = 2;
}

// Reads the dialog's text buffers, not the file, so the result belongs to the page loaded last
// plus anything typed since. The 11 slots come first, then the reminders: j = 12 reads
// kFirstReminder + 1.
void read_alarm_times(std::uint16_t (&times)[calfile::kAlarmsPerDay]) {
  for (int j = 0; j < calfile::kAlarmsPerDay; ++j) {
    WORD object = static_cast<WORD>(j < calfile::kSlotsPerDay
                                        ? calobj::kFirstAlarm + j
                                        : calobj::kFirstReminder + (j - calfile::kSlotsPerDay));
    times[j] = alarm_rules::time_of_text(page_text(object));
  }
}

// Needs before and after filled from the same page and must run before the page is stored, because
// the flags go into the day record. An alarm whose time is unchanged keeps its mark and is not
// announced twice.
void rearm_changed_alarms() {
  for (int j = 0; j < calfile::kAlarmsPerDay; ++j)
    if (g_window.before[j] != g_window.after[j]) g_storage.given_flags[j] = 0;
}

// The shown month and year still belong to open_day here, since the dialog steps them only after
// setting open_day to 0. Without the copy of after into before, an alarm announced between this
// store and the closing would lose its mark at the closing.
void keep_day_page() {
  // A page that could not be read is not stored (its alert comes when the dialog closes).
  if (g_window.open_day == 0 || g_storage.unreadable_page) return;
  read_alarm_times(g_window.after);
  rearm_changed_alarms();
  // The alarms stored now count as the page's own when it closes.
  std::copy(std::begin(g_window.after), std::end(g_window.after), std::begin(g_window.before));
  access_day_page(g_dates.shown_year, g_dates.shown_month, g_window.open_day, g_window.open_agenda,
                  0);
}

void run_day_page_dialog(WORD cell) {
  OBJECT *dialog = g_trees.day_page_dialog;
  const GRECT area = place_dialog(dialog);
  const WORD x = area.g_x, y = area.g_y, w = area.g_w, h = area.g_h;

  auto agenda = static_cast<WORD>(g_calendar.current_agenda + 1);
  // The reverse of the grid's placing: with w = 2, cell 13 is day 13 - 2 - 10 = 1.
  auto day = static_cast<WORD>(cell - g_dates.first_weekday[g_dates.shown_month] - 10);
  for (;;) {
    access_day_page(g_dates.shown_year, g_dates.shown_month, day, agenda, 1);
    // Taken before the user can type, as the state that rearm_changed_alarms compares with on
    // exit.
    read_alarm_times(g_window.before);
    set_date_line(dialog, cell, day);
    obj_string_set(dialog, calobj::kAgendaName,
                   g_storage.settings.entries[g_calendar.current_agenda].name);
    objc_draw(dialog, ROOT, 10, x, y, w, h);
    g_window.open_day = day;
    g_window.open_agenda = agenda;
    // form_do sets the top bit when the exit object was double-clicked; the mask leaves the plain
    // object number.
    auto exit = static_cast<WORD>(form_do(dialog, calobj::kFirstAppointment) & 0x7FFF);
    g_window.open_day = 0;
    obj_normal(dialog, exit, 1);
    read_alarm_times(g_window.after);
    rearm_changed_alarms();
    // Stored on every exit, and before the day or month is stepped, so that the texts go to the
    // day they were typed for.
    access_day_page(g_dates.shown_year, g_dates.shown_month, day, agenda, 0);

    if (exit == calobj::kNextDay) {
      // Past the last day the dialog goes on into the next month: 31 January is followed by 1
      // February.
      if (++day > g_dates.month_length[g_dates.shown_month]) {
        step_month_forward();
        day = 1;
      }
      layout_month_grid(g_dates.shown_year);
    } else if (exit == calobj::kPreviousDay) {
      // The month is stepped back first, because the day wanted is the last one of the earlier
      // month.
      if (--day == 0) {
        step_month_back();
        day = g_dates.month_length[g_dates.shown_month];
      }
      layout_month_grid(g_dates.shown_year);
    } else {
      break;
    }
    // set_date_line derives the weekday from the cell, so it has to follow the new day and month.
    cell = static_cast<WORD>(g_dates.first_weekday[g_dates.shown_month] + 10 + day);
  }

  // The page just edited may have been today's, so today's page is loaded again and this agenda's
  // alarm row refilled from it. The row must not be filled from the day last shown.
  access_day_page(g_dates.current_year, g_dates.current_month, g_dates.current_day, agenda, 1);
  fill_alarm_row(g_calendar.current_agenda);
  // FMD_FINISH makes GEM send redraw messages for the area the dialog covered.
  form_dial(FMD_FINISH, 0, 0, 0, 0, x, y, w, h);
}

} // namespace calendar
