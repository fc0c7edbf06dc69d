// Card-file storage: the four files of the current card file and the catalogue file.
#pragma once

#include <cstdint>
#include <cstring>

#include "cards/cards.h"
#include "shell/dos_calls.h"

namespace cards {

enum class CardFileKind { data, index, temporary, free_list };

// [SECTION] Names
void card_file_name(CardFileKind kind); // into g_card_store.name_buffer
void catalogue_file_name(char *buffer); // directory + "INFOFILE", 40 bytes
// 1 when a catalogue name can stand in a DOS file name: 1 to 8 letters, digits or the
// few signs DOS allows, and nothing that could name another folder or several files.
WORD card_file_name_is_safe(const char *name);
// The same for a name read from INFOFILE, which may also hold blanks after its first
// character: DOS names may, and the name field admits them.
WORD stored_card_file_name_is_safe(const char *name);

// [SECTION] The open card file
WORD open_data_file();
WORD open_index_file();
void read_card_record(WORD record);
WORD write_card_record(WORD record); // 1 when the record was written
WORD write_empty_card_record(WORD record);
WORD read_index_entry(WORD position); // 1 when a whole entry was read
// Entries one after the other: a seek to a position, then reads from there on.
WORD seek_index_entry(WORD position);
inline WORD read_next_index_entry(); // inline: the search and the copies read every entry
const char *entry_title();           // the title in the entry buffer
WORD entry_record();                 // the record number in the entry buffer

// [SECTION] The free list
// The record number that the next take will give: the top of the list, or card_count
// when the list is empty. 0 (after an alert) when the list cannot be used.
WORD free_list_peek(WORD &record);
// Pops the top of the list; card_count when the list is empty; -1 (after an alert)
// when the list cannot be used.
WORD free_list_take();
// Pushes a record number; 1 on success, 0 (after an alert) when the list cannot be used.
WORD free_list_give(WORD record);

// [SECTION] Replacing the index
WORD begin_index_rebuild();                  // 1 with N.TMP created and open
WORD write_index_header(WORD count);         // to N.TMP
WORD write_index_record(const void *record); // 33 bytes to N.TMP
// 1 when the new index is the card file's: N.NDX, or N.TMP until the next opening renames
// it (a rename refused, with an alert). 0, with an alert, when the old index stands.
WORD commit_index_rebuild();
void abort_index_rebuild(); // closes and deletes N.TMP; N.NDX is untouched

// [SECTION] The catalogue file
void catalogue_load();
WORD catalogue_save();

// Alert texts of the card index's own failures.
const char *alert_free_list_unusable();
const char *alert_read_only();
// 1 when the current card file can be changed; otherwise the read-only alert is shown.
WORD card_file_writable();

[[gnu::always_inline]] inline WORD read_next_index_entry() {
  auto &s = g_card_store;
  WORD n = s.index_open ? shell::bytes_read(shell::guarded_read(
                              s.index_handle, card_files::kIndexRecordBytes, s.entry_buffer))
                        : 0;
  s.entry_buffer[card_files::kTextChars] = 0; // a title without its NUL ends at 30 characters
  if (n != card_files::kIndexRecordBytes) {
    std::memset(s.entry_buffer, 0, card_files::kIndexRecordBytes);
    return 0;
  }
  return 1;
}

} // namespace cards
