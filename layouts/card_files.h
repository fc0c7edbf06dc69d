// The byte layouts of a card file's four files and of the catalogue file INFOFILE.
//
// Every offset and size of the card index's files is named here, once. Stored numbers
// are 16-bit little-endian; texts are NUL-terminated in fixed-width fields.
#pragma once

#include <array>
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

// [SECTION] Records as values, and their codecs
//
// Texts are the fields' bytes as stored: NUL-terminated when shorter than the field, with
// whatever the writer left after the NUL.

using IndexImage = std::span<std::uint8_t, kIndexRecordBytes>;
using ConstIndexImage = std::span<const std::uint8_t, kIndexRecordBytes>;

// An index entry: a card's title and its data record number.
struct IndexEntry {
  char title[kEntryTitleBytes] = {};
  std::uint16_t record = 0;
};
void encode_index_entry(const IndexEntry &entry, IndexImage out);
IndexEntry decode_index_entry(ConstIndexImage in);
// The record number of an entry image, and setting it alone (the title stays).
std::uint16_t index_entry_record(ConstIndexImage in);
void set_index_entry_record(IndexImage out, std::uint16_t record);
// The header record 0: the card count as stored (signed in the program's reading), the
// rest of the record zero.
void encode_index_header(std::uint16_t count, IndexImage out);
std::uint16_t decode_index_header(std::span<const std::uint8_t> in); // at least 2 bytes

// A data record: the seven lines of a card.
struct DataRecord {
  char lines[kLinesPerCard][kLineBytes] = {};
};
using DataImage = std::span<std::uint8_t, kDataRecordBytes>;
// Each line with zeros after its NUL (at most 30 characters).
void encode_data_record(const DataRecord &record, DataImage out);
// The bytes `in` holds (a record cut short by the end of the file holds fewer); the bytes of
// `record` beyond them stay as they were.
void decode_data_record(std::span<const std::uint8_t> in, DataRecord &record);

// A free-list word: the count (word 0) or a data record number (words 1 .. F).
void encode_free_word(std::uint16_t value, std::span<std::uint8_t, kFreeWordBytes> out);
std::uint16_t decode_free_word(std::span<const std::uint8_t, kFreeWordBytes> in);

// The catalogue INFOFILE: six slots of a name and an in-use flag.
struct CatalogueSlot {
  char name[kSlotNameBytes] = {}; // up to 8 characters and the NUL
  std::uint16_t in_use = 0;       // as stored: 1 in use, 0 free
  std::uint8_t spare = 0;         // byte 11 of the entry: unused
};
using Catalogue = std::array<CatalogueSlot, kSlotCount>;
// Slot i before an INFOFILE is read: the default name, only the first in use.
constexpr CatalogueSlot default_catalogue_slot(int i) {
  CatalogueSlot slot{};
  for (int k = 0; kDefaultSlotNames[i][k] != 0; ++k)
    slot.name[k] = kDefaultSlotNames[i][k];
  slot.in_use = i == 0 ? 1 : 0;
  return slot;
}
constexpr Catalogue default_catalogue() {
  Catalogue c{};
  for (int i = 0; i < kSlotCount; ++i)
    c[static_cast<std::size_t>(i)] = default_catalogue_slot(i);
  return c;
}
// Names are written with zeros after their NUL (at most 8 characters).
void encode_infofile_slot(const CatalogueSlot &slot, std::span<std::uint8_t, kSlotEntryBytes> out);
void encode_infofile(const Catalogue &catalogue, std::span<std::uint8_t, kInfofileBytes> out);
// The slots that `in` holds whole (a short file holds fewer; the others stay as they were).
// A name is cut at 8 characters; the in-use flag and the spare byte are as stored.
void decode_infofile(std::span<const std::uint8_t> in, Catalogue &catalogue);

} // namespace card_files
