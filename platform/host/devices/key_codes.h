// GEM key codes for the host's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/gem/key_codes.h"

namespace host {

// The fixed codes and the shift bits are GEM's.
using namespace gem::keys;

// The code of a typed character (UTF-32 code point): its byte in the low byte and the scan
// code of the key that types it on a Danish PC keyboard, or `scan` when the key is known.
// Nothing when the character set has no such character.
std::optional<std::uint16_t> typed_key_code(char32_t cp, std::uint8_t scan = 0);

// The scan code of the key that types `cp` on a Danish PC keyboard; 0 when none does.
std::uint8_t char_scan_code(char32_t cp);

// A key code from its scan code and character.
constexpr std::uint16_t key_code(std::uint8_t scan, std::uint8_t ch = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// The code for a key name of the script language (Return, Enter, Tab, Backspace, Delete,
// Escape, Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, F1..F10, case not
// significant) or a hexadecimal code ("0x1C0D", or exactly four digits: "1c0d").
std::optional<std::uint16_t> named_key_code(std::string_view name);

} // namespace host
