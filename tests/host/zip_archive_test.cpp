// Zip archives of a drive: the bytes written are the documented layout, what zlib deflates
// unpacks, and damaged or hostile archives are refused with a reason and give nothing.
#include "platform/host/formats/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace host::zip {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string &s) {
  return Bytes(s.begin(), s.end());
}

// Zip fields are little-endian, so the low byte goes first: 0x0102 is stored as 02 01. The bytes
// must already exist, as nothing here grows the vector.
void put16(Bytes &b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes &b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Raw deflate data made by zlib itself.
Bytes deflated(const Bytes &data, int level, int strategy) {
  // Window bits of -15 ask for raw deflate with a 32 KB window, without the zlib header and
  // trailer, which is the form a zip entry holds.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
  // deflateBound needs the initialised stream. With that much room a single Z_FINISH call can take
  // all the input and end the stream, so no loop is needed.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case; total_out cuts it to the bytes really produced.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(ZipArchive, OneStoredFileIsTheDocumentedLayout) {
  // "C/A.TXT" holding "hi", 1990-05-17 10:15:00, written out by hand.
  const Bytes expected = {
      // local header
      0x50, 0x4B, 0x03, 0x04, 20, 0, 0x00, 0x08, 0, 0, 0xE0, 0x51, 0xB1, 0x14, 0xAC, 0x2A, 0x93,
      0xD8, 2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 'C', '/', 'A', '.', 'T', 'X', 'T', 'h', 'i',
      // central directory header
      0x50, 0x4B, 0x01, 0x02, 20, 3, 20, 0, 0x00, 0x08, 0, 0, 0xE0, 0x51, 0xB1, 0x14, 0xAC, 0x2A,
      0x93, 0xD8, 2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA4, 0x81, 0, 0, 0,
      0, 'C', '/', 'A', '.', 'T', 'X', 'T',
      // end record
      0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0, 53, 0, 0, 0, 39, 0, 0, 0, 0, 0};
  // The offsets in the expected bytes follow from the 7-byte name and 2 bytes of data: the
  // directory starts at 30 + 7 + 2 = 39 and is 46 + 7 = 53 bytes long.
  Entry e;
  e.name = "C/A.TXT";
  e.data = bytes_of("hi");
  // DOS time keeps hours from bit 11, minutes from bit 5 and two-second units below: 10:15:00 is
  // 0x51E0, stored as E0 51. The date keeps years since 1980 from bit 9, months from bit 5 and the
  // day below, giving 0x14B1.
  e.dos_time = 10 << 11 | 15 << 5;
  e.dos_date = (1990 - 1980) << 9 | 5 << 5 | 17;
  EXPECT_EQ(write({e}), expected);
  std::vector<Entry> back;
  std::string error;
  // Reads the handwritten bytes, not the output of write, so a mistake shared by writer and reader
  // cannot pass unseen.
  ASSERT_TRUE(read(expected, back, error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "C/A.TXT");
  EXPECT_EQ(back[0].data, bytes_of("hi"));
  EXPECT_EQ(back[0].dos_time, e.dos_time);
  EXPECT_EQ(back[0].dos_date, e.dos_date);
}

TEST(ZipArchive, FoldersDanishNamesAndEmptyFilesComeBackAsWritten) {
  std::vector<Entry> entries(4);
  entries[0].name = "C/";
  entries[1].name = "C/ZODIREDE/KARTOTEK/";
  entries[2].name = "C/ZODIREDE/KARTOTEK/BØGER ÆÅ.DTA";
  // 70000 bytes do not fit in 16 bits, so the upper half of the size fields is used too.
  entries[2].data = Bytes(70000, 0xB4);
  entries[3].name = "C/ZODIREDE/AGENDAS/TOM";
  std::vector<Entry> back;
  std::string error;
  ASSERT_TRUE(read(write(entries), back, error)) << error;
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_EQ(back[i].data, entries[i].data);
  }
  // Neither entry has data; the slash at the end of the name is what sets the folder apart from
  // the empty file.
  EXPECT_TRUE(back[1].folder());
  EXPECT_FALSE(back[3].folder());
}

TEST(ZipArchive, WhatZlibDeflatesUnpacks) {
  // Text with repeats, bytes without, and long runs: stored, fixed and dynamic blocks,
  // long distances and the longest matches.
  std::mt19937 random(17);
  Bytes noise(50000);
  for (auto &b : noise)
    b = static_cast<std::uint8_t>(random());
  // The text repeats after 97 rounds, about 3 KB, which lies well within deflate's 32 KB window
  // and so gives matches at a distance.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "Tandlæge på Østerbro kl. " + std::to_string(i % 97) + "; ";
  const Bytes inputs[] = {Bytes{}, bytes_of("Ærø"), bytes_of(text), noise, Bytes(300000, 0)};
  struct Mode {
    int level, strategy;
  };
  // Level 0 stores without compressing, Z_FIXED rules out dynamic Huffman codes, Z_HUFFMAN_ONLY
  // makes no matches and Z_RLE only matches at distance one.
  const Mode modes[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
                        {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},
                        {6, Z_HUFFMAN_ONLY},     {6, Z_RLE}};
  for (const Bytes &input : inputs)
    for (const Mode &m : modes) {
      Bytes out;
      // The bound is exactly the input's size, so output that just fills it has to be accepted,
      // including zero bytes for the empty input.
      EXPECT_TRUE(inflate(deflated(input, m.level, m.strategy), out, input.size()))
          << input.size() << " bytes, level " << m.level << ", strategy " << m.strategy;
      EXPECT_EQ(out, input);
    }
}

TEST(ZipArchive, InflateStopsAtItsBound) {
  const Bytes zeros(100000, 0);
  const Bytes packed = deflated(zeros, 9, Z_DEFAULT_STRATEGY);
  Bytes out;
  // One byte less than the data needs: inflate has to fail, and what it leaves in the buffer may
  // not exceed the bound.
  EXPECT_FALSE(inflate(packed, out, zeros.size() - 1));
  EXPECT_LE(out.size(), zeros.size() - 1);
  out.clear();
  EXPECT_FALSE(inflate(Bytes(packed.begin(), packed.end() - 2), out, zeros.size())); // cut short
  out.clear();
  // Bits are read from the lowest up: 0x07 is a set final-block bit followed by type bits 11, the
  // value deflate reserves.
  EXPECT_FALSE(inflate(Bytes{0x07}, out, 100)); // block type 3
}

// A deflated archive of one file, as other zip programs write it.
Bytes deflated_archive(const Bytes &data, std::uint32_t declared_size) {
  // declared_size goes into the headers unchecked, so a caller can build an archive that lies
  // about its unpacked size. The check sum written for the stored data stays right, since it
  // covers the unpacked bytes.
  Entry e;
  e.name = "C/ZODIREDE/X";
  e.data = data;
  Bytes zip = write({e});
  const Bytes packed = deflated(data, 9, Z_DEFAULT_STRATEGY);
  // The stored data replaced by the deflated; sizes, method and offsets set to match.
  constexpr std::size_t kHeader = 30 + 12;
  // The directory moves to just after the packed data; the kept tail is the old directory and end
  // record, whose own lengths do not change. The 12 in kHeader is the length of the name above and
  // must follow it.
  const std::size_t cd = kHeader + packed.size();
  Bytes out(cd + (zip.size() - kHeader - data.size()));
  std::copy_n(zip.begin(), kHeader, out.begin());
  std::copy(packed.begin(), packed.end(), out.begin() + kHeader);
  std::copy(zip.begin() + static_cast<std::ptrdiff_t>(kHeader + data.size()), zip.end(),
            out.begin() + static_cast<std::ptrdiff_t>(cd));
  for (std::size_t at : {std::size_t{0}, cd}) {
    // From the method on, both headers have the same order, the central one two bytes later.
    // Packed size is 10 bytes past the method and unpacked size 14: offsets 18 and 22 in the local
    // header, 20 and 24 in the central one.
    const std::size_t fields = at == 0 ? 8 : 10; // method's offset in either header
    put16(out, at + fields, 8);
    put32(out, at + fields + 10, static_cast<std::uint32_t>(packed.size()));
    put32(out, at + fields + 14, declared_size);
  }
  // The end record is 22 bytes when it has no comment, and the directory's offset is at 16 within
  // it.
  const std::size_t end = out.size() - 22;
  put32(out, end + 16, static_cast<std::uint32_t>(cd));
  return out;
}

TEST(ZipArchive, ADeflatedEntryIsRead) {
  const Bytes text = bytes_of(std::string(5000, 'x') + "Ærø");
  std::vector<Entry> back;
  std::string error;
  ASSERT_TRUE(read(deflated_archive(text, static_cast<std::uint32_t>(text.size())), back, error))
      << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].data, text);
}

TEST(ZipArchive, DamagedAndHostileArchivesAreRefusedWithAReason) {
  Entry e;
  e.name = "C/ZODIREDE/KARTOTEK/STANDARD.DTA";
  e.data = bytes_of("kort");
  const Bytes good = write({e});
  // With a 32-byte name and 4 bytes of data the directory starts at 66 and the end record at 144.
  // The cases below add field offsets to these two positions.
  const std::size_t cd = 30 + e.name.size() + e.data.size(), end = good.size() - 22;
  // Each change is made to a fresh copy, so a case differs from the good archive only in its own
  // fields.
  auto changed = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  const Bytes zeros(1 << 20, 0);
  struct Case {
    const char *what;
    Bytes bytes;
    const char *reason;
  };
  const Case cases[] = {
      {"empty", Bytes{}, "too short"},
      {"no end record", Bytes(good.begin(), good.end() - 1), "no end record"},
      {"not a zip", bytes_of(std::string(100, 'a')), "no end record"},
      {"data changed", changed([&](Bytes &b) { b[30 + e.name.size()] ^= 1; }), "check sum"},
      {"encrypted", changed([&](Bytes &b) { b[cd + 8] |= 1; }), "encrypted"},
      {"method 12", changed([&](Bytes &b) { put16(b, cd + 10, 12); }), "method"},
      {"ZIP64", changed([&](Bytes &b) { put32(b, end + 16, 0xFFFFFFFFu); }), "ZIP64"},
      {"split", changed([&](Bytes &b) { put16(b, end + 4, 1); }), "several parts"},
      {"directory outside", changed([&](Bytes &b) { put32(b, end + 12, 5000); }), "outside"},
      {"local header elsewhere", changed([&](Bytes &b) { put32(b, cd + 42, 3); }), "not where"},
      {"data past the directory", changed([&](Bytes &b) { put32(b, cd + 20, 9999); }), "cut short"},
      {"two sizes", changed([&](Bytes &b) { put32(b, cd + 24, 5); }), "two sizes"},
      {"more entries than there are", changed([&](Bytes &b) {
         // Both counts, for this disk and in total, are raised together so that they still agree;
         // the directory then runs out when a second header is looked for.
         put16(b, end + 8, 2);
         put16(b, end + 10, 2);
       }),
       "cut short"},
      {"name not UTF-8", changed([&](Bytes &b) { b[cd + 46] = 0xC0; }), "not UTF-8"},
      {"a megabyte of zeros declared as 64 MB and one byte",
       deflated_archive(zeros, (64u << 20) + 1), "larger than"},
      {"declared smaller than it unpacks", deflated_archive(zeros, 1000), "does not unpack"},
  };
  for (const Case &c : cases) {
    std::vector<Entry> out;
    std::string error;
    EXPECT_FALSE(read(c.bytes, out, error)) << c.what;
    // Only a fragment of the message is compared, enough to show that the archive was refused for
    // the intended fault and not for another one.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(ZipArchive, LimitsOnCountAndTotalSize) {
  std::vector<Entry> many(5);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].name = "C/F" + std::to_string(i);
    many[i].data = Bytes(1000, 1);
  }
  const Bytes zip = write(many);
  std::vector<Entry> out;
  std::string error;
  Limits few;
  // The archive has five entries, one over this limit.
  few.max_entries = 4;
  EXPECT_FALSE(read(zip, out, error, few));
  EXPECT_NE(error.find("more than 4 entries"), std::string::npos) << error;
  Limits small;
  // Five files of 1000 bytes unpack to 5000 in total: a limit of 4999 refuses them and 5000 lets
  // them through, so the limit itself is still allowed.
  small.max_total_bytes = 4999;
  EXPECT_FALSE(read(zip, out, error, small));
  EXPECT_NE(error.find("unpacks to more than"), std::string::npos) << error;
  small.max_total_bytes = 5000;
  EXPECT_TRUE(read(zip, out, error, small)) << error;
}

} // namespace
} // namespace host::zip
