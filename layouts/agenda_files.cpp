// The codecs of the agenda file's directory and day records, and of the settings file.
#include "layouts/agenda_files.h"

#include <algorithm>
#include <cstring>

namespace calfile {

// Entry e goes to bytes 2e and 2e + 1, low byte first, so entry 3 fills bytes 6 and 7.
void encode_directory(const SlotDirectory &directory,
                      std::span<std::uint8_t, kDirectoryBytes> out) {
  for (int e = 0; e < kDirectoryEntries; ++e)
    put_le16(out, static_cast<std::size_t>(2 * e), directory.day[e]);
}

// Takes input of any length and ignores bytes past kDirectoryBytes. Five bytes give entries 0 and
// 1 whole, entry 2 with a zero high byte, and zeros from there on.
SlotDirectory decode_directory(std::span<const std::uint8_t> in) {
  // Bytes the file does not hold read as zeros.
  std::uint8_t bytes[kDirectoryBytes] = {};
  std::copy_n(in.begin(), std::min<std::size_t>(in.size(), kDirectoryBytes), bytes);
  SlotDirectory directory;
  for (int e = 0; e < kDirectoryEntries; ++e)
    directory.day[e] =
        get_le16(std::span<const std::uint8_t>(bytes), static_cast<std::size_t>(2 * e));
  return directory;
}

// Only the slot times are filled in; the other fields keep the values DayRecord itself starts
// with.
DayRecord empty_day_record() {
  DayRecord record;
  for (int i = 0; i < kSlotsPerDay; ++i)
    std::memcpy(record.slot_times[i], kDefaultSlotTimes[i], kTimeFieldBytes);
  return record;
}

// The tests run in ascending field order, so each needs only an upper bound, and moving one would
// send numbers to the wrong group. The third alarm, alarm_field(0) + 2, lands at kAlarmTimesOffset
// + 2 * kTimeFieldBytes. The index is not range-checked: a number past the last field would give
// an offset beyond the record.
DayField day_field(int index) {
  if (index == kGivenField) return {kGivenFlagsOffset, kGivenFlagsBytes, false};
  if (index < reminder_field(0))
    return {kAlarmTimesOffset + (index - alarm_field(0)) * kTimeFieldBytes, kTimeFieldBytes, true};
  if (index < slot_time_field(0))
    return {kReminderTimesOffset + (index - reminder_field(0)) * kTimeFieldBytes, kTimeFieldBytes,
            true};
  if (index < appointment_field(0))
    return {kSlotTimesOffset + (index - slot_time_field(0)) * kTimeFieldBytes, kTimeFieldBytes,
            true};
  if (index < note_field(0))
    return {kAppointmentsOffset + (index - appointment_field(0)) * kAppointmentFieldBytes,
            kAppointmentFieldBytes, true};
  return {kNotesOffset + (index - note_field(0)) * kNoteFieldBytes, kNoteFieldBytes, true};
}

namespace {

// The fields lie in the record in file order without gaps, as the struct's members do.
static_assert(sizeof(DayRecord) == kRecordBytes);
// day_field_bytes adds file offsets to a DayRecord's address, so a member that moves has to stop
// the build here.
static_assert(offsetof(DayRecord, alarms) == kAlarmTimesOffset);
static_assert(offsetof(DayRecord, reminders) == kReminderTimesOffset);
static_assert(offsetof(DayRecord, slot_times) == kSlotTimesOffset);
static_assert(offsetof(DayRecord, appointments) == kAppointmentsOffset);
static_assert(offsetof(DayRecord, notes) == kNotesOffset);

} // namespace

// The span points into the record itself: writes through it change the record, and it must not
// outlive it.
std::span<std::uint8_t> day_field_bytes(DayRecord &record, int index) {
  const DayField f = day_field(index);
  return {reinterpret_cast<std::uint8_t *>(&record) + f.offset, static_cast<std::size_t>(f.bytes)};
}

std::span<const std::uint8_t> day_field_bytes(const DayRecord &record, int index) {
  const DayField f = day_field(index);
  return {reinterpret_cast<const std::uint8_t *>(&record) + f.offset,
          static_cast<std::size_t>(f.bytes)};
}

// Works on the copy in out, so the caller's record stays unscrambled.
void encode_day_record(const DayRecord &record, ScrambleKeyBytes key,
                       std::span<std::uint8_t, kRecordBytes> out) {
  for (int i = 0; i < kRecordFields; ++i) {
    const DayField f = day_field(i);
    const auto plain = day_field_bytes(record, i);
    const auto field = out.subspan(static_cast<std::size_t>(f.offset), plain.size());
    std::copy(plain.begin(), plain.end(), field.begin());
    // The given flags are binary: a zero byte there ends nothing and must not clear the bytes
    // after it.
    if (f.text) {
      // Bytes after a text's NUL mean nothing; they are stored as zeros.
      auto nul = std::find(field.begin(), field.end(), std::uint8_t{0});
      // Without a NUL, the search ends at the field's end and nothing is cleared. This comes
      // before the scrambling, after which a zero byte no longer marks the end of the text.
      std::fill(nul, field.end(), std::uint8_t{0});
    }
    scramble_field_with_key(field, key);
  }
}

// Returns how many fields were read, kRecordFields for a whole record. Fields the input lacks keep
// what the record held before, so the caller chooses their defaults by what it passes in.
int decode_day_record(std::span<const std::uint8_t> in, ScrambleKeyBytes key, DayRecord &record) {
  int read = 0;
  for (int i = 0; i < kRecordFields; ++i) {
    const DayField f = day_field(i);
    // A field counts only when it is there in full: one of 6 bytes at offset 20 needs 26 bytes of
    // input, and with 25 it is skipped.
    if (static_cast<std::size_t>(f.offset + f.bytes) > in.size()) continue;
    const auto plain = day_field_bytes(record, i);
    const auto stored = in.subspan(static_cast<std::size_t>(f.offset), plain.size());
    std::copy(stored.begin(), stored.end(), plain.begin());
    // The same call as in encode_day_record, so reading back relies on a second pass with the same
    // key undoing the first.
    scramble_field_with_key(plain, key);
    ++read;
  }
  return read;
}

// The zero fill comes first so that bytes no field covers have a fixed value in the file.
void encode_settings(const SettingsRecord &record, std::span<std::uint8_t, kSettingsBytes> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  put_le16(out, kAlarmTimeOffset, record.alarm_time);
  put_le16(out, kDateStampOffset, record.date_stamp);
  put_le16(out, kGivenOffset, record.given);
  put_le16(out, kEnabledOffset, record.enabled);
  for (int i = 0; i < kCatalogueEntries; ++i)
    encode_settings_entry(record.entries[i], out.subspan(entry_offset(i)).first<kEntryBytes>());
}

void encode_settings_entry(const CatalogueEntry &entry, std::span<std::uint8_t, kEntryBytes> out) {
  std::memcpy(out.data() + kEntryNameOffset, entry.name, kEntryNameBytes);
  put_le16(out, kEntryInUseOffset, entry.in_use);
  out[kEntrySpareOffset] = entry.spare;
}

// The span's fixed size makes the caller supply all kSettingsBytes; a short read has to be padded
// before the call.
SettingsRecord decode_settings(std::span<const std::uint8_t, kSettingsBytes> in) {
  SettingsRecord record;
  record.alarm_time = get_le16(in, kAlarmTimeOffset);
  record.date_stamp = get_le16(in, kDateStampOffset);
  record.given = get_le16(in, kGivenOffset);
  record.enabled = get_le16(in, kEnabledOffset);
  for (int i = 0; i < kCatalogueEntries; ++i) {
    const std::size_t at = entry_offset(i);
    CatalogueEntry &entry = record.entries[i];
    std::memcpy(entry.name, in.data() + at + kEntryNameOffset, kEntryNameBytes);
    entry.name[kEntryNameBytes - 1] = 0; // a damaged name cannot run past its 8 characters
    entry.in_use = get_le16(in, at + kEntryInUseOffset);
    entry.spare = in[at + kEntrySpareOffset];
  }
  return record;
}

} // namespace calfile
