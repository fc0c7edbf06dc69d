// Agenda storage: the agenda files (one per agenda and month, a slot per day), the
// settings file with the daily alarm and the agenda catalogue, and the field scramble.
// The day page itself lives in the day page dialog's text buffers and the given flags.
#pragma once

#include <cstdint>
#include <span>

#include "calendar/calendar.h"
#include "layouts/agenda_files.h"

namespace calendar {

struct CatalogueEntry {
  char name[calfile::kEntryNameBytes] = {}; // up to 8 characters, NUL-terminated
  std::uint16_t in_use = 0;
  std::uint8_t spare = 0; // byte 11 of the entry: unused, kept as read
};
// Entry i before the settings file is read.
constexpr CatalogueEntry default_catalogue_entry(int i) {
  CatalogueEntry entry{};
  for (int k = 0; calfile::kDefaultAgendaNames[i][k] != 0; ++k)
    entry.name[k] = calfile::kDefaultAgendaNames[i][k];
  entry.in_use = i == 0 ? 1 : 0;
  return entry;
}

// The settings record; the settings file is its 80-byte image.
struct SettingsRecord {
  std::uint16_t alarm_time = 0; // hour * 256 + minute
  std::uint16_t date_stamp = 0; // month * 256 + day of the last write
  std::uint16_t given = 0;      // 1: today's daily alarm has been announced
  std::uint16_t enabled = 0;    // 1: daily alarm on
  CatalogueEntry entries[calfile::kCatalogueEntries] = {
      default_catalogue_entry(0), default_catalogue_entry(1), default_catalogue_entry(2),
      default_catalogue_entry(3), default_catalogue_entry(4), default_catalogue_entry(5)};
  static_assert(calfile::kCatalogueEntries == 6);
};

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
void scramble_field(std::uint8_t *buffer, int n);
const unsigned char *scramble_key();         // the key in use
const unsigned char *default_scramble_key(); // ours, used unless the launcher sets another

// [SECTION] Day record images (file order, scrambled) and the day page
// The day page into an 809-byte record image and back. Loading forces every text
// buffer's terminator, so a damaged record cannot leave a text unterminated.
void encode_day_record(std::span<std::uint8_t, calfile::kRecordBytes> image);
// Reads or writes the day record at the file's position: 1 load, 0 store. Gives 1 when
// the whole record moved.
WORD transfer_day_record(WORD handle, WORD direction);

void clear_day_page();
bool day_page_is_empty();

// 1 load, 0 store. Gives 1 when the operation and its last DOS call succeeded.
WORD access_day_page(WORD year, WORD month, WORD day, WORD agenda, WORD direction);

// [SECTION] Settings
void encode_settings(const SettingsRecord &record,
                     std::span<std::uint8_t, calfile::kSettingsBytes> image);
void decode_settings(std::span<const std::uint8_t, calfile::kSettingsBytes> image,
                     SettingsRecord &record);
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
