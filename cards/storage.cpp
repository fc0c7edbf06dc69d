// Card-file storage: names, opening with creation, records, the free list, the index's
// replacement through N.TMP and the catalogue file.
//
// [SECTION] Names
// [SECTION] Opening and closing
// [SECTION] Records
// [SECTION] Free list
// [SECTION] Index rebuild
// [SECTION] Catalogue file
#include "cards/storage.h"

#include <cstring>

#include "cards/catalogue.h"
#include "layouts/card_file_names.h"
#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/dos_calls.h"
#include "shell/helpers.h"

namespace cards {

using namespace shell;

namespace cf = card_files;

namespace {

CardStoreState &store() {
  return g_card_store;
}

std::span<std::uint8_t> bytes_of(char *p, std::size_t n) {
  return {reinterpret_cast<std::uint8_t *>(p), n};
}
template <std::size_t N> std::span<std::uint8_t, N> bytes_of(char *p) {
  return std::span<std::uint8_t, N>(reinterpret_cast<std::uint8_t *>(p), N);
}

// Appends src to the NUL-terminated text in dst without passing dst's capacity.
void append_bounded(char *dst, std::size_t capacity, const char *src) {
  std::size_t i = std::strlen(dst);
  while (*src != 0 && i + 1 < capacity)
    dst[i++] = *src++;
  dst[i] = 0;
}

// Copies a text of at most `field` bytes (NUL included) and zeros the rest of the field.
void copy_field(char *dst, const char *src, int field) {
  int i = 0;
  for (; i < field - 1 && src[i] != 0; ++i)
    dst[i] = src[i];
  for (; i < field; ++i)
    dst[i] = 0;
}

} // namespace

const char *alert_read_only() {
  return DK("[1][Kartoteket er skrivebeskyttet |og kan ikke ændres.][ OK ]");
}
WORD card_file_writable() {
  if (!store().read_only) return 1;
  form_alert(1, alert_read_only());
  return 0;
}

const char *alert_free_list_unusable() {
  return DK("[3][Listen over ledige kort |kan ikke bruges.|Kartoteket er ikke ændret.][ OK ]");
}

// [SECTION] Names

void card_file_name(CardFileKind kind) {
  static constexpr const char *kExtensions[] = {"DTA", "NDX", "TMP", "FRE"};
  char *name = store().name_buffer;
  name[0] = 0;
  append_bounded(name, cf::kNameBufferBytes, store().directory);
  append_bounded(name, cf::kNameBufferBytes, store().slots[g_card_catalogue.current_slot].name);
  append_bounded(name, cf::kNameBufferBytes, ".");
  append_bounded(name, cf::kNameBufferBytes, kExtensions[static_cast<int>(kind)]);
}

void catalogue_file_name(char *buffer) {
  buffer[0] = 0;
  append_bounded(buffer, cf::kEntryBufferBytes, store().directory);
  append_bounded(buffer, cf::kEntryBufferBytes, cf::kInfofileName);
}

// A typed name must not be a DOS device either: its files would be the device.
WORD card_file_name_is_safe(const char *name) {
  return card_file_name_chars_ok(name, false) && !dos::names::device_name(name) ? 1 : 0;
}

WORD stored_card_file_name_is_safe(const char *name) {
  return card_file_name_chars_ok(name, true);
}

// [SECTION] Opening and closing

namespace {

// Opens a file of the card file for reading and writing (for reading only when writing is
// refused: `read_only`), creating it when it does not exist. A failed create is reported
// and never taken for a handle.
WORD open_or_create(CardFileKind kind, WORD &handle, bool &created, WORD &read_only) {
  created = false;
  read_only = 0;
  card_file_name(kind);
  dos::Result opened = dos::dos_open(store().name_buffer, 2);
  if (opened.error() == dos::ERROR_ACCESS_DENIED) {
    opened = dos::dos_open(store().name_buffer, 0);
    if (!opened.failed) read_only = 1;
    if (opened.failed) opened.value = dos::ERROR_ACCESS_DENIED;
  }
  if (opened.failed) {
    if (opened.error() != dos::ERROR_FILE_NOT_FOUND) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
    opened = dos::dos_create(store().name_buffer, 0);
    if (opened.failed) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
    created = true;
  }
  handle = static_cast<WORD>(opened.value);
  return 1;
}

// 1 when the open file ends exactly at `size` bytes (size ≥ 1).
bool file_size_is(std::uint16_t handle, std::uint32_t size) {
  std::uint8_t probe[2];
  if (dos::dos_seek(handle, size - 1).failed) return false;
  const dos::Result read = dos::dos_read(handle, 2, probe);
  return !read.failed && read.value == 1;
}

// 1 when the open file holds at least `size` bytes.
bool file_holds(std::uint16_t handle, std::uint32_t size) {
  std::uint8_t probe[1];
  if (dos::dos_seek(handle, size - 1).failed) return false;
  const dos::Result read = dos::dos_read(handle, 1, probe);
  return !read.failed && read.value == 1;
}

// The largest count up to `claimed` of items 1 .. count that the open file holds in whole;
// item k ends where item k + 1 starts (`start_of`).
std::uint32_t whole_items(std::uint16_t handle, std::uint32_t claimed,
                          std::uint32_t (*start_of)(std::uint32_t)) {
  if (claimed == 0 || file_holds(handle, start_of(claimed + 1))) return claimed;
  std::uint32_t low = 0, high = claimed - 1;
  while (low < high) {
    std::uint32_t mid = (low + high + 1) / 2;
    if (file_holds(handle, start_of(mid + 1)))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

// The card count that the index file can back: the header's count unless the file
// ends before that many entries (a damaged or half-written file).
WORD bounded_card_count(std::uint16_t handle, std::uint16_t claimed) {
  std::uint32_t count = claimed > cf::kMaxCards ? cf::kMaxCards : claimed;
  return static_cast<WORD>(whole_items(handle, count, cf::index_record_offset));
}

// A crash between deleting N.NDX and renaming N.TMP, or a rename the host refused, leaves
// the whole new index in N.TMP. When N.TMP is complete (its size matches its header's
// count) it becomes N.NDX: 1. 0 when there is no complete N.TMP; -1, with the DOS error in
// `code`, when there is one that could not be renamed: it is the card file's index, and
// nothing may be made in its place.
int recover_index_from_temporary(std::uint16_t &code) {
  card_file_name(CardFileKind::temporary);
  const dos::Result opened = dos::dos_open(store().name_buffer, 0);
  if (opened.failed) return 0;
  const std::uint16_t h = opened.value;
  std::uint8_t header[2] = {};
  const dos::Result read = dos::dos_read(h, 2, header);
  bool complete = false;
  if (!read.failed && read.value == 2) {
    std::uint16_t count = cf::decode_index_header(header);
    complete = count <= cf::kMaxCards && file_size_is(h, cf::index_record_offset(count + 1u));
  }
  dos::dos_close(h);
  if (!complete) return 0;
  std::memcpy(store().entry_buffer, store().name_buffer, cf::kEntryBufferBytes);
  card_file_name(CardFileKind::index);
  const dos::Result renamed = dos::dos_rename(store().entry_buffer, store().name_buffer);
  code = renamed.error();
  return renamed.failed ? -1 : 1;
}

// A crash between the two files of an add or a delete can leave the free list's top
// naming a record that the index names too; such a top is dropped from the list.
void check_free_list() {
  auto &s = store();
  s.free_list_check_due = 0;
  card_file_name(CardFileKind::free_list);
  const dos::Result opened = dos::dos_open(s.name_buffer, 2);
  if (opened.failed) return;
  const std::uint16_t h = opened.value;
  std::uint8_t word[2] = {};
  const dos::Result count_read = dos::dos_read(h, 2, word);
  std::int16_t count = static_cast<std::int16_t>(cf::decode_free_word(word));
  bool drop = false;
  if (!count_read.failed && count > 0 &&
      !dos::dos_seek(h, cf::free_word_offset(static_cast<std::uint32_t>(count))).failed) {
    const dos::Result top_read = dos::dos_read(h, 2, word);
    if (!top_read.failed && top_read.value == 2) {
      WORD top = static_cast<WORD>(cf::decode_free_word(word));
      bool readable = seek_index_entry(1);
      for (int p = 1; readable && p <= s.card_count && !drop; ++p) {
        readable = read_next_index_entry();
        drop = readable && entry_record() == top;
      }
    }
  }
  if (drop) {
    cf::encode_free_word(static_cast<std::uint16_t>(count - 1), word);
    if (!dos::dos_seek(h, 0).failed) guarded_write(static_cast<WORD>(h), 2, word);
  }
  dos::dos_close(h);
}

} // namespace

WORD open_data_file() {
  auto &s = store();
  if (s.data_open) return 1;
  bool created = false;
  s.data_created = 0;
  if (!open_or_create(CardFileKind::data, s.data_handle, created, s.data_read_only)) return 0;
  s.data_open = 1;
  s.data_created = created ? 1 : 0;
  return 1;
}

WORD open_index_file() {
  auto &s = store();
  if (s.index_open) return 1;
  card_file_name(CardFileKind::index);
  dos::Result opened = dos::dos_open(s.name_buffer, 2);
  bool created = false;
  s.index_read_only = 0;
  if (opened.error() == dos::ERROR_ACCESS_DENIED) {
    opened = dos::dos_open(s.name_buffer, 0);
    if (!opened.failed) s.index_read_only = 1;
    if (opened.failed) opened.value = dos::ERROR_ACCESS_DENIED;
  }
  if (opened.failed) {
    if (opened.error() != dos::ERROR_FILE_NOT_FOUND) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
    std::uint16_t code = 0;
    const int recovered = recover_index_from_temporary(code);
    if (recovered < 0) {
      form_error(static_cast<WORD>(code));
      return 0;
    }
    if (recovered > 0) {
      card_file_name(CardFileKind::index);
      opened = dos::dos_open(s.name_buffer, 2);
    } else {
      // A new index names no record, so a free list left by a deletion stopped part-way
      // would hand out records twice; it goes with the old index.
      card_file_name(CardFileKind::free_list);
      dos::dos_delete(s.name_buffer);
      card_file_name(CardFileKind::index);
      opened = dos::dos_create(s.name_buffer, 0);
      created = true;
    }
    if (opened.failed) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
  }
  const std::uint16_t h = opened.value;
  s.index_handle = static_cast<WORD>(h);
  s.index_created = created ? 1 : 0;
  if (created) {
    std::memset(s.entry_buffer, 0, sizeof s.entry_buffer);
    cf::encode_index_header(0, bytes_of<cf::kIndexRecordBytes>(s.entry_buffer));
    if (!guarded_write(s.index_handle, cf::kIndexRecordBytes, s.entry_buffer)) {
      // An index without its header is no card file: none is left, and the next opening
      // tries again.
      dos::dos_close(h);
      card_file_name(CardFileKind::index);
      dos::dos_delete(s.name_buffer);
      s.index_created = 0;
      return 0;
    }
    s.card_count = 0;
  }
  WORD count = 0;
  if (guarded_seek(s.index_handle, 0)) {
    WORD n = bytes_read(guarded_read(s.index_handle, cf::kIndexRecordBytes, s.entry_buffer));
    if (n >= 2) {
      auto raw = cf::decode_index_header(bytes_of(s.entry_buffer, 2));
      count = bounded_card_count(h, raw);
    }
  }
  s.card_count = count;
  s.index_open = 1;
  if (s.free_list_check_due) check_free_list();
  return 1;
}

WORD open_card_files() {
  auto &s = store();
  if (s.data_open && s.index_open) return 1;
  WORD data = open_data_file();
  WORD index = open_index_file();
  s.read_only = s.data_read_only || s.index_read_only ? 1 : 0;
  return data && index ? 1 : 0;
}

void close_card_files() {
  auto &s = store();
  if (s.index_open) guarded_close(s.index_handle);
  if (s.data_open) guarded_close(s.data_handle);
  s.index_open = 0;
  s.data_open = 0;
}

// [SECTION] Records

namespace {

char *line_text(int k) {
  return obj_text_ptr(g_trees.card_window_form, static_cast<WORD>(card_form::kFirstLine + k));
}

// The card window's seven lines as a data record.
cf::DataRecord shown_lines() {
  cf::DataRecord lines;
  for (int k = 0; k < cf::kLinesPerCard; ++k)
    std::memcpy(lines.lines[k], line_text(k), cf::kLineBytes);
  return lines;
}

cf::DataImage data_image() {
  return cf::DataImage(store().record_buffer, cf::kDataRecordBytes);
}

WORD write_record_buffer(WORD record) {
  auto &s = store();
  if (record < 0) return 0;
  if (!open_card_files()) return 0;
  if (!guarded_seek(s.data_handle, cf::data_record_offset(static_cast<std::uint32_t>(record))))
    return 0;
  return guarded_write(s.data_handle, cf::kDataRecordBytes, s.record_buffer);
}

} // namespace

void read_card_record(WORD record) {
  auto &s = store();
  if (!s.data_open || record < 0) return;
  if (!guarded_seek(s.data_handle, cf::data_record_offset(static_cast<std::uint32_t>(record))))
    return;
  WORD n = bytes_read(guarded_read(s.data_handle, cf::kDataRecordBytes, s.record_buffer));
  // A record the file does not hold (in whole or in part) leaves those lines as they were.
  cf::DataRecord lines = shown_lines();
  cf::decode_data_record(std::span<const std::uint8_t>(s.record_buffer, n > 0 ? n : 0), lines);
  for (int k = 0; k < cf::kLinesPerCard; ++k) {
    char *line = line_text(k);
    std::memcpy(line, lines.lines[k], cf::kLineBytes);
    line[cf::kTextChars] = 0;
  }
}

WORD write_card_record(WORD record) {
  cf::encode_data_record(shown_lines(), data_image());
  return write_record_buffer(record);
}

WORD write_empty_card_record(WORD record) {
  cf::encode_data_record(cf::DataRecord{}, data_image());
  return write_record_buffer(record);
}

WORD seek_index_entry(WORD position) {
  auto &s = store();
  return s.index_open && guarded_seek(s.index_handle, cf::index_record_offset(
                                                          static_cast<std::uint32_t>(position)));
}

WORD read_index_entry(WORD position) {
  if (!seek_index_entry(position)) {
    std::memset(store().entry_buffer, 0, cf::kIndexRecordBytes);
    return 0;
  }
  return read_next_index_entry();
}

const char *entry_title() {
  return store().entry_buffer + cf::kEntryTitleOffset;
}

WORD entry_record() {
  return static_cast<WORD>(
      cf::index_entry_record(bytes_of<cf::kIndexRecordBytes>(store().entry_buffer)));
}

// [SECTION] Free list

namespace {

void free_list_close() {
  guarded_close(store().free_handle);
}

// Opens N.FRE (creating it when missing) and loads free_count. A damaged list (no count,
// a negative count, a count beyond the words the file holds) counts the numbers it soundly
// holds: none, or the words present, and its count is written anew. 0 when the list cannot
// be opened; the user has then been told.
WORD free_list_open() {
  auto &s = store();
  std::uint8_t word[2] = {};
  card_file_name(CardFileKind::free_list);
  dos::Result opened = dos::dos_open(s.name_buffer, 2);
  if (opened.failed) {
    if (opened.error() != dos::ERROR_FILE_NOT_FOUND) {
      form_alert(1, alert_free_list_unusable());
      return 0;
    }
    opened = dos::dos_create(s.name_buffer, 0);
    if (opened.failed) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
    s.free_handle = static_cast<WORD>(opened.value);
    s.free_count = 0;
    if (!guarded_write(s.free_handle, 2, word)) {
      // No free list is better than one without its count; the next take or give makes
      // it anew.
      free_list_close();
      dos::dos_delete(s.name_buffer);
      return 0;
    }
  }
  const std::uint16_t h = opened.value;
  s.free_handle = static_cast<WORD>(h);
  if (!guarded_seek(s.free_handle, 0)) {
    free_list_close();
    return 0;
  }
  const dos::Result read = guarded_read(s.free_handle, 2, word);
  if (read.failed) {
    free_list_close();
    return 0;
  }
  const std::uint16_t n = read.value;
  WORD claimed = n == 2 ? static_cast<WORD>(cf::decode_free_word(word)) : 0;
  // Counting words the file lacks would let a give leave a hole of zeros that later takes
  // hand out as record 0.
  s.free_count = static_cast<WORD>(claimed <= 0 ? 0
                                                : whole_items(static_cast<std::uint16_t>(h),
                                                              static_cast<std::uint32_t>(claimed),
                                                              cf::free_word_offset));
  if (n != 2 || claimed != s.free_count) {
    // The count the list soundly holds goes in at once, so that the file is whole again;
    // should that fail, the list is still read as above.
    cf::encode_free_word(static_cast<std::uint16_t>(s.free_count), word);
    if (!dos::dos_seek(h, 0).failed) static_cast<void>(dos::dos_write(h, 2, word));
  }
  return 1;
}

// Reads word free_count, the top of the stack. A top that no record can have (a damaged
// word) is passed over, and free_count with it; with none left the list is empty and
// `record` is card_count. 0 (list closed, user told) on failure.
WORD free_list_read_top(WORD &record) {
  auto &s = store();
  for (; s.free_count > 0; s.free_count = static_cast<WORD>(s.free_count - 1)) {
    std::uint8_t word[2] = {};
    if (!guarded_seek(s.free_handle,
                      cf::free_word_offset(static_cast<std::uint32_t>(s.free_count)))) {
      free_list_close();
      return 0;
    }
    const dos::Result read = guarded_read(s.free_handle, 2, word);
    if (read.failed || read.value != 2) {
      free_list_close();
      return 0;
    }
    record = static_cast<WORD>(cf::decode_free_word(word));
    if (record >= 0) return 1;
  }
  record = s.card_count;
  return 1;
}

} // namespace

WORD free_list_peek(WORD &record) {
  if (!free_list_open() || !free_list_read_top(record)) return 0;
  free_list_close();
  return 1;
}

WORD free_list_take() {
  auto &s = store();
  WORD record = 0;
  if (!free_list_open() || !free_list_read_top(record)) return -1;
  if (s.free_count == 0) {
    free_list_close();
    return s.card_count;
  }
  s.free_count = static_cast<WORD>(s.free_count - 1);
  std::uint8_t word[2];
  cf::encode_free_word(static_cast<std::uint16_t>(s.free_count), word);
  WORD ok = guarded_seek(s.free_handle, 0) && guarded_write(s.free_handle, 2, word);
  ok = guarded_close(s.free_handle) && ok;
  return ok ? record : -1;
}

WORD free_list_give(WORD record) {
  auto &s = store();
  if (!free_list_open()) return 0;
  // The new word goes in before the count that makes it part of the list, so that a stop
  // between the two writes leaves the list as it was.
  WORD count = static_cast<WORD>(s.free_count + 1);
  std::uint8_t word[2];
  cf::encode_free_word(static_cast<std::uint16_t>(record), word);
  WORD ok = guarded_seek(s.free_handle, cf::free_word_offset(static_cast<std::uint32_t>(count))) &&
            guarded_write(s.free_handle, 2, word);
  if (ok) {
    cf::encode_free_word(static_cast<std::uint16_t>(count), word);
    ok = guarded_seek(s.free_handle, 0) && guarded_write(s.free_handle, 2, word);
  }
  ok = guarded_close(s.free_handle) && ok;
  if (ok) s.free_count = count;
  return ok;
}

// [SECTION] Index rebuild

WORD begin_index_rebuild() {
  auto &s = store();
  card_file_name(CardFileKind::temporary);
  dos::dos_delete(s.name_buffer);
  const dos::Result created = dos::dos_create(s.name_buffer, 0);
  if (created.failed) {
    form_error(static_cast<WORD>(created.error()));
    return 0;
  }
  s.temp_handle = static_cast<WORD>(created.value);
  s.temp_open = 1;
  return 1;
}

WORD write_index_header(WORD count) {
  std::uint8_t header[cf::kIndexRecordBytes];
  cf::encode_index_header(static_cast<std::uint16_t>(count), header);
  return guarded_write(store().temp_handle, cf::kIndexRecordBytes, header);
}

WORD write_index_record(const void *record) {
  return guarded_write(store().temp_handle, cf::kIndexRecordBytes, record);
}

WORD commit_index_rebuild() {
  auto &s = store();
  s.temp_open = 0;
  if (!guarded_close(s.temp_handle)) {
    card_file_name(CardFileKind::temporary);
    dos::dos_delete(s.name_buffer);
    return 0;
  }
  if (s.index_open) guarded_close(s.index_handle);
  s.index_open = 0;
  card_file_name(CardFileKind::index);
  std::memcpy(s.entry_buffer, s.name_buffer, cf::kEntryBufferBytes);
  // DOS does not rename onto an existing file. An old index that cannot be deleted stays
  // the card file's index, and the new one goes.
  const dos::Result deleted = dos::dos_delete(s.entry_buffer);
  if (deleted.failed && deleted.error() != dos::ERROR_FILE_NOT_FOUND) {
    form_error(static_cast<WORD>(deleted.error()));
    card_file_name(CardFileKind::temporary);
    dos::dos_delete(s.name_buffer);
    return 0;
  }
  // Should the program stop between the delete and the rename, or the rename be refused,
  // the complete N.TMP is the index: the change is made, and the next opening puts N.TMP in
  // place (nothing deletes it before that).
  card_file_name(CardFileKind::temporary);
  report_dos_error(dos::dos_rename(s.name_buffer, s.entry_buffer));
  return 1;
}

void abort_index_rebuild() {
  auto &s = store();
  if (s.temp_open) dos::dos_close(static_cast<std::uint16_t>(s.temp_handle));
  s.temp_open = 0;
  card_file_name(CardFileKind::temporary);
  dos::dos_delete(s.name_buffer);
}

// [SECTION] Catalogue file

namespace {

void decode_slot_table(const std::uint8_t *bytes, int count_bytes) {
  auto &s = store();
  cf::decode_infofile(std::span<const std::uint8_t>(bytes, count_bytes > 0 ? count_bytes : 0),
                      s.slots); // a short file: the rest stays
  for (int i = 0; i < cf::kSlotCount; ++i) {
    auto &slot = s.slots[i];
    slot.in_use = slot.in_use != 0 ? 1 : 0;
    slot.spare = 0; // written as zero
    // A name that cannot stand in a file name would lead outside the card file's files.
    if (!stored_card_file_name_is_safe(slot.name)) {
      if (i == 0)
        copy_field(slot.name, "STANDARD", cf::kSlotNameBytes);
      else
        slot.in_use = 0;
    }
  }
  s.slots[0].in_use = 1; // the first slot is never free
}

void encode_slot_table(std::uint8_t *bytes) {
  cf::encode_infofile(store().slots,
                      std::span<std::uint8_t, cf::kInfofileBytes>(bytes, cf::kInfofileBytes));
}

} // namespace

void catalogue_load() {
  auto &s = store();
  catalogue_file_name(s.entry_buffer);
  // Read only: a read-only drive shows it.
  const dos::Result opened = dos::dos_open(s.entry_buffer, 0);
  if (opened.failed) {
    // Only a missing catalogue is replaced; any other failure keeps the file as it is.
    if (opened.error() == dos::ERROR_FILE_NOT_FOUND)
      catalogue_save();
    else
      form_error(static_cast<WORD>(opened.error()));
    return;
  }
  s.temp_handle = static_cast<WORD>(opened.value);
  WORD n = bytes_read(guarded_read(s.temp_handle, cf::kInfofileBytes, s.record_buffer));
  guarded_close(s.temp_handle);
  decode_slot_table(s.record_buffer, n);
}

WORD catalogue_save() {
  auto &s = store();
  encode_slot_table(s.record_buffer);
  catalogue_file_name(s.entry_buffer);
  // The table is written over the old one in place: a stop in the middle never leaves
  // the card files without a catalogue.
  dos::Result opened = dos::dos_open(s.entry_buffer, 2);
  if (opened.failed) {
    if (opened.error() == dos::ERROR_FILE_NOT_FOUND) opened = dos::dos_create(s.entry_buffer, 0);
    if (opened.failed) {
      form_error(static_cast<WORD>(opened.error()));
      return 0;
    }
  }
  s.temp_handle = static_cast<WORD>(opened.value);
  WORD ok = guarded_seek(s.temp_handle, 0) &&
            guarded_write(s.temp_handle, cf::kInfofileBytes, s.record_buffer);
  ok = guarded_close(s.temp_handle) && ok;
  return ok;
}

} // namespace cards
