// The agenda catalogue and the purge.
#include "calendar/catalogue.h"

#include <cstring>

#include "calendar/alarms.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "calendar/window.h"
#include "layouts/agenda_files.h"
#include "platform/dos/dos.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace calendar {

using namespace shell;

// Keeps the list of agendas in three places at once: the settings record on disk, the entries of
// the calendar menu, and the agenda files themselves. A menu choice comes in through
// agenda_menu_choice; making, deleting and closing all end up in select_agenda, which brings menu,
// window title, day page and alarm row into line with the chosen agenda. Changes are written to
// the settings before menu or files are touched, so a failed write can be undone in memory. The
// path buffer and g_catalogue.work are shared scratch space, each use overwriting the last.
AgendaCatalogueState g_catalogue;
static_assert(std::is_trivially_copyable_v<AgendaCatalogueState>);

namespace {

constexpr int kDtaNameOffset = 30; // where find first and find next put the file's name
constexpr int kDtaNameBytes = 13;  // 8.3 and the NUL

OBJECT *menu() {
  return g_trees.calendar_menu_bar;
}

WORD entry_item(WORD entry) {
  return static_cast<WORD>(calobj::kFirstAgendaEntry + entry);
}

bool all_in_use() {
  for (const CatalogueEntry &entry : g_storage.settings.entries)
    if (entry.in_use == 0) return false;
  return true;
}

// "  Agenda 3": the menu text of a free entry.
void free_entry_text(WORD entry, char *text) {
  char digit[10];
  number_to_text(digit, static_cast<WORD>(entry + 1), 1, 0);
  str_copy(text, "  Agenda ");
  str_append(text, digit);
}

// The pattern of every file of one agenda after the agenda directory: "03??????.???".
void agenda_pattern(WORD entry) {
  char *name = g_calendar.agenda_path + calfile::kAgendaDirectoryChars;
  number_to_text(name, static_cast<WORD>(entry + 1), 2, 0);
  str_append(name, "??????.???");
}

} // namespace

void agenda_menu_choice(WORD item) {
  switch (item) {
    case calobj::kMenuClose:
      close_calendar();
      break;
    case calobj::kMenuNew:
      new_agenda();
      break;
    case calobj::kMenuDelete:
      delete_agenda();
      break;
    default:
      if (item >= calobj::kFirstAgendaEntry &&
          item < calobj::kFirstAgendaEntry + calfile::kCatalogueEntries)
        select_agenda(static_cast<WORD>(item - calobj::kFirstAgendaEntry));
      break;
  }
}

void select_agenda(WORD n) {
  const CatalogueEntry &entry = g_storage.settings.entries[n];
  menu_ienable(menu(), calobj::kMenuNew, all_in_use() ? 0 : 1);
  // Agenda 0 cannot be deleted, so there is always one to fall back on.
  menu_ienable(menu(), calobj::kMenuDelete, n != 0 ? 1 : 0);
  // The tick is taken off while current_agenda still names the old entry. Choosing the same agenda
  // again takes it off and puts it back.
  menu_icheck(menu(), entry_item(g_calendar.current_agenda), 0);
  g_calendar.current_agenda = n;
  str_copy(g_calendar.title, " ");
  str_append(g_calendar.title, entry.name);
  str_append(g_calendar.title, " ");
  // The window keeps using the title's address, so the text lives in g_calendar and not on the
  // stack.
  if (g_shell.calendar_window != 0) wind_set(g_shell.calendar_window, WF_NAME, g_calendar.title);
  menu_icheck(menu(), entry_item(n), 1);
  // Today's page is read before the alarm row is filled for it.
  access_day_page(g_dates.current_year, g_dates.current_month, g_dates.current_day,
                  static_cast<WORD>(n + 1), 1);
  fill_alarm_row(n);
}

void new_agenda() {
  // Read anew, so that the search for a free entry and the later write start from what is on the
  // disk.
  read_settings();
  OBJECT *dialog = g_trees.new_file_name_dialog;
  obj_text_set(dialog, calobj::kHeadline, "Opret nyt agenda");
  obj_text_set(dialog, calobj::kNameField, "");
  if (run_dialog(dialog, calobj::kNameField) != calobj::kNameOk) return;
  char *name = g_catalogue.work;
  obj_text_copy(dialog, calobj::kNameField, name, calfile::kEntryNameBytes);
  // Ends the name inside the field even when the typed text fills it.
  name[calfile::kEntryNameBytes - 1] = 0;

  SettingsRecord &settings = g_storage.settings;
  for (WORD i = 0; i < calfile::kCatalogueEntries; ++i) {
    // A name already in use makes no second agenda; the existing one is selected instead.
    if (settings.entries[i].in_use != 0 && str_equal(settings.entries[i].name, name)) {
      form_alert(1, "[1][Agenda eksisterer][OK]");
      select_agenda(i);
      return;
    }
  }
  for (WORD i = 0; i < calfile::kCatalogueEntries; ++i) {
    CatalogueEntry &entry = settings.entries[i];
    if (entry.in_use != 0) continue;
    // The whole entry is kept, since both the name and the mark change before the write is known
    // to have worked.
    const CatalogueEntry before = entry;
    entry.in_use = 1;
    std::memcpy(entry.name, name, sizeof entry.name);
    if (write_settings() == 0) {
      entry = before; // not on the disk: the agenda was not made
      return;
    }
    // This reuses the buffer that name points into, so the name must already have been copied to
    // the entry.
    char *text = g_catalogue.work;
    str_copy(text, "  ");
    str_append(text, entry.name);
    menu_text(menu(), entry_item(i), text);
    menu_ienable(menu(), entry_item(i), 1);
    select_agenda(i);
    return;
  }
}

void delete_agenda() {
  WORD n = g_calendar.current_agenda;
  if (n == 0) return;
  CatalogueEntry &entry = g_storage.settings.entries[n];
  char *buffer = g_alert_buffer;
  str_copy(buffer, "[1][ A D V A R S E L ! ! ! | Agenda ");
  append_alert_text(buffer, entry.name);
  str_append(buffer, " | vil blive slettet ][ OK | Fortryd ]");
  // Button 2, "Fortryd", is the default, so Return alone deletes nothing.
  if (form_alert(2, buffer) != 1) return;

  // The catalogue first, then the files: stopped in between, the agenda is gone as asked
  // rather than half deleted. Files left over stay on the disk (a new agenda in this place
  // would show them); nothing deletes pages on a guess.
  entry.in_use = 0;
  if (write_settings() == 0) {
    entry.in_use = 1;
    return;
  }
  agenda_pattern(n);
  purge_files(g_calendar.agenda_path, 0);

  char *text = g_catalogue.work;
  free_entry_text(n, text);
  menu_ienable(menu(), entry_item(n), 0);
  menu_text(menu(), entry_item(n), text);
  // current_agenda is still n here, so this also takes the tick off the deleted entry.
  select_agenda(0);
}

void close_calendar() {
  select_agenda(0);
  show_card_menu_bar();
  if (g_shell.calendar_window != 0) close_window(g_shell.calendar_window);
}

namespace {

// "C:\ZODIREDE\ARKIV" (the agenda path's drive), with "\" and the name when one is given.
char *archive_path(const char *name, int copy) {
  char *path = g_catalogue.archive_path;
  path[0] = g_calendar.agenda_path[0];
  path[1] = ':';
  path[2] = '\\';
  path[3] = 0;
  str_append(path, kArchiveFolder);
  if (name == nullptr) return path;
  str_append(path, "\\");
  str_append(path, name);
  if (copy > 0) {
    char digits[10];
    number_to_text(digits, static_cast<WORD>(copy), 3, 0);
    str_append(path, ".");
    str_append(path, digits);
  }
  return path;
}

// Moves the agenda file named in the agenda path into the archive, whole, by one rename:
// stopped at any moment, the file is in one folder or the other. A name the archive holds
// already is never replaced; the file then goes under the next free copy name. False, and
// the file stays where it is, when it cannot be moved (no archive folder, a full disk).
bool move_to_archive(const char *name) {
  for (int copy = 0; copy <= kArchiveCopies; ++copy) {
    const char *target = archive_path(name, copy);
    const dos::Result opened = dos::dos_open(target, 0);
    if (!opened.failed) {
      dos::dos_close(opened.value);
      continue;
    }
    if (opened.error() != dos::ERROR_FILE_NOT_FOUND) return false;
    return !dos::dos_rename(g_calendar.agenda_path, target).failed;
  }
  return false;
}

// A count in as many digits as it has.
void count_text(char *text, int count) {
  int digits = 1;
  for (int rest = count; rest >= 10; rest /= 10)
    ++digits;
  number_to_text(text, static_cast<WORD>(count), static_cast<WORD>(digits), 0);
}

// One line on stderr for the start-up purge: which month went into the archive, and what
// could not go there and so stays.
void report_archive(int archived, int kept) {
  const char *name = g_calendar.agenda_path + calfile::kAgendaDirectoryChars;
  const int month = (name[4] - '0') * 10 + (name[5] - '0');
  // The month four months back lies in this year or the one before.
  const int year = g_dates.current_year - (month > g_dates.current_month + 1 ? 1 : 0);
  char number[10];
  char month_text[10];
  number_to_text(month_text, static_cast<WORD>(year), 4, 0);
  str_append(month_text, "-");
  number_to_text(number, static_cast<WORD>(month), 2, 0);
  str_append(month_text, number);
  // A line the standard error device does not take is lost, as on DOS.
  auto say = [](const char *line) {
    static_cast<void>(
        dos::dos_write(dos::kStderrHandle, static_cast<std::uint16_t>(std::strlen(line)), line));
  };
  char *line = g_catalogue.report;
  if (archived > 0) {
    str_copy(line, "mirvo: moved the appointments of ");
    str_append(line, month_text);
    str_append(line, " (");
    count_text(number, archived);
    str_append(line, number);
    str_append(line, archived == 1 ? " agenda file" : " agenda files");
    str_append(line, ") to ");
    str_append(line, kArchiveFolder);
    str_append(line, "; mirvo-data agenda NAME --archive shows them\n");
    say(line);
  }
  if (kept > 0) {
    str_copy(line, "mirvo: could not move ");
    count_text(number, kept);
    str_append(line, number);
    str_append(line, kept == 1 ? " agenda file of " : " agenda files of ");
    str_append(line, month_text);
    str_append(line, " to ");
    str_append(line, kArchiveFolder);
    str_append(line, "; it stays in ZODIREDE\\AGENDAS\n");
    say(line);
  }
}

} // namespace

void purge_files(char *pattern, WORD notice, WORD archive) {
  dos::dos_set_dta(g_alert_buffer);
  if (dos::dos_find_first(pattern, 0).failed) return;
  // The folder is made once; an existing one refuses with 5, which is as good.
  if (archive == 1) dos::dos_mkdir(archive_path(nullptr, 0));
  int archived = 0, kept = 0;

  OBJECT *tree = g_trees.purge_notice;
  GRECT area{};
  if (notice == 1) {
    area = place_dialog(tree);
    objc_draw(tree, ROOT, 10, area.g_x, area.g_y, area.g_w, area.g_h);
  }
  char *name = g_calendar.agenda_path + calfile::kAgendaDirectoryChars;
  do {
    std::memcpy(name, g_alert_buffer + kDtaNameOffset, kDtaNameBytes);
    name[kDtaNameBytes - 1] = 0;
    if (std::strcmp(name, "00000100") == 0) continue;
    if (archive == 1) {
      ++(move_to_archive(name) ? archived : kept);
    } else {
      dos::dos_delete(g_calendar.agenda_path);
    }
  } while (!dos::dos_find_next().failed);
  if (notice == 1) form_dial(FMD_FINISH, 0, 0, 0, 0, area.g_x, area.g_y, area.g_w, area.g_h);
  if (archive == 1) report_archive(archived, kept);
}

void purge_old_months() {
  // "????MMYY.???" after the agenda directory: the month four months before today.
  int month = g_dates.current_month + 1 - 4;
  int year = g_dates.current_year;
  if (month < 1) {
    month += 12;
    year -= 1;
  }
  char *name = g_calendar.agenda_path + calfile::kAgendaDirectoryChars;
  str_copy(name, "????");
  number_to_text(name + 4, static_cast<WORD>(month * 100 + year % 100), 4, 0);
  str_append(name, ".???");
  purge_files(g_calendar.agenda_path, 1, 1);
}

} // namespace calendar
