// The codecs of the card files, INFOFILE, the agenda files and the settings file, held
// against bytes written out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "layouts/agenda_files.h"
#include "layouts/card_files.h"
#include "layouts/title_key.h"

namespace {

namespace cf = card_files;
using Bytes = std::vector<std::uint8_t>;

// Gives the text as a field of n bytes padded with zeros. Only the characters are copied, not the
// NUL, so a text of exactly n characters fills the field and has no terminator. The text must not
// be longer than n, or the copy runs past the vector.
Bytes text_field(const char *text, std::size_t n) {
  Bytes out(n, 0);
  std::memcpy(out.data(), text, std::strlen(text));
  return out;
}

void append(Bytes &to, const Bytes &more) {
  to.insert(to.end(), more.begin(), more.end());
}

// [SECTION] Card files

TEST(CardFileCodecs, IndexEntryAndHeader) {
  // "Hansen" with garbage after its NUL (kept as stored), record 0x0102.
  Bytes entry = text_field("Hansen", 31);
  entry[20] = 0xEE;
  // The record number follows the 31 title bytes with its low byte first: 0x02 + 0x01 * 256 =
  // 0x0102.
  append(entry, {0x02, 0x01});
  ASSERT_EQ(entry.size(), 33u);

  const cf::IndexEntry decoded = cf::decode_index_entry(cf::ConstIndexImage(entry.data(), 33));
  // The string comparison stops at the NUL after "Hansen", so byte 20 needs a check of its own.
  EXPECT_STREQ(decoded.title, "Hansen");
  EXPECT_EQ(decoded.title[20], static_cast<char>(0xEE));
  EXPECT_EQ(decoded.record, 0x0102);
  EXPECT_EQ(cf::index_entry_record(cf::ConstIndexImage(entry.data(), 33)), 0x0102);

  // The output starts as 0x55 rather than zero, so a byte the encoder leaves unwritten shows up in
  // the comparison. The other encoder checks do the same.
  Bytes out(33, 0x55);
  cf::encode_index_entry(decoded, cf::IndexImage(out.data(), 33));
  EXPECT_EQ(out, entry);
  // The old number 0x0102 has a nonzero high byte, so writing 7 must also clear byte 32.
  cf::set_index_entry_record(cf::IndexImage(out.data(), 33), 7);
  EXPECT_EQ(out[31], 7);
  EXPECT_EQ(out[32], 0);
  EXPECT_EQ(out[0], 'H') << "the title stays";

  Bytes header(33, 0x55);
  cf::encode_index_header(0x8001, cf::IndexImage(header.data(), 33));
  // The header is as long as an entry: its word comes first and the other 31 bytes are zero. With
  // its top bit set, 0x8001 would come back negative if it were read as a signed 16-bit number.
  Bytes expected(33, 0);
  expected[0] = 0x01;
  expected[1] = 0x80;
  EXPECT_EQ(header, expected);
  EXPECT_EQ(cf::decode_index_header(header), 0x8001);
}

TEST(CardFileCodecs, DataRecordLinesWithZerosAfterTheirNul) {
  cf::DataRecord record;
  std::memcpy(record.lines[0], "Vestergade 1", 13);
  record.lines[0][20] = 'x';                                 // after the NUL: written as zero
  std::memset(record.lines[6], 'z', sizeof record.lines[6]); // no NUL: 30 characters kept
  Bytes out(217, 0x55);
  cf::encode_data_record(record, cf::DataImage(out.data(), 217));

  Bytes expected = text_field("Vestergade 1", 31);
  for (int k = 1; k < 6; ++k)
    append(expected, Bytes(31, 0));
  Bytes last(31, 'z');
  last[30] = 0;
  append(expected, last);
  EXPECT_EQ(out, expected);

  // A record cut short keeps the bytes beyond the end as they were.
  cf::DataRecord read;
  std::memset(read.lines, 'q', sizeof read.lines);
  cf::decode_data_record(std::span<const std::uint8_t>(expected.data(), 40), read);
  EXPECT_STREQ(read.lines[0], "Vestergade 1");
  EXPECT_EQ(std::memcmp(read.lines[1], "\0\0\0\0\0\0\0\0\0", 9), 0);
  EXPECT_EQ(read.lines[1][9], 'q');
  EXPECT_EQ(read.lines[6][0], 'q');
}

TEST(CardFileCodecs, FreeWords) {
  std::array<std::uint8_t, 2> word{};
  cf::encode_free_word(0x1234, word);
  EXPECT_EQ(word, (std::array<std::uint8_t, 2>{0x34, 0x12}));
  EXPECT_EQ(cf::decode_free_word(word), 0x1234);
}

TEST(CardFileCodecs, InfofileAndTheDefaultCatalogue) {
  Bytes expected;
  const char *names[6] = {"STANDARD", "Kartote2", "Kartote3", "Kartote4", "Kartote5", "Kartote6"};
  // A slot takes 12 bytes: 9 for the name, 2 for the in-use word and 1 spare, so six slots make
  // 72. Only the first slot starts in use.
  for (int i = 0; i < 6; ++i) {
    append(expected, text_field(names[i], 9));
    append(expected, {static_cast<std::uint8_t>(i == 0 ? 1 : 0), 0, 0});
  }
  Bytes out(72, 0x55);
  cf::encode_infofile(cf::default_catalogue(), std::span<std::uint8_t, 72>(out.data(), 72));
  EXPECT_EQ(out, expected);

  // A stored file: an odd in-use word, a spare byte and a name of 9 bytes without NUL.
  Bytes stored = expected;
  // Slot 1 starts at byte 12, so its in-use word is at 21 and its spare byte at 23. Slot 2 starts
  // at 24, where nine letters fill the name up to the byte that should hold the NUL.
  stored[12 + 9] = 2;
  stored[12 + 11] = 0xAB;
  std::memcpy(stored.data() + 24, "ABCDEFGHI", 9);
  cf::Catalogue c = cf::default_catalogue();
  cf::decode_infofile(stored, c);
  EXPECT_EQ(c[1].in_use, 2);
  EXPECT_EQ(c[1].spare, 0xAB);
  EXPECT_STREQ(c[2].name, "ABCDEFGH") << "cut at 8 characters";

  // A short file: the slots it does not hold whole stay as they were.
  cf::Catalogue partial{};
  std::memcpy(partial[5].name, "KEEP", 5);
  // 30 bytes hold slots 0 and 1 (24 bytes) and 6 bytes of slot 2. Unlike the lines of a data
  // record, a slot is taken whole or not at all.
  cf::decode_infofile(std::span<const std::uint8_t>(expected.data(), 30), partial);
  EXPECT_STREQ(partial[1].name, "Kartote2");
  EXPECT_STREQ(partial[2].name, "") << "slot 2 is only half there";
  EXPECT_STREQ(partial[5].name, "KEEP");

  Bytes one(12, 0x55);
  cf::CatalogueSlot slot;
  std::memcpy(slot.name, "ADR", 4);
  slot.in_use = 1;
  slot.spare = 9;
  cf::encode_infofile_slot(slot, std::span<std::uint8_t, 12>(one.data(), 12));
  EXPECT_EQ(one, (Bytes{'A', 'D', 'R', 0, 0, 0, 0, 0, 0, 1, 0, 9}));
}

// The key of "hansen" is "HANSEN", so an entry "HANSEN" counts as equal and the new card goes in
// front of it. Among equal titles the newest therefore comes first. The raw title and its
// ready-made key must give the same answer.
TEST(CardFileCodecs, ANewCardGoesBeforeTheFirstEqualOrGreaterKey) {
  TitleKey key;
  build_title_key("hansen", key);
  struct Case {
    const char *entry;
    bool before;
  } cases[] = {{"Andersen", false}, {"HANSEN", true}, {"Hansen A", true}, {"Æble", true}};
  for (const Case &c : cases) {
    char title[31] = {};
    std::strncpy(title, c.entry, 30);
    EXPECT_EQ(new_card_goes_before(title, key), c.before) << c.entry;
    TitleKey entry_key;
    build_title_key(title, entry_key);
    EXPECT_EQ(new_card_goes_before_key(entry_key, key), c.before) << c.entry;
  }
}

// [SECTION] Agenda files

TEST(AgendaCodecs, SlotDirectory) {
  // The directory is 32 words of 2 bytes, low byte first, so day[31] lies at bytes 62 and 63.
  calfile::SlotDirectory d;
  d.day[0] = 17;
  d.day[31] = 0x0203;
  Bytes out(64, 0x55);
  calfile::encode_directory(d, std::span<std::uint8_t, 64>(out.data(), 64));
  Bytes expected(64, 0);
  expected[0] = 17;
  expected[62] = 0x03;
  expected[63] = 0x02;
  EXPECT_EQ(out, expected);
  // A file cut short within entry 1: the bytes it lacks read as zeros.
  const calfile::SlotDirectory cut = calfile::decode_directory(Bytes{17, 0, 5});
  EXPECT_EQ(cut.day[0], 17);
  EXPECT_EQ(cut.day[1], 5);
  EXPECT_EQ(cut.day[2], 0);
}

// A field as stored: byte i < n - 1 XOR key[i] XOR (n + i); the last byte plain.
Bytes stored_field(Bytes plain) {
  const std::size_t n = plain.size();
  // For a field of 4 bytes, bytes 0 to 2 are XORed with key[0] to key[2] and with 4, 5 and 6,
  // while byte 3 stays plain. The length enters the sum and the key starts again at each field, so
  // fields must be scrambled one by one. Writing i + 1 < n keeps an empty field from wrapping n -
  // 1 round.
  for (std::size_t i = 0; i + 1 < n; ++i)
    plain[i] ^= static_cast<std::uint8_t>(calfile::kStandardScrambleKey[i] ^ ((n + i) & 0xFF));
  return plain;
}

TEST(AgendaCodecs, DayRecordFieldsInFileOrderEachScrambled) {
  // The empty record already holds the default slot times, which is why they are expected below
  // without being set here.
  calfile::DayRecord record = calfile::empty_day_record();
  record.given[3] = 65;
  std::memcpy(record.alarms[2], "0815", 4); // a full time field has no NUL
  std::memcpy(record.reminders[0], " 9", 3);
  std::memcpy(record.appointments[1], "Tandlæge", 9);
  record.appointments[1][20] = 'x'; // after the NUL: written as zero
  std::memset(record.notes[5], 'n', sizeof record.notes[5]);

  // The fields in file order: 14 given bytes, 11 alarms, 3 reminders and 11 slot times of 4 bytes,
  // 11 appointments of 31 and 6 notes of 59. That is 14 + 44 + 12 + 44 + 341 + 354 = 809 bytes in
  // 43 fields.
  Bytes expected;
  Bytes given(14, 0);
  given[3] = 65;
  append(expected, stored_field(given));
  for (int i = 0; i < 11; ++i)
    append(expected, stored_field(i == 2 ? Bytes{'0', '8', '1', '5'} : Bytes(4, 0)));
  append(expected, stored_field(Bytes{' ', '9', 0, 0}));
  append(expected, stored_field(Bytes(4, 0)));
  append(expected, stored_field(Bytes(4, 0)));
  for (int i = 0; i < 11; ++i)
    append(expected, stored_field(text_field(calfile::kDefaultSlotTimes[i], 4)));
  for (int i = 0; i < 11; ++i)
    append(expected, stored_field(i == 1 ? text_field("Tandlæge", 31) : Bytes(31, 0)));
  // A note may fill all 59 bytes without a NUL, so its last character must survive, unlike that of
  // a full card line.
  for (int i = 0; i < 6; ++i)
    append(expected, stored_field(i == 5 ? Bytes(59, 'n') : Bytes(59, 0)));
  ASSERT_EQ(expected.size(), 809u);

  Bytes out(809, 0x55);
  calfile::encode_day_record(record, calfile::kStandardScrambleKey.data(),
                             std::span<std::uint8_t, 809>(out.data(), 809));
  EXPECT_EQ(out, expected);

  calfile::DayRecord back;
  EXPECT_EQ(calfile::decode_day_record(out, calfile::kStandardScrambleKey.data(), back), 43);
  EXPECT_EQ(back.given[3], 65);
  EXPECT_EQ(std::memcmp(back.alarms[2], "0815", 4), 0);
  EXPECT_STREQ(back.appointments[1], "Tandlæge");
  EXPECT_EQ(back.appointments[1][20], 0);
  EXPECT_EQ(back.notes[5][58], 'n');

  // Cut short within the first appointment: the fields before it are read, the rest stay.
  calfile::DayRecord cut;
  std::memset(cut.appointments[0], 'k', sizeof cut.appointments[0]);
  // The first appointment lacks one of its 31 bytes, so it is not read at all. The result counts
  // the whole fields read, which equals the index of the first field left out: 1 + 11 + 3 + 11 =
  // 26.
  const int fields = calfile::decode_day_record(
      std::span<const std::uint8_t>(out.data(), calfile::kAppointmentsOffset + 30),
      calfile::kStandardScrambleKey.data(), cut);
  EXPECT_EQ(fields, calfile::appointment_field(0));
  EXPECT_EQ(cut.given[3], 65);
  EXPECT_EQ(cut.appointments[0][0], 'k');
}

TEST(AgendaCodecs, SettingsRecordAndTheDefaultCatalogue) {
  calfile::SettingsRecord record;
  record.alarm_time = 0x070F; // 7:15
  record.date_stamp = 0x0511; // 17 May
  record.given = 1;
  record.enabled = 1;
  record.entries[3].spare = 0xCD;

  // Four words with the low byte first (alarm time, date stamp, given, enabled) take 8 bytes, and
  // six entries of 12 bytes bring the record to 80. Times and dates keep the hour or month in the
  // high byte: 7 * 256 + 15 = 0x070F.
  Bytes expected = {0x0F, 0x07, 0x11, 0x05, 1, 0, 1, 0};
  const char *names[6] = {"STANDARD", "AGENDA 2", "AGENDA 3", "AGENDA 4", "AGENDA 5", "AGENDA 6"};
  for (int i = 0; i < 6; ++i) {
    append(expected, text_field(names[i], 9));
    append(expected, {static_cast<std::uint8_t>(i == 0 ? 1 : 0), 0,
                      static_cast<std::uint8_t>(i == 3 ? 0xCD : 0)});
  }
  Bytes out(80, 0x55);
  calfile::encode_settings(record, std::span<std::uint8_t, 80>(out.data(), 80));
  EXPECT_EQ(out, expected);

  Bytes stored = expected;
  // Entry 1 starts at 8 + 12 = 20. The ninth letter takes the place of the NUL, and decoding drops
  // it to end the name.
  std::memcpy(stored.data() + 8 + 12, "ABCDEFGHI", 9); // no NUL in the name's 9 bytes
  stored[8 + 12 + 9] = 3;
  const calfile::SettingsRecord back =
      calfile::decode_settings(std::span<const std::uint8_t, 80>(stored.data(), 80));
  EXPECT_EQ(back.alarm_time, 0x070F);
  EXPECT_EQ(back.date_stamp, 0x0511);
  EXPECT_STREQ(back.entries[1].name, "ABCDEFGH");
  EXPECT_EQ(back.entries[1].in_use, 3) << "the stored word, as it is";
  EXPECT_EQ(back.entries[3].spare, 0xCD);
}

} // namespace
