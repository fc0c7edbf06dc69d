// The byte layouts of a card file's four files and of the catalogue file INFOFILE.
//
// Every offset and size of the card index's files is named here, once. Stored numbers
// are 16-bit little-endian; texts are NUL-terminated in fixed-width fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/le_bytes.h"

namespace card_files {

// [SECTION] Texts
inline constexpr int kTextChars = 30;             // a title or a line, without its NUL
inline constexpr int kTextBytes = kTextChars + 1; // a title or a line field, NUL included

// [SECTION] Data file N.DTA: one record of seven lines per data record number
inline constexpr int kLinesPerCard = 7;
inline constexpr int kLineBytes = kTextBytes;
inline constexpr int kDataRecordBytes = kLinesPerCard * kLineBytes;
static_assert(kDataRecordBytes == 217);
constexpr std::uint32_t data_record_offset(std::uint32_t record) {
  return record * kDataRecordBytes;
}
constexpr int line_offset(int line_index) {
  return line_index * kLineBytes;
} // line 1 is 0

// [SECTION] Index file N.NDX and temporary index N.TMP: 33-byte records
inline constexpr int kIndexRecordBytes = 33;
inline constexpr int kHeaderCountOffset = 0; // record 0: the card count, signed 16-bit
inline constexpr int kEntryTitleOffset = 0;  // records 1 .. count: title[31] ...
inline constexpr int kEntryTitleBytes = kTextBytes;
inline constexpr int kEntryRecordOffset = 31; // ... and the data record number
static_assert(kEntryRecordOffset == kEntryTitleOffset + kEntryTitleBytes);
static_assert(kEntryRecordOffset + 2 == kIndexRecordBytes);
inline constexpr int kMaxCards = 32767;
constexpr std::uint32_t index_record_offset(std::uint32_t position) {
  return position * kIndexRecordBytes;
}

// [SECTION] Free-list file N.FRE: word 0 the count F, words 1 .. F the stack (F on top)
inline constexpr int kFreeWordBytes = 2;
constexpr std::uint32_t free_word_offset(std::uint32_t k) {
  return k * kFreeWordBytes;
}

// [SECTION] Catalogue file INFOFILE: six 12-byte slot entries
inline constexpr int kSlotCount = 6;
inline constexpr int kSlotNameChars = 8;
inline constexpr int kSlotNameOffset = 0;
inline constexpr int kSlotNameBytes = kSlotNameChars + 1;
inline constexpr int kSlotInUseOffset = 9;
inline constexpr int kSlotSpareOffset = 11;
inline constexpr int kSlotEntryBytes = 12;
static_assert(kSlotInUseOffset == kSlotNameOffset + kSlotNameBytes);
static_assert(kSlotSpareOffset == kSlotInUseOffset + 2);
static_assert(kSlotEntryBytes == kSlotSpareOffset + 1);
inline constexpr int kInfofileBytes = kSlotCount * kSlotEntryBytes;
static_assert(kInfofileBytes == 72);
// The catalogue before an INFOFILE is read: these names, only the first slot in use.
inline constexpr const char *kDefaultSlotNames[kSlotCount] = {"STANDARD", "Kartote2", "Kartote3",
                                                              "Kartote4", "Kartote5", "Kartote6"};

// [SECTION] File names
inline constexpr int kNameBufferBytes = 40; // directory + name + "." + extension, NUL
inline constexpr int kEntryBufferBytes = 40;
inline constexpr char kInfofileName[] = "INFOFILE";

// [SECTION] Little-endian words over byte spans
using le_bytes::get_le16;
using le_bytes::put_le16;

} // namespace card_files
