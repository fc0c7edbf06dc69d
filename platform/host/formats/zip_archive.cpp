/*
 * Packs entries into a zip image in memory and unpacks one again, with its own deflate decoder and
 * CRC-32. read finds the end record, then walks the central directory, checking each wanted entry
 * against the limits and noting where its packed bytes lie; a second pass unpacks them and
 * compares check sums. inflate picks the type of each block, the fixed and dynamic forms supply
 * Huffman tables, and codes turns symbols into bytes. One BitReader carries the input position and
 * the overrun flag through all of this. write stores data as it is, so no compressor is needed.
 */
#include "platform/host/formats/zip_archive.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/charset.h"
#include "platform/core/terminal_text.h"

namespace host::zip {
namespace {

// [SECTION] The layout: local header, central directory header, end record

constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
// These are the fixed parts of the records only; names, extra fields and comments come on top.
constexpr std::size_t kLocalBytes = 30, kCentralBytes = 46, kEndBytes = 22;
constexpr std::uint16_t kFlagEncrypted = 1u << 0, kFlagUtf8 = 1u << 11;
constexpr std::uint16_t kStored = 0, kDeflated = 8;
constexpr std::uint16_t kVersion = 20; // 2.0: folders and deflate
// The comment length is a 16-bit field, which bounds how far back read has to search for the end
// record.
constexpr std::size_t kMaxComment = 0xFFFF;

// Indexing a span is not range-checked, so callers first make sure that at + 1 lies inside b;
// get32 needs at + 3.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Only the low 16 bits of v are written, low byte first.
void put16(std::vector<std::uint8_t> &out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool valid_utf8(const std::string &s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes the lead byte asks for: 0xE2 gives 2. The 9 marks a
    // byte that cannot start a character, such as a stray 0x80.
    std::size_t n = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : 9;
    // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes, so they are refused. The
    // length test keeps the loop below from reading past the end of a cut-off character.
    if (n == 9 || (n == 1 && c < 0xC2) || i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// [SECTION] Inflate: canonical Huffman codes decoded bit by bit (RFC 1951)

struct BitReader {
  std::span<const std::uint8_t> in;
  std::size_t pos = 0;
  std::uint32_t bits = 0;
  // Number of bits in `bits` not yet handed out; the next byte is loaded when it reaches 0.
  int count = 0;
  bool over = false; // read past the end

  // Hands out the bits of each byte from the lowest up. Past the end it returns 0 and sets over,
  // which stays set, so callers can read several fields and test it once.
  int bit() {
    if (count == 0) {
      if (pos >= in.size()) {
        over = true;
        return 0;
      }
      bits = in[pos++];
      count = 8;
    }
    const int b = static_cast<int>(bits & 1);
    bits >>= 1;
    --count;
    return b;
  }
  // The first bit read becomes the lowest: bits 0, 1, 1 give 6. With n = 0 nothing is consumed.
  std::uint32_t take(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v |= static_cast<std::uint32_t>(bit()) << i;
    return v;
  }
};

constexpr int kMaxBits = 15;

struct Huffman {
  // count[len] is the number of codes of that length, and symbol lists the symbols by code length,
  // then by value. The codes themselves are not stored, because decode derives them from the
  // counts. The 320 places hold the largest set used here, 288 symbols.
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 320> symbol{};
};

// False for an over-subscribed set of lengths (an incomplete one is allowed, as zlib does
// for a single distance code).
bool build(Huffman &h, const std::uint8_t *lengths, int n) {
  h.count.fill(0);
  for (int i = 0; i < n; ++i)
    ++h.count[lengths[i]];
  if (h.count[0] == n) return true; // no codes: any use of it is an error
  // left counts the codes still free at each length. Lengths 1, 2, 2 leave 1 and then 0, a full
  // set; three codes of length 1 give 2 - 3 = -1 and are refused.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = left * 2 - h.count[static_cast<std::size_t>(len)];
    if (left < 0) return false;
  }
  // offs[len] is where the symbols of that length start in symbol. For lengths 1, 2, 2 it is 0 for
  // length 1 and 1 for length 2.
  std::array<std::uint16_t, kMaxBits + 1> offs{};
  for (int len = 1; len < kMaxBits; ++len)
    offs[static_cast<std::size_t>(len + 1)] = static_cast<std::uint16_t>(
        offs[static_cast<std::size_t>(len)] + h.count[static_cast<std::size_t>(len)]);
  for (int i = 0; i < n; ++i)
    if (lengths[i]) h.symbol[offs[lengths[i]]++] = static_cast<std::uint16_t>(i);
  return true;
}

// The next symbol, or -1 for a code that is not in the set.
int decode(BitReader &br, const Huffman &h) {
  // first is the lowest code of the current length and index the place of its symbol. Take lengths
  // 2, 1, 2 for symbols 0, 1, 2, so symbol holds 1, 0, 2. Reading bits 1, 1: at length 1, code 1
  // is not below 0 + 1, so index becomes 1 and first 2. At length 2, code 3 is below 2 + 2, and
  // symbol[1 + 3 - 2] is 2.
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    code |= br.bit();
    const int count = h.count[static_cast<std::size_t>(len)];
    // A match made with the zero bits from past the end is returned as well, so callers also test
    // br.over.
    if (code - count < first) return h.symbol[static_cast<std::size_t>(index + (code - first))];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
    if (br.over) return -1;
  }
  return -1;
}

// Indexed by symbol - 257: symbol 265 has base 11 and one extra bit, so it stands for a length of
// 11 or 12.
constexpr std::uint16_t kLenBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol: symbol 4 has base 5 and one extra bit, so it means 5 or 6 bytes
// back.
constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes one block's symbols up to its end mark, 256. Smaller symbols are literal bytes; larger
// ones copy a run from what is already in out. Copies may reach into earlier blocks, because out
// is shared by the whole stream.
bool codes(BitReader &br, std::vector<std::uint8_t> &out, std::size_t max_out, const Huffman &lit,
           const Huffman &dist) {
  for (;;) {
    const int sym = decode(br, lit);
    if (sym < 0 || br.over) return false;
    if (sym < 256) {
      if (out.size() >= max_out) return false;
      out.push_back(static_cast<std::uint8_t>(sym));
    } else if (sym == 256) {
      return true;
    } else {
      const int li = sym - 257;
      if (li >= 29) return false;
      const std::size_t len = kLenBase[li] + br.take(kLenExtra[li]);
      const int di = decode(br, dist);
      if (di < 0 || di >= 30 || br.over) return false;
      const std::size_t d = kDistBase[di] + br.take(kDistExtra[di]);
      // Checked before copying: the distance must not reach back beyond the start of out, and the
      // whole run must fit in max_out.
      if (br.over || d > out.size() || out.size() + len > max_out) return false;
      const std::size_t from = out.size() - d;
      // Copied one byte at a time because the run may overlap its own output: with d = 1 and len =
      // 5 the last byte is repeated five times. Indexing also stays valid when push_back moves the
      // buffer.
      for (std::size_t i = 0; i < len; ++i)
        out.push_back(out[from + i]);
    }
  }
}

bool fixed_block(BitReader &br, std::vector<std::uint8_t> &out, std::size_t max_out) {
  // These tables are the same for every such block, so they are built once, on first use.
  static const auto tables = [] {
    std::pair<Huffman, Huffman> t;
    std::uint8_t lengths[288];
    // Symbols 286 and 287 take part in building the codes, though codes refuses them when they
    // turn up in data.
    for (int i = 0; i < 288; ++i)
      lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    build(t.first, lengths, 288);
    for (int i = 0; i < 30; ++i)
      lengths[i] = 5;
    build(t.second, lengths, 30);
    return t;
  }();
  return codes(br, out, max_out, tables.first, tables.second);
}

bool dynamic_block(BitReader &br, std::vector<std::uint8_t> &out, std::size_t max_out) {
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                              11, 4,  12, 3, 13, 2, 14, 1, 15};
  // The three counts are read in this order from the stream. Their fields can hold up to 288 and
  // 32, more than the symbols that exist, hence the check that follows.
  const int nlen = static_cast<int>(br.take(5)) + 257, ndist = static_cast<int>(br.take(5)) + 1,
            ncode = static_cast<int>(br.take(4)) + 4;
  if (br.over || nlen > 286 || ndist > 30) return false;
  // Used twice: first for the lengths of the 19 codes that pack the tables, then, once lencode is
  // built, for the literal and distance lengths themselves. The second use needs at most 286 + 30
  // = 316 places.
  std::uint8_t lengths[320] = {};
  for (int i = 0; i < ncode; ++i)
    lengths[kOrder[i]] = static_cast<std::uint8_t>(br.take(3));
  Huffman lencode;
  if (br.over || !build(lencode, lengths, 19)) return false;
  int index = 0;
  while (index < nlen + ndist) {
    int sym = decode(br, lencode);
    if (sym < 0 || br.over) return false;
    if (sym < 16) {
      lengths[index++] = static_cast<std::uint8_t>(sym);
      continue;
    }
    std::uint8_t len = 0;
    int repeat;
    // 16 repeats the previous length, so it cannot come first; 17 and 18 write runs of zeros,
    // leaving len at 0.
    if (sym == 16) {
      if (index == 0) return false;
      len = lengths[index - 1];
      repeat = 3 + static_cast<int>(br.take(2));
    } else if (sym == 17) {
      repeat = 3 + static_cast<int>(br.take(3));
    } else {
      repeat = 11 + static_cast<int>(br.take(7));
    }
    // A run may cross from the literal lengths into the distance lengths, as both form one list,
    // but it may not go past the end of that list.
    if (br.over || index + repeat > nlen + ndist) return false;
    while (repeat--)
      lengths[index++] = len;
  }
  if (lengths[256] == 0) return false; // no end-of-block code
  Huffman lit, dist;
  if (!build(lit, lengths, nlen) || !build(dist, lengths + nlen, ndist)) return false;
  return codes(br, out, max_out, lit, dist);
}

} // namespace

bool inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t> &out,
             std::size_t max_out) {
  // Output is appended to out, and max_out limits its total size, including whatever it held at
  // the call.
  BitReader br{in};
  for (;;) {
    const int last = br.bit();
    const std::uint32_t type = br.take(2);
    if (br.over) return false;
    bool ok = false;
    if (type == 0) {
      // The reader loads one byte at a time, so dropping the unused bits leaves pos at the next
      // whole byte.
      br.count = 0; // to the byte boundary
      if (br.pos + 4 > in.size()) return false;
      const std::uint16_t len = get16(in, br.pos), nlen = get16(in, br.pos + 2);
      br.pos += 4;
      // The length is followed by its complement: 5 comes with 0xFFFA. The cast brings ~nlen,
      // which is computed as an int, back to 16 bits.
      if (static_cast<std::uint16_t>(~nlen) != len || br.pos + len > in.size() ||
          out.size() + len > max_out)
        return false;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(br.pos),
                 in.begin() + static_cast<std::ptrdiff_t>(br.pos + len));
      br.pos += len;
      ok = true;
    } else if (type == 1) {
      ok = fixed_block(br, out, max_out);
    } else if (type == 2) {
      ok = dynamic_block(br, out, max_out);
    }
    // Block type 3 matches no branch above, so ok is still false here.
    if (!ok) return false;
    if (last) return true;
  }
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  // Each entry is the effect of one byte value run through eight shift steps, so the loop below
  // handles a byte with a single lookup.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starts from all ones and is inverted at the end, so empty input gives 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes)
    c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> write(const std::vector<Entry> &entries) {
  // The directory is built alongside the data and appended after the last entry, since it needs
  // each entry's offset.
  std::vector<std::uint8_t> out, central;
  for (const Entry &e : entries) {
    // Taken before the local header is added, so it is the offset that the directory must record.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(e.data);
    const auto size = static_cast<std::uint32_t>(e.data.size());
    const auto name_len = static_cast<std::uint32_t>(e.name.size());
    put32(out, kLocalSig);
    put16(out, kVersion);
    put16(out, kFlagUtf8);
    put16(out, kStored);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, name_len);
    put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    put32(central, kCentralSig);
    put16(central, (3u << 8) | kVersion); // made on Unix: the mode below counts
    put16(central, kVersion);
    put16(central, kFlagUtf8);
    put16(central, kStored);
    put16(central, e.dos_time);
    put16(central, e.dos_date);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, name_len);
    put16(central, 0); // extra
    put16(central, 0); // comment
    put16(central, 0); // disk
    put16(central, 0); // internal attributes
    // The upper half holds the Unix mode, a folder with 0755 or a plain file with 0644; 0x10 is
    // the DOS folder attribute.
    put32(central, e.folder() ? (040755u << 16) | 0x10 : 0100644u << 16);
    put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // Must be taken before the directory is appended, because the end record gives where it starts.
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, kEndSig);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

bool read(std::span<const std::uint8_t> bytes, std::vector<Entry> &entries, std::string &error,
          const Limits &limits, const std::function<bool(const std::string &name)> &wanted) {
  entries.clear();
  // Each failure goes through here, so entries already unpacked are dropped when a later one is
  // bad.
  auto refuse = [&](const std::string &why) {
    entries.clear();
    error = why;
    return false;
  };
  if (bytes.size() < kEndBytes) return refuse("not a zip file (too short)");
  // The end record: the last signature that leaves room for its comment.
  std::size_t end = std::string::npos;
  const std::size_t lowest =
      bytes.size() > kEndBytes + kMaxComment ? bytes.size() - kEndBytes - kMaxComment : 0;
  // Searches backwards from the last place a record fits. The signature may also occur inside a
  // comment, so the comment length must end exactly at the end of the file: with 100 bytes and no
  // comment, 78 + 22 + 0 = 100.
  for (std::size_t at = bytes.size() - kEndBytes + 1; at-- > lowest;)
    if (get32(bytes, at) == kEndSig && at + kEndBytes + get16(bytes, at + 20) == bytes.size()) {
      end = at;
      break;
    }
  if (end == std::string::npos) return refuse("not a zip file (no end record)");
  const std::uint16_t disk = get16(bytes, end + 4), cd_disk = get16(bytes, end + 6);
  const std::uint16_t count = get16(bytes, end + 10);
  const std::uint32_t cd_size = get32(bytes, end + 12), cd_at = get32(bytes, end + 16);
  if (disk != 0 || cd_disk != 0 || get16(bytes, end + 8) != count)
    return refuse("a zip file split over several parts is not supported");
  // All ones in these fields means that the real value is in a ZIP64 record.
  if (count == 0xFFFF || cd_size == 0xFFFFFFFFu || cd_at == 0xFFFFFFFFu)
    return refuse("a ZIP64 archive is not supported");
  if (count > limits.max_entries)
    return refuse("the zip file has more than " + std::to_string(limits.max_entries) + " entries");
  // The sum is done in 64 bits, since two 32-bit values could wrap round and pass.
  if (std::uint64_t{cd_at} + cd_size > end)
    return refuse("the zip file is damaged (its directory lies outside it)");

  // What the first pass learns about an entry and the second needs. packed is a view into bytes,
  // so nothing is copied before unpacking.
  struct Planned {
    Entry entry;
    std::string shown; // the name as messages show it
    std::span<const std::uint8_t> packed;
    std::uint16_t method;
    std::uint32_t crc, size;
  };
  std::vector<Planned> plans;
  std::uint64_t total = 0;
  std::size_t at = cd_at;
  for (std::uint16_t n = 0; n < count; ++n) {
    if (at + kCentralBytes > std::size_t{cd_at} + cd_size || get32(bytes, at) != kCentralSig)
      return refuse("the zip file is damaged (its directory is cut short)");
    const std::uint16_t flags = get16(bytes, at + 8), method = get16(bytes, at + 10);
    const std::uint32_t crc = get32(bytes, at + 16), packed = get32(bytes, at + 20),
                        size = get32(bytes, at + 24);
    const std::size_t name_len = get16(bytes, at + 28), extra_len = get16(bytes, at + 30),
                      comment_len = get16(bytes, at + 32);
    const std::uint32_t local = get32(bytes, at + 42);
    const std::size_t next = at + kCentralBytes + name_len + extra_len + comment_len;
    if (next > std::size_t{cd_at} + cd_size)
      return refuse("the zip file is damaged (its directory is cut short)");
    Entry e;
    e.name.assign(reinterpret_cast<const char *>(bytes.data() + at + kCentralBytes), name_len);
    e.dos_time = get16(bytes, at + 12);
    e.dos_date = get16(bytes, at + 14);
    // Moved on here so that the continue for an unwanted entry still reaches the next header.
    // Fields of the current header must be read above this line.
    at = next;
    if (name_len == 0 || name_len > limits.max_name_bytes || e.name.find('\0') != std::string::npos)
      return refuse("the zip file has an entry without a usable name");
    if (!valid_utf8(e.name))
      return refuse("the zip file has a name that is not UTF-8: " + charset::to_utf8(e.name));
    if (wanted && !wanted(e.name)) continue;
    const std::string shown = terminal_text::escaped(e.name);
    if (flags & kFlagEncrypted) return refuse(shown + " is encrypted");
    if (method != kStored && method != kDeflated)
      return refuse(shown + " is packed with a method other than deflate (" +
                    std::to_string(method) + ")");
    if (size > limits.max_entry_bytes)
      return refuse(shown + " is larger than " + std::to_string(limits.max_entry_bytes >> 20) +
                    " MB");
    // Whole-number division: with a limit of 100 and 1000 packed bytes, 100999 bytes pass and
    // 101000 are refused. The max avoids dividing by zero when nothing is packed.
    if (limits.max_ratio != 0 && size > kRatioFloorBytes &&
        size / std::max<std::uint64_t>(packed, 1) > limits.max_ratio)
      return refuse(shown + " unpacks to more than " + std::to_string(limits.max_ratio) +
                    " times its packed size, as no file of a drive does");
    total += size;
    if (total > limits.max_total_bytes)
      return refuse("the zip file unpacks to more than " +
                    std::to_string(limits.max_total_bytes >> 20) + " MB");
    if (std::uint64_t{local} + kLocalBytes > cd_at || get32(bytes, local) != kLocalSig)
      return refuse("the zip file is damaged (" + shown + " is not where its directory says)");
    // The local header's own name and extra lengths are used, as its extra field may differ in
    // size from the one in the directory.
    const std::uint64_t data_at =
        std::uint64_t{local} + kLocalBytes + get16(bytes, local + 26) + get16(bytes, local + 28);
    if (data_at + packed > cd_at)
      return refuse("the zip file is damaged (" + shown + " is cut short)");
    if (method == kStored && packed != size)
      return refuse("the zip file is damaged (" + shown + " has two sizes)");
    plans.push_back(Planned{std::move(e), shown,
                            bytes.subspan(static_cast<std::size_t>(data_at), packed), method, crc,
                            size});
  }
  // Only once every entry is known to lie within the limits is anything unpacked, each
  // entry at most to its own size.
  for (Planned &p : plans) {
    Entry &e = p.entry;
    if (p.method == kStored) {
      e.data.assign(p.packed.begin(), p.packed.end());
    } else {
      e.data.reserve(p.size);
      // The declared size is also the output limit, so inflate stops as soon as an entry would
      // grow past it; the second test catches one that ends short.
      if (!inflate(p.packed, e.data, p.size) || e.data.size() != p.size)
        return refuse("the zip file is damaged (" + p.shown + " does not unpack)");
    }
    if (crc32(e.data) != p.crc)
      return refuse("the zip file is damaged (" + p.shown + " fails its check sum)");
    if (e.folder() && !e.data.empty())
      return refuse("the zip file is damaged (the folder " + p.shown + " has contents)");
    entries.push_back(std::move(e));
  }
  error.clear();
  return true;
}

} // namespace host::zip
