// The codecs of the card files' records and of INFOFILE.
#include "layouts/card_files.h"

#include <algorithm>
#include <cstring>

namespace card_files {

namespace {

// A text into its field: the bytes up to its NUL, then zeros; the last byte is always NUL.
void put_text(const char *text, std::uint8_t *field, int bytes) {
  // The bound lets a text without a NUL be cut instead of read past its field, and keeps the last
  // byte for the zero fill. In a 31-byte line "ABC" gives 3 bytes and 28 zeros; 30 characters
  // leave one zero.
  const std::size_t n = ::strnlen(text, static_cast<std::size_t>(bytes - 1));
  std::memcpy(field, text, n);
  std::memset(field + n, 0, static_cast<std::size_t>(bytes) - n);
}

} // namespace

// Copies all 31 title bytes, including those after the NUL, so decoding an entry and encoding it
// again gives the same 33 bytes.
void encode_index_entry(const IndexEntry &entry, IndexImage out) {
  std::memcpy(out.data() + kEntryTitleOffset, entry.title, kEntryTitleBytes);
  put_le16(out, kEntryRecordOffset, entry.record);
}

IndexEntry decode_index_entry(ConstIndexImage in) {
  IndexEntry entry;
  std::memcpy(entry.title, in.data() + kEntryTitleOffset, kEntryTitleBytes);
  entry.record = get_le16(in, kEntryRecordOffset);
  return entry;
}

std::uint16_t index_entry_record(ConstIndexImage in) {
  return get_le16(in, kEntryRecordOffset);
}

void set_index_entry_record(IndexImage out, std::uint16_t record) {
  put_le16(out, kEntryRecordOffset, record);
}

void encode_index_header(std::uint16_t count, IndexImage out) {
  // Clears the whole record before the count goes in; the other order would wipe the count.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  put_le16(out, kHeaderCountOffset, count);
}

// Takes a span of open length, so the count can be read without loading the whole header record.
std::uint16_t decode_index_header(std::span<const std::uint8_t> in) {
  return get_le16(in, kHeaderCountOffset);
}

void encode_data_record(const DataRecord &record, DataImage out) {
  for (int k = 0; k < kLinesPerCard; ++k)
    put_text(record.lines[k], out.data() + line_offset(k), kLineBytes);
}

void decode_data_record(std::span<const std::uint8_t> in, DataRecord &record) {
  const std::size_t n = std::min<std::size_t>(in.size(), kDataRecordBytes);
  for (std::size_t at = 0; at < n; ++at)
    record.lines[at / kLineBytes][at % kLineBytes] = static_cast<char>(in[at]);
}

void encode_free_word(std::uint16_t value, std::span<std::uint8_t, kFreeWordBytes> out) {
  put_le16(out, 0, value);
}

std::uint16_t decode_free_word(std::span<const std::uint8_t, kFreeWordBytes> in) {
  return get_le16(in, 0);
}

void encode_infofile_slot(const CatalogueSlot &slot, std::span<std::uint8_t, kSlotEntryBytes> out) {
  put_text(slot.name, out.data() + kSlotNameOffset, kSlotNameBytes);
  put_le16(out, kSlotInUseOffset, slot.in_use);
  out[kSlotSpareOffset] = slot.spare;
}

void encode_infofile(const Catalogue &catalogue, std::span<std::uint8_t, kInfofileBytes> out) {
  for (int i = 0; i < kSlotCount; ++i)
    encode_infofile_slot(
        catalogue[static_cast<std::size_t>(i)],
        out.subspan(static_cast<std::size_t>(i * kSlotEntryBytes)).first<kSlotEntryBytes>());
}

void decode_infofile(std::span<const std::uint8_t> in, Catalogue &catalogue) {
  for (int i = 0; i < kSlotCount; ++i) {
    // Stops before subspan would reach past the input: 30 bytes hold slots 0 and 1 (24 bytes),
    // while slot 2 needs 36.
    if (static_cast<std::size_t>((i + 1) * kSlotEntryBytes) > in.size()) break;
    const auto entry = in.subspan(static_cast<std::size_t>(i * kSlotEntryBytes), kSlotEntryBytes);
    CatalogueSlot &slot = catalogue[static_cast<std::size_t>(i)];
    std::memcpy(slot.name, entry.data() + kSlotNameOffset, kSlotNameBytes);
    // A stored name may fill all nine bytes; the forced NUL ends it for readers that treat it as a
    // C string.
    slot.name[kSlotNameChars] = 0;
    slot.in_use = get_le16(entry, kSlotInUseOffset);
    slot.spare = entry[kSlotSpareOffset];
  }
}

} // namespace card_files
