/*
 * Converts and checks DOS file names in three forms: UTF-8 host names, canonical 8-bit names and
 * 11-byte padded patterns. A host directory entry goes through from_host, which turns each
 * character into a DOS byte and hands the bytes to canonical for the 8.3 rules; to_host goes the
 * other way. A search turns its wildcard text into a padded pattern once, then tests canonical
 * names against it with matches. Nothing here keeps state between calls, and a rejected name comes
 * back as an empty optional.
 */
#include "platform/dos/names.h"

#include <cstdint>

#include "platform/core/charset.h"

namespace dos::names {
namespace {

// Byte 0xB4 is a box-drawing character in code page 865; host names carry it as such, so
// that every DOS byte has exactly one host character.
constexpr char32_t kBoxB4 = 0x2524;

char32_t host_code_point(unsigned char b) {
  if (b == 0xB4) return kBoxB4;
  return charset::display_code_point(b);
}

int dos_byte(char32_t cp) {
  // ASCII maps to itself before the table is asked. A table answer below 0x80 counts as no match,
  // so a non-ASCII character can't turn into an ASCII byte such as a dot or a separator.
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == kBoxB4) return 0xB4;
  int b = charset::typed_byte(cp);
  return b >= 0x80 ? b : -1;
}

// Splits a component at its one dot; false when there is more than one.
bool split(std::string_view s, std::string_view &base, std::string_view &ext, bool &dot) {
  auto pos = s.find('.');
  dot = pos != std::string_view::npos;
  base = dot ? s.substr(0, pos) : s;
  ext = dot ? s.substr(pos + 1) : std::string_view{};
  return ext.find('.') == std::string_view::npos;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}

} // namespace

// No result is itself a lower-case input of this mapping, so applying it twice changes nothing:
// 0x87 gives 0x80, and 0x80 stays 0x80.
unsigned char upper(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 'a' + 'A');
  switch (b) {
    case 0x87:
      return 0x80; // ç
    case 0x81:
      return 0x9A; // ü
    case 0x82:
      return 0x90; // é
    case 0x84:
      return 0x8E; // ä
    case 0x86:
      return 0x8F; // å
    case 0x91:
      return 0x92; // æ
    case 0x94:
      return 0x99; // ö
    case 0x9B:
      return 0x9D; // ø
    case 0xA4:
      return 0xA5; // ñ
    default:
      return b;
  }
}

// The dot is refused too, so a canonical name holds one only as the separator that canonical adds.
// Blanks are accepted, which is why canonical tests for leading ones itself.
bool name_byte(unsigned char b) {
  if (b >= 0x80) return true;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  switch (b) {
    case ' ':
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

bool device_name(std::string_view component) {
  // Cuts at the first dot without split, so a name with several dots is still recognised: "com1
  // .a.b" gives "com1 ", then "COM1".
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  if (base.size() > static_cast<std::size_t>(kBaseChars)) return false;
  std::string name;
  for (char c : base)
    name.push_back(static_cast<char>(upper(static_cast<unsigned char>(c))));
  for (const char *device : {"CON", "AUX", "PRN", "NUL", "CLOCK$"})
    if (name == device) return true;
  // The length test comes first, so name[3] exists when it is read; COM0 and COM10 are not
  // devices.
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

std::optional<std::string> canonical(std::string_view component) {
  std::string_view base, ext;
  bool dot = false;
  if (!split(component, base, ext, dot)) return std::nullopt;
  base = trim_blanks(base);
  ext = trim_blanks(ext);
  // Lengths are measured after trimming, so blanks beyond the eighth character do no harm. The
  // empty test must precede base.front() below.
  if (base.empty() || base.size() > kBaseChars || ext.size() > kExtChars) return std::nullopt;
  if (base.front() == ' ' || (!ext.empty() && ext.front() == ' ')) return std::nullopt;
  std::string out;
  for (char c : base) {
    auto b = static_cast<unsigned char>(c);
    if (!name_byte(b)) return std::nullopt;
    out += static_cast<char>(upper(b));
  }
  // A dot with nothing after it is dropped: "foo." becomes "FOO".
  if (!ext.empty()) {
    out += '.';
    for (char c : ext) {
      auto b = static_cast<unsigned char>(c);
      if (!name_byte(b)) return std::nullopt;
      out += static_cast<char>(upper(b));
    }
  }
  return out;
}

std::optional<Padded> pattern(std::string_view component) {
  std::string_view base, ext;
  bool dot = false;
  if (!split(component, base, ext, dot)) return std::nullopt;
  Padded p;
  p.fill(' ');
  auto fill_part = [&](std::string_view part, int offset, int size) {
    int i = 0;
    for (char c : part) {
      auto b = static_cast<unsigned char>(c);
      // Tested before the length check, so a star after eight characters is still accepted: it has
      // nothing left to fill.
      if (b == '*') {
        for (; i < size; ++i)
          p[offset + i] = '?';
        return true;
      }
      if (i >= size) return false;
      if (b != '?' && !name_byte(b)) return false;
      p[offset + i++] = static_cast<char>(b == '?' ? b : upper(b));
    }
    return true;
  };
  if (base.empty() || !fill_part(base, 0, kBaseChars) || !fill_part(ext, kBaseChars, kExtChars))
    return std::nullopt;
  return p;
}

bool matches(const Padded &pattern, std::string_view canonical_name) {
  Padded name;
  name.fill(' ');
  auto dot = canonical_name.find('.');
  auto base = canonical_name.substr(0, dot);
  auto ext = dot == std::string_view::npos ? std::string_view{} : canonical_name.substr(dot + 1);
  // Keeps the copies below inside the 11-byte array.
  if (base.size() > kBaseChars || ext.size() > kExtChars) return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    name[i] = base[i];
  for (std::size_t i = 0; i < ext.size(); ++i)
    name[kBaseChars + i] = ext[i];
  for (std::size_t i = 0; i < name.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

std::optional<std::string> from_host(std::string_view host_name) {
  std::string bytes;
  std::size_t i = 0;
  while (i < host_name.size()) {
    if (static_cast<unsigned char>(host_name[i]) < 0x80) {
      bytes += host_name[i++];
      continue;
    }
    char32_t cp = charset::decode_utf8(host_name, i);
    // Overlong forms of ASCII characters are not names.
    int b = (cp == 0xFFFD || cp < 0x80) ? -1 : dos_byte(cp);
    if (b < 0) return std::nullopt;
    bytes += static_cast<char>(b);
  }
  auto name = canonical(bytes);
  if (!name) return std::nullopt;
  std::string upper_bytes;
  for (char c : bytes)
    upper_bytes += static_cast<char>(upper(static_cast<unsigned char>(c)));
  // canonical may have dropped trailing blanks or a final dot. A host name such as "foo." would
  // then show as FOO though it is spelled differently, so only a difference in letter case is let
  // through.
  if (*name != upper_bytes) return std::nullopt;
  return name;
}

// Bytes are converted one at a time: 0xB4 becomes U+2524, written as E2 94 A4, which dos_byte maps
// back to 0xB4.
std::string to_host(std::string_view canonical_name) {
  std::string out;
  for (char c : canonical_name)
    charset::append_utf8(out, host_code_point(static_cast<unsigned char>(c)));
  return out;
}

} // namespace dos::names
