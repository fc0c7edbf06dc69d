// Agenda storage: the agenda files (one per agenda and month, a slot per day), the
// settings file with the daily alarm and the agenda catalogue, and the field scramble.
// The day page itself lives in the day page dialog's text buffers and the given flags.
#pragma once

#include <cstdint>
#include <span>

#include "calendar/calendar.h"
#include "layouts/agenda_files.h"

namespace calendar {

// The settings record and its catalogue entries, as the settings file holds them.
using calfile::CatalogueEntry;
using calfile::SettingsRecord;

// Identifies one day page of one agenda.
struct PageId {
  WORD year = 0, month = 0, day = 0, agenda = 0;
  friend bool operator==(const PageId &, const PageId &) = default;
};

struct StorageState {
  SettingsRecord settings;
  std::uint16_t directory[calfile::kDirectoryEntries] = {};
  std::uint8_t given_flags[calfile::kAlarmsPerDay] = {}; // 0 to come, 65 announced
  // The page whose last load failed: its buffers do not hold what the file holds, so
  // storing them would overwrite the day with something else.
  bool unreadable_page = false;
  PageId unreadable;
};
extern StorageState g_storage;

inline constexpr std::uint8_t kGivenMark = 65; // 'A'

// [SECTION] Names and the scramble
void make_agenda_file_name(WORD year, WORD month, WORD day, WORD agenda);
const unsigned char *scramble_key();         // the key in use
const unsigned char *default_scramble_key(); // ours, used unless the launcher sets another

// [SECTION] Day records and the day page
// The day page as a day record, and a record into the day page. Loading forces every
// text buffer's terminator, so a damaged record cannot leave a text unterminated.
calfile::DayRecord day_page_record();
void show_day_record(const calfile::DayRecord &record);
// Reads or writes the day record at the file's position: 1 load, 0 store. Gives 1 when
// the whole record moved.
WORD transfer_day_record(WORD handle, WORD direction);

void clear_day_page();
bool day_page_is_empty();

// 1 load, 0 store. Gives 1 when the operation and its last DOS call succeeded.
WORD access_day_page(WORD year, WORD month, WORD day, WORD agenda, WORD direction);

// [SECTION] Settings
// Reads the open settings file into the record; false (record unchanged) when the file
// does not hold 80 bytes.
bool read_settings_from(WORD handle);
WORD write_settings();
void read_settings();
void set_alarm_hour(WORD hour);
void set_alarm_minute(WORD minute);

// The day page dialog's text buffer of an object.
char *page_text(WORD object);

} // namespace calendar
