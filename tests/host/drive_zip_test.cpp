// A zip loaded as a drive: only the files a drive holds are kept (and unpacked), case twins
// come down to the one the drive shows, and a zip bomb is refused before it is unpacked.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/host/formats/drive_archive.h"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One entry as zip_of() writes it. The CRC and the unpacked size come from `data` even when
// `deflated` is given, so a test can declare a size that its stream does not match.
struct Packed {
  std::string name;
  Bytes data;
  Bytes deflated; // what the archive holds (deflate), or empty: `data` deflated by zlib
  bool folder = false;
};

// Low byte first, as zip stores its numbers. Bits above the 16th are dropped, which lets add32()
// pass its high half simply shifted down: 0x04034b50 comes out as 50 4B 03 04.
void add16(Bytes &b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void add32(Bytes &b, std::uint32_t v) {
  add16(b, v & 0xFFFF);
  add16(b, v >> 16);
}

// The negative window size asks zlib for a bare deflate stream, without the zlib header and
// checksum, because that is what a zip entry holds.
Bytes deflate_raw(const Bytes &data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // Room for the worst case, so that the single Z_FINISH call below can reach the end of the
  // stream. The vector is cut to the true length afterwards.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// An archive of deflated entries, as zip programs write them.
Bytes zip_of(std::vector<Packed> entries) {
  Bytes out, central;
  for (Packed &e : entries) {
    // `entries` is a copy, so the caller's list is not changed. An empty file also gets a stream
    // here, since deflating nothing still gives a few bytes; only a folder stays without one.
    if (e.deflated.empty() && !e.folder) e.deflated = deflate_raw(e.data);
    // Taken before the entry's first byte is appended: the central directory uses it to point back
    // at this local header.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto crc =
        static_cast<std::uint32_t>(::crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
    const auto packed = static_cast<std::uint32_t>(e.deflated.size());
    const auto size = static_cast<std::uint32_t>(e.data.size());
    // Method 0 is stored, 8 is deflate.
    const std::uint16_t method = e.folder ? 0 : 8;
    // The local header: 30 bytes in a fixed order, then the name and the packed data.
    add32(out, 0x04034b50);
    add16(out, 20);
    // Flag bit 11 marks the name as UTF-8.
    add16(out, 1u << 11);
    add16(out, method);
    add32(out, 0x00210000); // 1980-01-01
    add32(out, crc);
    add32(out, packed);
    add32(out, size);
    add16(out, static_cast<std::uint32_t>(e.name.size()));
    add16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.deflated.begin(), e.deflated.end());
    // The entry's record in the central directory repeats the CRC and the sizes. It is gathered
    // aside because the directory has to follow the data of all entries.
    add32(central, 0x02014b50);
    add16(central, 20);
    add16(central, 20);
    add16(central, 1u << 11);
    add16(central, method);
    add32(central, 0x00210000);
    add32(central, crc);
    add32(central, packed);
    add32(central, size);
    add16(central, static_cast<std::uint32_t>(e.name.size()));
    // Lengths of the extra field and the comment, the disk number and the internal attributes; the
    // external attributes follow as 32 bits.
    for (int i = 0; i < 4; ++i)
      add16(central, 0);
    add32(central, 0);
    add32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // Has to be read before the directory is appended, or it would point at the end record.
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  // The end record: two disk numbers, the entry count for this disk and in all, the directory's
  // size and place, and an empty comment.
  add32(out, 0x06054b50);
  add16(out, 0);
  add16(out, 0);
  add16(out, static_cast<std::uint32_t>(entries.size()));
  add16(out, static_cast<std::uint32_t>(entries.size()));
  add32(out, static_cast<std::uint32_t>(central.size()));
  add32(out, central_at);
  add16(out, 0);
  return out;
}

Packed file(const std::string &name, const std::string &text) {
  return Packed{name, Bytes(text.begin(), text.end()), {}, false};
}

// Gives each entry as "name=contents", so one comparison checks names, contents and order. A
// refused archive gives the single word "refused", which no entry can look like, as it has no "=".
std::vector<std::string> kept(const Bytes &zip, std::string &error) {
  std::vector<zip::Entry> entries;
  std::vector<std::string> names;
  if (!read_drive_archive(zip, entries, error)) return {"refused"};
  for (const auto &e : entries)
    names.push_back(e.name + "=" + std::string(e.data.begin(), e.data.end()));
  return names;
}

TEST(DriveZip, OnlyTheFilesADriveHoldsAreKeptAndTwinsComeDownToTheOneShown) {
  struct Case {
    const char *what;
    std::vector<Packed> entries;
    std::vector<std::string> kept;
  };
  // In the first case 7 of 13 files stay, in archive order and without the leading "C/"; 0199059
  // goes because it is one digit short. Of b.dta and B.dta neither is all upper case, so byte
  // order decides: B is 0x42, b is 0x62. In the last case the file in the lower-case folder goes
  // although its name has no twin.
  const Case cases[] = {
      {"a drive's files, and others beside them",
       {file("C/ZODIREDE/KARTOTEK/INFOFILE", "i"), file("C/ZODIREDE/KARTOTEK/STANDARD.NDX", "n"),
        file("C/ZODIREDE/KARTOTEK/Adresser.dta", "d"), file("C/ZODIREDE/KARTOTEK/NOTES.TXT", "x"),
        file("C/ZODIREDE/KARTOTEK/LONGNAME.DTAX", "x"), file("C/ZODIREDE/AGENDAS/00000100", "s"),
        file("C/ZODIREDE/AGENDAS/01990590", "m"), file("C/ZODIREDE/AGENDAS/0199059", "x"),
        file("C/ZODIREDE/ARKIV/01990190", "a"), file("C/ZODIREDE/ARKIV/01990190.001", "b"),
        file("C/ZODIREDE/ARKIV/01990190.TXT", "x"), file("C/ZODIREDE/OTHER/STANDARD.NDX", "x"),
        file("C/ZODIREDE/README", "x")},
       {"ZODIREDE/KARTOTEK/INFOFILE=i", "ZODIREDE/KARTOTEK/STANDARD.NDX=n",
        "ZODIREDE/KARTOTEK/Adresser.dta=d", "ZODIREDE/AGENDAS/00000100=s",
        "ZODIREDE/AGENDAS/01990590=m", "ZODIREDE/ARKIV/01990190=a",
        "ZODIREDE/ARKIV/01990190.001=b"}},
      {"case twins: the upper-case spelling, else the first in byte order",
       {file("ZODIREDE/KARTOTEK/standard.ndx", "old"),
        file("ZODIREDE/KARTOTEK/STANDARD.NDX", "new"), file("ZODIREDE/KARTOTEK/b.dta", "b"),
        file("ZODIREDE/KARTOTEK/B.dta", "B")},
       {"ZODIREDE/KARTOTEK/STANDARD.NDX=new", "ZODIREDE/KARTOTEK/B.dta=B"}},
      {"twin folders: the files of the one the drive shows",
       {file("ZODIREDE/kartotek/STANDARD.NDX", "lower"),
        file("ZODIREDE/KARTOTEK/STANDARD.DTA", "upper")},
       {"ZODIREDE/KARTOTEK/STANDARD.DTA=upper"}},
  };
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(kept(zip_of(c.entries), error), c.kept) << c.what << ": " << error;
  }
}

TEST(DriveZip, AZipBombIsRefusedBeforeItIsUnpacked) {
  const Bytes mb64(64u << 20, 0);
  // Packed once and shared by all eight entries, which saves deflating 64 MB eight times.
  const Bytes bomb_stream = deflate_raw(mb64);
  std::vector<Packed> eight; // as found: eight files of 64 MB in some 520 KB
  for (int i = 0; i < 8; ++i)
    eight.push_back(
        Packed{"C/ZODIREDE/KARTOTEK/B" + std::to_string(i) + ".DTA", mb64, bomb_stream, false});
  // Below the 8 MB bound for one file, so only the packing ratio can refuse it; zeros deflate
  // about a thousand to one.
  const Bytes mb7(7u << 20, 0);
  std::vector<Packed> tight = {Packed{"ZODIREDE/KARTOTEK/T.DTA", mb7, {}, false}};
  std::vector<Packed> many; // each within its bounds, too much in all
  // 14 files of 6 MB make 84 MB, just over the 80 MB bound, while each stays under 8 MB. The bytes
  // are scrambled so that the ratio bound does not refuse them first.
  Bytes noisy(6u << 20);
  for (std::size_t i = 0; i < noisy.size(); ++i)
    noisy[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  const Bytes noisy_stream = deflate_raw(noisy);
  for (int i = 0; i < 14; ++i)
    many.push_back(
        Packed{"ZODIREDE/KARTOTEK/M" + std::to_string(i) + ".DTA", noisy, noisy_stream, false});
  struct Case {
    const char *what;
    Bytes zip;
    const char *reason;
  };
  const Case cases[] = {
      {"files larger than any a drive holds", zip_of(eight), "is larger than 8 MB"},
      {"packed tighter than any file of a drive", zip_of(tight), "times its packed size"},
      {"more in all than a drive holds", zip_of(many), "unpacks to more than 80 MB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The archives themselves are small beside what they declare: the first stands for 512 MB.
    EXPECT_LT(c.zip.size(), 100u << 20);
    std::vector<zip::Entry> entries;
    std::string error;
    EXPECT_FALSE(read_drive_archive(c.zip, entries, error));
    // Each archive has to fail on its own bound; a refusal for another reason would not show that
    // this one works.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(entries.empty());
  }
  // What a drive does not hold is never unpacked: a stream that would not unpack is no
  // matter there.
  std::vector<Packed> beside = {file("ZODIREDE/KARTOTEK/INFOFILE", "i"),
                                Packed{"ZODIREDE/BIG.BIN", mb64, Bytes{0xFF, 0xFF}, false}};
  // The skipped entry also declares 64 MB for a two-byte stream, so it would break the size and
  // ratio bounds too if they were applied to files that are not kept.
  std::string error;
  EXPECT_EQ(kept(zip_of(beside), error), std::vector<std::string>{"ZODIREDE/KARTOTEK/INFOFILE=i"})
      << error;
}

} // namespace
} // namespace host
