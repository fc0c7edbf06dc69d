// The accessory's 8-bit character set and the conversions to and from UTF-8.
//
// Program texts are written in UTF-8 in the source and turned into the 8-bit set at
// compile time with DK("..."): æ 0xB4, ø 0x9B, Æ 0x92, Ø 0x9D, Å 0x8F, å 0x86.
// Typed text uses æ 0x91 and å 0x86 as well (the PC keyboard's code page 865).
// Everything else is shown through code page 865, with 0xB4 shown as æ too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD on malformed input.
constexpr char32_t decode_utf8(std::string_view s, std::size_t &i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

// The program's own byte for a code point of its texts; -1 when it has none.
constexpr int program_byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  switch (cp) {
    case U'æ':
      return 0xB4;
    case U'ø':
      return 0x9B;
    case U'Æ':
      return 0x92;
    case U'Ø':
      return 0x9D;
    case U'Å':
      return 0x8F;
    case U'å':
      return 0x86;
    default:
      return -1;
  }
}

// A NUL-terminated 8-bit text made at compile time from a UTF-8 literal.
template <std::size_t N> struct Text {
  std::array<char, N> bytes{};
  std::size_t length = 0;
  constexpr const char *c_str() const { return bytes.data(); }
  constexpr operator const char *() const { return bytes.data(); }
};

template <std::size_t N> consteval Text<N> make_text(const char (&utf8)[N]) {
  Text<N> t{};
  std::string_view s(utf8, N - 1);
  std::size_t i = 0, o = 0;
  while (i < s.size()) {
    int b = program_byte(decode_utf8(s, i));
    if (b < 0) throw "character outside the program's character set";
    t.bytes[o++] = static_cast<char>(b);
  }
  t.bytes[o] = 0;
  t.length = o;
  return t;
}

// The code point that byte b shows on the screen (code page 865, 0xB4 as æ).
char32_t display_code_point(std::uint8_t b);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string &out, char32_t cp);

// UTF-8 of an 8-bit text as a person reads it. Control bytes below 0x20 come out as \xNN.
std::string to_utf8(std::string_view text);

// The 8-bit byte that typing the code point gives (æ 0x91, å 0x86, the rest of code
// page 865); -1 when the keyboard has no such character.
int typed_byte(char32_t cp);

} // namespace charset

// DK("Søg") is the 8-bit text of "Søg", made at compile time.
#define DK(literal)                                                                                \
  ([]() -> const char * {                                                                          \
    static constexpr auto dk_text_ = ::charset::make_text(literal);                                \
    return dk_text_.c_str();                                                                       \
  }())
