// The calendar's two file formats, byte for byte: the agenda file (one per agenda and
// month) and the 80-byte settings file. Every offset and size is named here once; the
// storage reads and writes them only through these constants and the LE helpers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/le_bytes.h"

namespace calfile {

// [SECTION] Little-endian helpers over byte arrays
using le_bytes::get_le16;
using le_bytes::put_le16;

// [SECTION] Agenda file AA99MMYY
// 0: slot directory, 32 LE16 day numbers (0 = free); 64 + 810 s: slot s holding one day record.

inline constexpr int kDirectoryEntries = 32;
inline constexpr int kDirectoryBytes = 64;
inline constexpr int kSlotBytes = 810; // the record and one byte that is never written
inline constexpr int kRecordBytes = 809;
static_assert(kDirectoryBytes == kDirectoryEntries * 2);

inline constexpr std::uint32_t slot_offset(int slot) {
  return static_cast<std::uint32_t>(kDirectoryBytes) +
         static_cast<std::uint32_t>(kSlotBytes) * static_cast<std::uint32_t>(slot);
}
static_assert(slot_offset(0) == 64 && slot_offset(31) == 64 + 810 * 31);

// Day record, fields in file order. Each field is scrambled on its own.
inline constexpr int kSlotsPerDay = 11;
inline constexpr int kReminders = 3;
inline constexpr int kAlarmsPerDay = kSlotsPerDay + kReminders; // 14 given flags
inline constexpr int kNoteLines = 6;

inline constexpr int kTimeFieldBytes = 4;         // HHMM, no NUL when all four are typed
inline constexpr int kAppointmentFieldBytes = 31; // 30 characters and the NUL
inline constexpr int kNoteFieldBytes = 59;        // 59 characters, no NUL when full

inline constexpr int kGivenFlagsOffset = 0;
inline constexpr int kGivenFlagsBytes = kAlarmsPerDay;
inline constexpr int kAlarmTimesOffset = kGivenFlagsOffset + kGivenFlagsBytes;
inline constexpr int kReminderTimesOffset = kAlarmTimesOffset + kSlotsPerDay * kTimeFieldBytes;
inline constexpr int kSlotTimesOffset = kReminderTimesOffset + kReminders * kTimeFieldBytes;
inline constexpr int kAppointmentsOffset = kSlotTimesOffset + kSlotsPerDay * kTimeFieldBytes;
inline constexpr int kNotesOffset = kAppointmentsOffset + kSlotsPerDay * kAppointmentFieldBytes;
inline constexpr int kRecordEnd = kNotesOffset + kNoteLines * kNoteFieldBytes;

static_assert(kAlarmTimesOffset == 14);
static_assert(kReminderTimesOffset == 58);
static_assert(kSlotTimesOffset == 70);
static_assert(kAppointmentsOffset == 114);
static_assert(kNotesOffset == 455);
static_assert(kRecordEnd == kRecordBytes);

// The slot times of an empty day page: 8 to 18 o'clock, 8 and 9 with a leading blank.
inline constexpr const char *kDefaultSlotTimes[kSlotsPerDay] = {
    " 800", " 900", "1000", "1100", "1200", "1300", "1400", "1500", "1600", "1700", "1800"};

// Fields in file order: 1 flag block + 11 alarm times + 3 reminders + 11 slot times +
// 11 appointment lines + 6 note lines.
inline constexpr int kRecordFields =
    1 + kSlotsPerDay + kReminders + kSlotsPerDay + kSlotsPerDay + kNoteLines;
static_assert(kRecordFields == 43);

// Field scramble: byte i < n - 1 of an n-byte field is XORed with key[i] and (n + i) mod 256;
// the last byte is stored plain. The longest field (a note, 59 bytes) uses 58 key bytes.
inline constexpr int kLongestScramble = kNoteFieldBytes - 1; // key bytes a field can use
static_assert(kLongestScramble == 58);

// Our scramble key, the default of the setting: files written with it read back only with it.
inline constexpr std::array<std::uint8_t, kLongestScramble> kStandardScrambleKey = {
    0x94, 0xE3, 0x0C, 0x08, 0x1C, 0x3C, 0x5C, 0x51, 0x28, 0xBC, 0x97, 0xE9, 0x64, 0x92, 0xBB,
    0x54, 0xF5, 0x8B, 0xBE, 0x99, 0xEC, 0x13, 0x6D, 0x16, 0x5A, 0xF6, 0xB5, 0xDD, 0xE2, 0x58,
    0x36, 0xA2, 0xC2, 0xC5, 0xFC, 0xD5, 0x04, 0xAD, 0x88, 0xBD, 0x7A, 0x45, 0xB6, 0xAC, 0xCD,
    0x10, 0x4A, 0x36, 0x12, 0x52, 0x54, 0x50, 0x60, 0x47, 0xF0, 0x02, 0xAF, 0x07,
};

// The scramble of one n-byte field with a given key (kLongestScramble bytes), in place; its
// own inverse. For readers that hold the key themselves rather than the calendar's setting.
inline void scramble_field_with_key(std::span<std::uint8_t> field, const std::uint8_t *key) {
  const int n = static_cast<int>(field.size());
  for (int i = 0; i + 1 < n && i < kLongestScramble; ++i)
    field[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(field[static_cast<std::size_t>(i)] ^ key[i] ^ ((n + i) & 0xFF));
}

// [SECTION] Settings file 00000100, 80 bytes

inline constexpr int kSettingsBytes = 80;
inline constexpr int kAlarmTimeOffset = 0; // LE16 hour * 256 + minute
inline constexpr int kDateStampOffset = 2; // LE16 month * 256 + day, month 1..12
inline constexpr int kGivenOffset = 4;     // LE16 1 = today's daily alarm announced
inline constexpr int kEnabledOffset = 6;   // LE16 1 = daily alarm on
inline constexpr int kCatalogueOffset = 8; // six entries of 12 bytes
inline constexpr int kCatalogueEntries = 6;
inline constexpr int kEntryBytes = 12;
inline constexpr int kEntryNameOffset = 0; // up to 8 characters and the NUL
inline constexpr int kEntryNameBytes = 9;
inline constexpr int kEntryInUseOffset = 9;  // LE16 1 in use, 0 free
inline constexpr int kEntrySpareOffset = 11; // not used; kept as the record holds it

static_assert(kCatalogueOffset + kCatalogueEntries * kEntryBytes == kSettingsBytes);
// The catalogue before a settings file is read: these names, only the first in use.
inline constexpr const char *kDefaultAgendaNames[kCatalogueEntries] = {
    "STANDARD", "AGENDA 2", "AGENDA 3", "AGENDA 4", "AGENDA 5", "AGENDA 6"};
static_assert(kEntryInUseOffset == kEntryNameOffset + kEntryNameBytes);
static_assert(kEntrySpareOffset + 1 == kEntryBytes);

inline constexpr std::size_t entry_offset(int entry) {
  return static_cast<std::size_t>(kCatalogueOffset + kEntryBytes * entry);
}

// [SECTION] Records as values, and their codecs

// The slot directory: the day of each slot, 0 for a free one.
struct SlotDirectory {
  std::uint16_t day[kDirectoryEntries] = {};
};
void encode_directory(const SlotDirectory &directory, std::span<std::uint8_t, kDirectoryBytes> out);
// The directory in the first 64 bytes of `in`; bytes a file cut short lacks read as zeros.
SlotDirectory decode_directory(std::span<const std::uint8_t> in);

// A day record in plain text: each field's bytes as stored, before the scramble. A text
// shorter than its field ends with a NUL; a time or a note that fills its field has none.
struct DayRecord {
  std::uint8_t given[kGivenFlagsBytes] = {}; // 0 to come, 65 announced
  char alarms[kSlotsPerDay][kTimeFieldBytes] = {};
  char reminders[kReminders][kTimeFieldBytes] = {};
  char slot_times[kSlotsPerDay][kTimeFieldBytes] = {};
  char appointments[kSlotsPerDay][kAppointmentFieldBytes] = {};
  char notes[kNoteLines][kNoteFieldBytes] = {};
};
// A day page with nothing on it: the default slot times, everything else empty.
DayRecord empty_day_record();

// The fields of a record in file order: where each lies and how many bytes it has, and
// whether it is a text (whose bytes after the NUL are written as zeros).
struct DayField {
  int offset;
  int bytes;
  bool text;
};
DayField day_field(int index); // 0 .. kRecordFields - 1
// The field of each part of the record: the flags, or line i of a kind.
inline constexpr int kGivenField = 0;
inline constexpr int alarm_field(int i) {
  return 1 + i;
}
inline constexpr int reminder_field(int i) {
  return 1 + kSlotsPerDay + i;
}
inline constexpr int slot_time_field(int i) {
  return 1 + kSlotsPerDay + kReminders + i;
}
inline constexpr int appointment_field(int i) {
  return 1 + 2 * kSlotsPerDay + kReminders + i;
}
inline constexpr int note_field(int i) {
  return 1 + 3 * kSlotsPerDay + kReminders + i;
}
static_assert(note_field(kNoteLines - 1) == kRecordFields - 1);

// The plain bytes of field `index` in a record.
std::span<std::uint8_t> day_field_bytes(DayRecord &record, int index);
std::span<const std::uint8_t> day_field_bytes(const DayRecord &record, int index);

using ScrambleKeyBytes = const std::uint8_t *; // kLongestScramble bytes

// The record as stored: each text with zeros after its NUL, each field scrambled with key.
void encode_day_record(const DayRecord &record, ScrambleKeyBytes key,
                       std::span<std::uint8_t, kRecordBytes> out);
// The fields that lie whole within `in` (a record cut short by the end of its file holds
// fewer), unscrambled with key; the other fields of `record` stay as they were. Gives the
// number of fields read.
int decode_day_record(std::span<const std::uint8_t> in, ScrambleKeyBytes key, DayRecord &record);

// The settings record: the daily alarm and the agenda catalogue.
struct CatalogueEntry {
  char name[kEntryNameBytes] = {}; // up to 8 characters, NUL-terminated
  std::uint16_t in_use = 0;
  std::uint8_t spare = 0; // byte 11 of the entry: unused, kept as read
};
// Entry i before a settings file is read: the default name, only the first in use.
constexpr CatalogueEntry default_catalogue_entry(int i) {
  CatalogueEntry entry{};
  for (int k = 0; kDefaultAgendaNames[i][k] != 0; ++k)
    entry.name[k] = kDefaultAgendaNames[i][k];
  entry.in_use = i == 0 ? 1 : 0;
  return entry;
}
struct SettingsRecord {
  std::uint16_t alarm_time = 0; // hour * 256 + minute
  std::uint16_t date_stamp = 0; // month * 256 + day of the last write
  std::uint16_t given = 0;      // 1: today's daily alarm has been announced
  std::uint16_t enabled = 0;    // 1: daily alarm on
  CatalogueEntry entries[kCatalogueEntries] = {
      default_catalogue_entry(0), default_catalogue_entry(1), default_catalogue_entry(2),
      default_catalogue_entry(3), default_catalogue_entry(4), default_catalogue_entry(5)};
  static_assert(kCatalogueEntries == 6);
};
// Every field as it stands; a name's bytes after its NUL are written as they are.
void encode_settings_entry(const CatalogueEntry &entry, std::span<std::uint8_t, kEntryBytes> out);
void encode_settings(const SettingsRecord &record, std::span<std::uint8_t, kSettingsBytes> out);
// The stored values as they are; a name is cut at 8 characters.
SettingsRecord decode_settings(std::span<const std::uint8_t, kSettingsBytes> in);

// [SECTION] File names: the agenda directory (20 characters) and an 8-character name.
inline constexpr int kAgendaDirectoryChars = 20;
inline constexpr int kFileNameChars = 8;

} // namespace calfile
