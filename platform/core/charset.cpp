/*
 * Converts between 8-bit text and Unicode. Bytes go out through a code page 865 table and leave as
 * UTF-8; typed characters come back by binary search in a copy of that table sorted by code point.
 * The two ways differ for æ: 0xB4 is shown as æ, yet typing æ gives 0x91, so such a byte changes
 * on a round trip.
 */
#include "platform/core/charset.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace charset {
namespace {

// Code page 865 from 0x80 to 0xFF.
constexpr char32_t kCp865High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00A4,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The same pairs by code point, for the way back (imports convert every character of a
// text through it). Equal code points keep the lowest byte first.
struct HighByte {
  char32_t cp;
  int byte;
};
// Sorted at compile time; typed_byte's binary search relies on this order.
constexpr std::array<HighByte, 128> kHighByCodePoint = [] {
  std::array<HighByte, 128> t{};
  for (int i = 0; i < 128; ++i)
    t[static_cast<std::size_t>(i)] = HighByte{kCp865High[i], 0x80 + i};
  std::sort(t.begin(), t.end(), [](const HighByte &a, const HighByte &b) {
    return a.cp != b.cp ? a.cp < b.cp : a.byte < b.byte;
  });
  return t;
}();

} // namespace

void append_utf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For example ø, U+00F8: the top bits give 0xC3 and the low six bits 0xB8.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t display_code_point(std::uint8_t b) {
  // Tested before the table, which holds the line-drawing character U+2524 for this byte.
  if (b == 0xB4) return U'æ';
  if (b < 0x80) return b;
  return kCp865High[b - 0x80];
}

std::string to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes below.
    auto b = static_cast<std::uint8_t>(ch);
    // DEL is escaped too: byte 0x07 becomes the four characters \x07. A backslash in the text is
    // not doubled.
    if (b < 0x20 || b == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      out += esc;
    } else {
      append_utf8(out, display_code_point(b));
    }
  }
  return out;
}

int typed_byte(char32_t cp) {
  // Control characters and DEL fall through to the search and give -1, because the table's lowest
  // code point is U+00A0.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  if (cp == U'æ') return 0x91;
  if (cp == U'å') return 0x86;
  auto it = std::lower_bound(kHighByCodePoint.begin(), kHighByCodePoint.end(), cp,
                             [](const HighByte &h, char32_t c) { return h.cp < c; });
  // The search stops at the first entry not below cp, which may be a larger one: U+20AC lands on
  // U+2219 and gives -1.
  return it != kHighByCodePoint.end() && it->cp == cp ? it->byte : -1;
}

} // namespace charset
