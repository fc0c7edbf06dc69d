// Agenda storage: file names, the field scramble, day records, the agenda files and the
// settings file.
//
// [SECTION] index: Names and the scramble / Day records / Agenda files / Settings
//
// Writes are arranged so that a crash at any DOS call leaves each day as it was before or
// as it is after the store: a day record moves in one write, a new day is named in the
// directory only after its record is written, and the settings file is overwritten in
// place with one write rather than emptied and refilled.
#include "calendar/storage.h"

#include <array>
#include <cstring>

#include "calendar/dates.h"
#include "calendar/objects.h"
#include "calendar/window.h"
#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "resource/resource.h"
#include "shell/dos_calls.h"
#include "shell/helpers.h"

namespace calendar {

using namespace shell;

using namespace calfile;

StorageState g_storage;
static_assert(std::is_trivially_copyable_v<StorageState>);

namespace {

// The field scramble key: ours unless the launcher sets another. Files written with one key
// read back only with the same key.
static_assert(kLongestScramble == kScrambleKeyBytes);

// Not part of any reset: the launcher sets it once from its options.
std::array<unsigned char, kScrambleKeyBytes> g_scramble_key = [] {
  std::array<unsigned char, kScrambleKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = kStandardScrambleKey[i];
  return key;
}();

const char *const kDamagedDirectoryAlert =
    DK("[1][ Agendafilen er beskadiget: | dagen kunne ikke gemmes. ][ OK ]");
const char *const kUnreadPageAlert =
    DK("[1][ Dagen kunne ikke læses: | siden er ikke gemt. ][ OK ]");
const char *const kSettingsAlert =
    DK("[1][ Indstillingerne kunne | ikke gemmes på disken. ][ OK ]");

// The day page dialog's buffer of each record field but the given flags, in file order.
WORD field_object(int field) {
  if (field < reminder_field(0))
    return static_cast<WORD>(calobj::kFirstAlarm + field - alarm_field(0));
  if (field < slot_time_field(0))
    return static_cast<WORD>(calobj::kFirstReminder + field - reminder_field(0));
  if (field < appointment_field(0))
    return static_cast<WORD>(calobj::kFirstSlotTime + field - slot_time_field(0));
  if (field < note_field(0))
    return static_cast<WORD>(calobj::kFirstAppointment + field - appointment_field(0));
  return static_cast<WORD>(calobj::kFirstNote + field - note_field(0));
}

int find_day(WORD day) {
  for (int e = 0; e < kDirectoryEntries; ++e)
    if (g_storage.directory[e] == static_cast<std::uint16_t>(day)) return e;
  return -1;
}

bool directory_empty() {
  for (std::uint16_t entry : g_storage.directory)
    if (entry != 0) return false;
  return true;
}

const char *default_slot_time(int slot) {
  return kDefaultSlotTimes[slot];
}

// Empties a text buffer completely, so that no old bytes follow its NUL.
void clear_text(WORD object) {
  TEDINFO *ted = ob_tedinfo(g_trees.day_page_dialog[object]);
  std::memset(ted->te_ptext, 0, static_cast<std::size_t>(ted->te_txtlen));
}

} // namespace

// [SECTION] Names and the scramble

void set_scramble_key(const unsigned char (&key)[kScrambleKeyBytes]) {
  std::memcpy(g_scramble_key.data(), key, g_scramble_key.size());
}

const unsigned char *scramble_key() {
  return g_scramble_key.data();
}

const unsigned char *default_scramble_key() {
  return kStandardScrambleKey.data();
}

void make_agenda_file_name(WORD year, WORD month, WORD day, WORD agenda) {
  char *name = g_calendar.agenda_path + kAgendaDirectoryChars;
  number_to_text(name, static_cast<WORD>(agenda * 100 + (day != 0 ? 99 : 0)), 4, 0);
  number_to_text(name + 4, static_cast<WORD>((month + 1) * 100 + year % 100), 4, 0);
}

// [SECTION] Day records

char *page_text(WORD object) {
  return obj_text_ptr(g_trees.day_page_dialog, object);
}

DayRecord day_page_record() {
  DayRecord record;
  std::memcpy(record.given, g_storage.given_flags, sizeof record.given);
  for (int i = kGivenField + 1; i < kRecordFields; ++i) {
    const auto field = day_field_bytes(record, i);
    std::memcpy(field.data(), page_text(field_object(i)), field.size());
  }
  return record;
}

void show_day_record(const DayRecord &record) {
  std::memcpy(g_storage.given_flags, record.given, sizeof record.given);
  for (int i = kGivenField + 1; i < kRecordFields; ++i) {
    const auto field = day_field_bytes(record, i);
    // Each buffer holds its field and ends with a NUL (an appointment's is the field's last
    // byte), so that a damaged record cannot leave a text unterminated.
    char *text = page_text(field_object(i));
    std::memcpy(text, field.data(), field.size());
    const bool appointment = i >= appointment_field(0) && i < note_field(0);
    text[appointment ? field.size() - 1 : field.size()] = 0;
  }
}

WORD transfer_day_record(WORD handle, WORD direction) {
  static std::uint8_t image[kRecordBytes];
  if (direction == 0) {
    encode_day_record(day_page_record(), g_scramble_key.data(), image);
    // A failed or short write has been reported by guarded_write.
    return guarded_write(handle, kRecordBytes, image) != 0 ? 1 : 0;
  }
  const dos::Result read = guarded_read(handle, kRecordBytes, image);
  if (read.failed) return 0;
  // A record cut short by the end of the file keeps its whole fields; the rest is empty.
  std::uint16_t got = read.value < kRecordBytes ? read.value : kRecordBytes;
  if (got < kRecordBytes) clear_day_page();
  DayRecord record = day_page_record();
  decode_day_record(std::span<const std::uint8_t>(image, got), g_scramble_key.data(), record);
  show_day_record(record);
  return 1;
}

void clear_day_page() {
  for (int i = 0; i < kSlotsPerDay; ++i) {
    clear_text(static_cast<WORD>(calobj::kFirstAppointment + i));
    clear_text(static_cast<WORD>(calobj::kFirstAlarm + i));
    clear_text(static_cast<WORD>(calobj::kFirstSlotTime + i));
    obj_text_set(g_trees.day_page_dialog, static_cast<WORD>(calobj::kFirstSlotTime + i),
                 default_slot_time(i));
  }
  for (int i = 0; i < kReminders; ++i)
    clear_text(static_cast<WORD>(calobj::kFirstReminder + i));
  for (int i = 0; i < kNoteLines; ++i)
    clear_text(static_cast<WORD>(calobj::kFirstNote + i));
  std::memset(g_storage.given_flags, 0, sizeof g_storage.given_flags);
}

bool day_page_is_empty() {
  for (int i = 0; i < kSlotsPerDay; ++i) {
    if (page_text(static_cast<WORD>(calobj::kFirstAppointment + i))[0] != 0) return false;
    if (page_text(static_cast<WORD>(calobj::kFirstAlarm + i))[0] != 0) return false;
  }
  for (int i = 0; i < kReminders; ++i)
    if (page_text(static_cast<WORD>(calobj::kFirstReminder + i))[0] != 0) return false;
  for (int i = 0; i < kNoteLines; ++i)
    if (page_text(static_cast<WORD>(calobj::kFirstNote + i))[0] != 0) return false;
  return true;
}

// [SECTION] Agenda files

namespace {

WORD load_page(WORD handle, WORD day) {
  int slot = find_day(day); // the first entry wins when a damaged directory names a day twice
  if (slot < 0) {
    clear_day_page();
    return 1;
  }
  if (!guarded_seek(handle, slot_offset(slot)) || transfer_day_record(handle, 1) == 0) {
    clear_day_page();
    return 0;
  }
  return 1;
}

WORD store_page(WORD handle, WORD day) {
  int slot = find_day(day);
  bool changed = false;
  // A damaged directory may name the day more than once: the first entry is the day.
  for (int e = slot + 1; slot >= 0 && e < kDirectoryEntries; ++e) {
    if (g_storage.directory[e] == static_cast<std::uint16_t>(day)) {
      g_storage.directory[e] = 0;
      changed = true;
    }
  }
  bool empty = day_page_is_empty();
  if (slot < 0 && !empty) {
    slot = find_day(0);
    if (slot < 0) {
      // Neither the day nor a free slot: only a damaged file looks like this.
      form_alert(1, kDamagedDirectoryAlert);
      return 0;
    }
    g_storage.directory[slot] = static_cast<std::uint16_t>(day);
    changed = true;
  }
  if (empty) {
    if (slot >= 0) {
      g_storage.directory[slot] = 0;
      changed = true;
    }
  } else {
    // Nothing is named in the directory unless its record is on the disk.
    if (!guarded_seek(handle, slot_offset(slot)) || transfer_day_record(handle, 0) == 0) return 0;
  }
  if (!directory_empty() && (changed || !empty)) {
    static std::uint8_t bytes[kDirectoryBytes];
    SlotDirectory directory;
    std::memcpy(directory.day, g_storage.directory, sizeof directory.day);
    encode_directory(directory, bytes);
    if (!guarded_seek(handle, 0) || guarded_write(handle, kDirectoryBytes, bytes) == 0) return 0;
  }
  return 1;
}

} // namespace

WORD access_day_page(WORD year, WORD month, WORD day, WORD agenda, WORD direction) {
  const PageId page{year, month, day, agenda};
  if (direction == 0 && g_storage.unreadable_page && g_storage.unreadable == page) {
    // Its load failed: the dialog does not hold this day, so writing it would lose the day.
    // What was typed on the empty page shown instead is not stored; the user is told.
    if (!day_page_is_empty()) form_alert(1, kUnreadPageAlert);
    return 0;
  }
  if (direction == 1) g_storage.unreadable_page = false;
  auto mark_unreadable = [&] {
    if (direction == 1) {
      g_storage.unreadable_page = true;
      g_storage.unreadable = page;
    }
  };

  make_agenda_file_name(year, month, day, agenda);
  dos::Result opened = dos::dos_open(g_calendar.agenda_path, 2);
  if (direction == 1 && opened.error() == dos::ERROR_ACCESS_DENIED) {
    // A read-only file or drive: the page can still be shown.
    opened = dos::dos_open(g_calendar.agenda_path, 0);
  }
  bool open = !opened.failed;
  bool existed = open;
  if (!open) {
    std::uint16_t code = opened.error();
    if (code != dos::ERROR_FILE_NOT_FOUND) {
      form_error(static_cast<WORD>(code));
      // The page shown is empty, never the day shown before under this date.
      if (direction == 1) clear_day_page();
      mark_unreadable();
      return 0;
    }
    if (direction == 0 && !day_page_is_empty()) {
      opened = dos::dos_create(g_calendar.agenda_path, 0);
      open = !opened.failed;
      // The page was not stored; say so rather than lose it quietly.
      report_dos_error(opened);
    }
    std::memset(g_storage.directory, 0, sizeof g_storage.directory);
  }
  const WORD handle = static_cast<WORD>(opened.value);

  bool directory_read = true;
  if (existed) {
    static std::uint8_t bytes[kDirectoryBytes];
    const dos::Result read = guarded_read(handle, kDirectoryBytes, bytes);
    if (read.failed) {
      directory_read = false;
    } else {
      // A file cut short (a crash right after its creation) has free entries from there on.
      std::uint16_t got = read.value < kDirectoryBytes ? read.value : kDirectoryBytes;
      const SlotDirectory directory = decode_directory(std::span<const std::uint8_t>(bytes, got));
      std::memcpy(g_storage.directory, directory.day, sizeof g_storage.directory);
    }
  }
  if (!open || !directory_read) {
    clear_day_page();
    if (open) guarded_close(handle);
    if (!directory_read) mark_unreadable();
    return 0;
  }

  WORD result = direction == 1 ? load_page(handle, day) : store_page(handle, day);
  if (result == 0) mark_unreadable();
  if (!guarded_close(handle)) result = 0;
  if (directory_empty()) {
    dos::dos_delete(g_calendar.agenda_path);
  }
  return result;
}

// [SECTION] Settings

bool read_settings_from(WORD handle) {
  static std::uint8_t image[kSettingsBytes];
  const dos::Result read = dos::dos_read(static_cast<std::uint16_t>(handle), kSettingsBytes, image);
  if (read.failed || read.value != kSettingsBytes) return false;
  g_storage.settings = decode_settings(image);
  // The first agenda cannot be deleted; a file that says otherwise is damaged.
  if (g_storage.settings.entries[0].in_use == 0) g_storage.settings.entries[0].in_use = 1;
  return true;
}

WORD write_settings() {
  SettingsRecord &record = g_storage.settings;
  record.date_stamp = date_stamp_today();
  record.enabled = static_cast<std::uint16_t>(g_window.alarm_enabled);

  static std::uint8_t image[kSettingsBytes];
  encode_settings(record, image);
  make_agenda_file_name(0, 0, 0, 0);
  // Overwrite the existing file in one write: emptying it first would leave an empty
  // catalogue behind if the program stopped in between.
  dos::Result opened = dos::dos_open(g_calendar.agenda_path, 2);
  bool created = false;
  if (opened.failed) {
    if (opened.error() == dos::ERROR_FILE_NOT_FOUND) {
      opened = dos::dos_create(g_calendar.agenda_path, 0);
      created = !opened.failed;
    }
    if (opened.failed) {
      form_alert(1, kSettingsAlert);
      return 0;
    }
  }
  const std::uint16_t handle = opened.value;
  const dos::Result write = dos::dos_write(handle, kSettingsBytes, image);
  bool written = !write.failed && write.value == kSettingsBytes;
  if (dos::dos_close(handle).failed) written = false;
  if (!written) {
    // A settings file made just now and not filled (a full disk) goes again: the next
    // start then finds none, as before, rather than a damaged one.
    if (created) dos::dos_delete(g_calendar.agenda_path);
    form_alert(1, kSettingsAlert);
    return 0;
  }
  return 1;
}

void read_settings() {
  make_agenda_file_name(0, 0, 0, 0);
  const dos::Result opened = dos::dos_open(g_calendar.agenda_path, 0);
  if (opened.failed) {
    if (opened.error() == dos::ERROR_FILE_NOT_FOUND) write_settings();
    return;
  }
  read_settings_from(static_cast<WORD>(opened.value));
  dos::dos_close(opened.value);
}

namespace {

// A new daily alarm time, kept only when the settings file takes it.
void set_alarm_time(std::uint16_t time) {
  SettingsRecord &record = g_storage.settings;
  const SettingsRecord before = record;
  record.alarm_time = time;
  record.given = 0;
  record.date_stamp = date_stamp_today();
  if (write_settings() == 0) record = before;
}

} // namespace

void set_alarm_hour(WORD hour) {
  set_alarm_time(static_cast<std::uint16_t>(hour * 256 + (g_storage.settings.alarm_time & 0xFF)));
}

void set_alarm_minute(WORD minute) {
  set_alarm_time(static_cast<std::uint16_t>((g_storage.settings.alarm_time & 0xFF00) + minute));
}

} // namespace calendar
