/*
 * Builds 16-bit key codes with the scan code in the high byte and the character's byte in the low
 * one. typed_key_code starts from a code point and, when the caller gives no scan code, gets one
 * from char_scan_code. named_key_code starts from text instead and tries three readings in turn:
 * the name table, an F key, a hexadecimal number. The tables are constant, so no call depends on
 * an earlier one.
 */
#include "platform/host/devices/key_codes.h"

#include <cctype>
#include <string>

#include "platform/core/charset.h"

namespace host {
namespace {

struct CharKey {
  char32_t cp;
  std::uint8_t pc;
};

// Where the characters that are not letters or digits sit on a Danish PC keyboard
// (shifted and AltGr characters share the scan code of their key).
constexpr CharKey kDanishKeys[] = {
    {U' ', 0x39}, {U'½', 0x29}, {U'§', 0x29},  {U'!', 0x02}, {U'"', 0x03},  {U'@', 0x03},
    {U'#', 0x04}, {U'£', 0x04}, {U'¤', 0x05},  {U'$', 0x05}, {U'%', 0x06},  {U'&', 0x07},
    {U'/', 0x08}, {U'{', 0x08}, {U'(', 0x09},  {U'[', 0x09}, {U')', 0x0A},  {U']', 0x0A},
    {U'=', 0x0B}, {U'}', 0x0B}, {U'+', 0x0C},  {U'?', 0x0C}, {U'´', 0x0D},  {U'`', 0x0D},
    {U'|', 0x0D}, {U'å', 0x1A}, {U'Å', 0x1A},  {U'¨', 0x1B}, {U'^', 0x1B},  {U'~', 0x1B},
    {U'æ', 0x27}, {U'Æ', 0x27}, {U'ø', 0x28},  {U'Ø', 0x28}, {U'\'', 0x2B}, {U'*', 0x2B},
    {U'<', 0x56}, {U'>', 0x56}, {U'\\', 0x56}, {U',', 0x33}, {U';', 0x33},  {U'.', 0x34},
    {U':', 0x34}, {U'-', 0x35}, {U'_', 0x35},
};

// Scan codes of the letters a..z.
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

} // namespace

std::uint8_t char_scan_code(char32_t cp) {
  if (cp >= U'a' && cp <= U'z') return kLetterScan[cp - U'a'];
  if (cp >= U'A' && cp <= U'Z') return kLetterScan[cp - U'A'];
  // The keys 1 to 9 have consecutive scan codes: '7' gives 0x02 + 6 = 0x08, the same key as '/' in
  // the table. The 0 key follows 9, so it needs its own case.
  if (cp >= U'1' && cp <= U'9') return static_cast<std::uint8_t>(0x02 + (cp - U'1'));
  if (cp == U'0') return 0x0B;
  for (const CharKey &k : kDanishKeys)
    if (k.cp == cp) return k.pc;
  return 0;
}

std::optional<std::uint16_t> typed_key_code(char32_t cp, std::uint8_t scan) {
  const int byte = charset::typed_byte(cp);
  // This test must come before the cast below, which would turn -1 into the valid-looking byte
  // 0xFF.
  if (byte < 0) return std::nullopt;
  // Zero stands for "not given". If the lookup finds no key either, the code still carries the
  // character, with a high byte of 0.
  if (scan == 0) scan = char_scan_code(cp);
  return key_code(scan, static_cast<std::uint8_t>(byte));
}

std::optional<std::uint16_t> named_key_code(std::string_view name) {
  struct Named {
    const char *name;
    std::uint16_t code;
  };
  static constexpr Named kNames[] = {
      {"return", kKeyReturn},
      {"enter", kKeyReturn},
      {"tab", kKeyTab},
      {"backtab", kKeyShiftTab},
      {"backspace", kKeyBackspace},
      {"delete", kKeyDelete},
      {"escape", kKeyEscape},
      {"esc", kKeyEscape},
      {"up", kKeyUp},
      {"down", kKeyDown},
      {"left", kKeyLeft},
      {"right", kKeyRight},
      {"home", kKeyHome},
      {"end", kKeyEnd},
      {"pageup", kKeyPageUp},
      {"pagedown", kKeyPageDown},
      {"insert", kKeyInsert},
  };
  std::string lower;
  for (char c : name)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named &n : kNames)
    if (lower == n.name) return n.code;
  // The length limit lets a four-digit hex code such as "f00d" pass on to the hex reading, while
  // "f12" ends here with nothing.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int n = 0;
    for (std::size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
      n = n * 10 + (lower[i] - '0');
    }
    // Adding to the high byte steps the scan code: "f10" gives kKeyF1 + 0x0900.
    if (n >= 1 && n <= 10) return static_cast<std::uint16_t>(kKeyF1 + ((n - 1) << 8));
    return std::nullopt;
  }
  // A code in hex: "0x" and up to four digits, or exactly four digits.
  std::string_view hex = lower;
  const bool prefixed = hex.substr(0, 2) == "0x";
  if (prefixed) hex.remove_prefix(2);
  // A bare "0x" is refused here, and so is "1c", while "0x1c" gives 0x001C.
  if (hex.empty() || hex.size() > 4 || (!prefixed && hex.size() != 4)) return std::nullopt;
  unsigned value = 0;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // The text is already lower case, so 'a' to 'f' are the letters left to handle. "1c0d" runs 1,
    // 28, 448, 7181, which is 0x1C0D; four digits cannot exceed 16 bits.
    value = value * 16 + static_cast<unsigned>(
                             std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
  }
  return static_cast<std::uint16_t>(value);
}

} // namespace host
