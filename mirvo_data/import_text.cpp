/*
 * Brings text from outside into the program's 8-bit set in two stages. First the bytes become
 * UTF-8: utf16_to_utf8 handles input that starts with a UTF-16 mark, and as_utf8 keeps valid UTF-8
 * or falls back to Windows-1252. Then to_program_text maps each character to one byte, a plain
 * substitute or "?", and cuts the result to the field width. The second stage counts what it
 * replaced and cut, so that a caller can tell the user. The functions share no state beyond
 * constant tables and one small buffer inside plain_form.
 */
#include "mirvo_data/import_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/core/charset.h"

namespace mirvo_data {
namespace {

// Latin Extended-A (U+0100..U+017F) without their accents.
constexpr char kLatinExtendedA[] = "AaAaAaCcCcCcCcDd"
                                   "DdEeEeEeEeEeGgGg"
                                   "GgGgHhHhIiIiIiIi"
                                   "IiIiJjKkkLlLlLlL"
                                   "lLlNnNnNnnNnOoOo"
                                   "OoOoRrRrRrSsSsSs"
                                   "SsTtTtTtUuUuUuUu"
                                   "UuUuWwYyYZzZzZzs";
// One letter for each of the 128 code points plus the closing NUL; a letter lost or added while
// editing the rows would shift every later mapping.
static_assert(sizeof kLatinExtendedA == 0x80 + 1);

// What stands in for a character the set lacks: a plain form, "" to drop it, or nothing
// (nullptr) for "?".
const char *plain_form(char32_t cp) {
  // The row is indexed by the distance from U+0100: U+0161 (š) gives index 0x61, an "s". The
  // result points into one static buffer that the next call overwrites, so it has to be copied
  // before plain_form is called again.
  if (cp >= 0x100 && cp < 0x180) {
    static char one[2];
    one[0] = kLatinExtendedA[cp - 0x100];
    return one;
  }
  switch (cp) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x00B4:
    case 0x0060:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    // This and "EUR" below are the only substitutes longer than one character, so a text can grow
    // during conversion; the width is therefore checked after it.
    case 0x2026:
      return "...";
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return " ";
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF:
    case 0x00AD:
      return "";
    case 0x2022:
    case 0x2023:
    case 0x25E6:
      return "*";
    case 0x20AC:
      return "EUR";
    case 0x00C0:
    case 0x00C1:
    case 0x00C2:
    case 0x00C3:
      return "A";
    case 0x00C8:
    case 0x00CA:
    case 0x00CB:
      return "E";
    case 0x00CC:
    case 0x00CD:
    case 0x00CE:
    case 0x00CF:
      return "I";
    case 0x00D0:
      return "D";
    case 0x00D2:
    case 0x00D3:
    case 0x00D4:
    case 0x00D5:
      return "O";
    case 0x00D9:
    case 0x00DA:
    case 0x00DB:
      return "U";
    case 0x00DD:
      return "Y";
    case 0x00E3:
      return "a";
    case 0x00F0:
      return "d";
    case 0x00F5:
      return "o";
    case 0x00FD:
      return "y";
    default:
      return nullptr;
  }
}

// Windows-1252's 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

namespace {

// The byte of each code point from U+00A0 to U+07FF that the set holds as typed text (the
// common two-byte letters such as æ ø å), 0 where the slower way decides.
const std::array<std::uint8_t, 0x800> &two_byte_letters() {
  // Built once, on first use. The table starts at 0xA1, so U+00A0 keeps 0 and goes the slower way,
  // where it becomes an ordinary blank.
  static const std::array<std::uint8_t, 0x800> table = [] {
    std::array<std::uint8_t, 0x800> t{};
    for (char32_t cp = 0xA1; cp < 0x800; ++cp) {
      const int b = charset::typed_byte(cp);
      if (b > 0) t[cp] = static_cast<std::uint8_t>(b);
    }
    return t;
  }();
  return table;
}

} // namespace

Converted to_program_text(std::string_view utf8_text, std::size_t width) {
  Converted c;
  to_program_text(utf8_text, width, c);
  return c;
}

// Every member of c is reset before use, so a Converted can be passed in again and again; clear()
// empties the strings without asking for new ones.
void to_program_text(std::string_view utf8_text, std::size_t width, Converted &c) {
  c.replaced = 0;
  c.cut = 0;
  c.cut_text.clear();
  std::string &all = c.text8;
  all.clear();
  const auto &letters = two_byte_letters();
  std::size_t i = 0;
  while (i < utf8_text.size()) {
    // Printable ASCII is itself in the set: most of any text.
    const auto ascii = static_cast<unsigned char>(utf8_text[i]);
    if (ascii >= 0x20 && ascii < 0x7F) {
      std::size_t end = i + 1;
      // Eight bytes at a time while all are printable: none has its high bit, none falls
      // below 0x20 (taking 0x20 from each sets a high bit then), none is 0x7F (adding 1).
      constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
      // The first byte is already known to be printable, so the scan starts one after it. This
      // loop stops at the first group of eight holding anything else, and the loop after it finds
      // the exact end.
      while (end + 8 <= utf8_text.size()) {
        std::uint64_t w;
        std::memcpy(&w, utf8_text.data() + end, 8);
        if (((w | (w - 0x20 * kOnes) | (w + kOnes)) & kHighs) != 0) break;
        end += 8;
      }
      while (end < utf8_text.size() && static_cast<unsigned char>(utf8_text[end]) >= 0x20 &&
             static_cast<unsigned char>(utf8_text[end]) < 0x7F)
        ++end;
      all.append(utf8_text.data() + i, end - i);
      i = end;
      continue;
    }
    // Short cut for two-byte characters the set holds. Five bits of the first byte and six of the
    // second give at most 0x7FF, which stays inside the table; the test for 0x80 turns away
    // overlong forms. All other cases fall through to the full decoder.
    if ((ascii & 0xE0) == 0xC0 && i + 1 < utf8_text.size()) {
      const auto next = static_cast<unsigned char>(utf8_text[i + 1]);
      const char32_t two = static_cast<char32_t>((ascii & 0x1F) << 6 | (next & 0x3F));
      if ((next & 0xC0) == 0x80 && two >= 0x80 && letters[two] != 0) {
        all += static_cast<char>(letters[two]);
        i += 2;
        continue;
      }
    }
    const char32_t cp = charset::decode_utf8(utf8_text, i);
    if (cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C || cp == 0x85 ||
        cp == 0x2028 || cp == 0x2029 || cp == 0xA0) {
      // A non-breaking blank looks the same as the blank it becomes, so it is not counted as
      // replaced, unlike tabs and line ends.
      all += ' ';
      if (cp != 0xA0) ++c.replaced;
      continue;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      all += '?';
      ++c.replaced;
      continue;
    }
    const int b = charset::typed_byte(cp);
    // Box-drawing and block characters are in the set but no typed text holds them.
    const bool graphic = (cp >= 0x2500 && cp < 0x2600);
    if (b >= 0 && !graphic) {
      all += static_cast<char>(b);
      continue;
    }
    // Counted once per source character, whatever the substitute's length: "…" adds three bytes
    // but one replacement, and a dropped zero-width character counts too.
    ++c.replaced;
    const char *plain = plain_form(cp);
    all += plain != nullptr ? plain : "?";
  }
  // The width applies to the converted bytes: 33 of them in a field of 30 give cut = 3. Blanks
  // then stripped from the end are not added to that count, and cut_text keeps the whole source
  // text, not just the lost part.
  if (all.size() > width) {
    c.cut = all.size() - width;
    c.cut_text = std::string(utf8_text);
    all.resize(width);
    // The blanks that the cut leaves at the end are the cut's, not the text's.
    while (!all.empty() && all.back() == ' ')
      all.pop_back();
  }
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time, then one at a time.
    if (i + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int extra = b < 0x80           ? 0
                : (b >> 5) == 0x6  ? 1
                : (b >> 4) == 0xE  ? 2
                : (b >> 3) == 0x1E ? 3
                                   : -1;
    // Refuses stray continuation bytes, the lead bytes 0xC0 and 0xC1, which could only write ASCII
    // in an overlong way, and leads above 0xF4, which lie past U+10FFFF.
    if (extra < 0 || (extra == 1 && b < 0xC2) || b > 0xF4) return false;
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false; // cut short
    // The mask keeps the lead byte's payload: five bits for one further byte, four for two, three
    // for three. E2 80 99 starts as 2, becomes 0x80 and ends as 0x2019.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong three- and four-byte forms, surrogates and values past U+10FFFF can only be told
    // once the whole code point is put together.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t cp = b;
    // Bytes without a character in the code page become U+FFFD, so the conversion never fails and
    // no byte vanishes unseen.
    if (b >= 0x80 && b < 0xA0) cp = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : 0xFFFD;
    charset::append_utf8(out, cp);
  }
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes)
    charset::append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

// True without a change means that no UTF-16 mark was found. On false, bytes still holds the
// original, since the result is moved in only after the last unit was read.
bool utf16_to_utf8(std::string &bytes) {
  if (bytes.size() < 2) return true;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
  if (!little && !big) return true;
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](std::size_t at) {
    const auto lo = static_cast<unsigned char>(bytes[at + (big ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(bytes[at + (big ? 0 : 1)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    char32_t cp = unit(at);
    if (cp >= 0xDC00 && cp < 0xE000) return false;
    if (cp >= 0xD800 && cp < 0xDC00) {
      if (at + 2 >= bytes.size()) return false;
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low >= 0xE000) return false;
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The extra step of at passes over the low half, which would otherwise be refused as
      // unpaired on the next turn.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    charset::append_utf8(out, cp);
  }
  bytes = std::move(out);
  return true;
}

std::string as_utf8(std::string_view bytes) {
  // The choice is made for the whole text: a single invalid sequence makes all of it read as
  // Windows-1252, valid UTF-8 letters included.
  return is_valid_utf8(bytes) ? std::string(bytes) : cp1252_to_utf8(bytes);
}

} // namespace mirvo_data
