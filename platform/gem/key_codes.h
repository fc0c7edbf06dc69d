// GEM key codes: the PC scan code in the high byte, the character in the low byte, as the
// BIOS keyboard call gives them; and GEM's keyboard shift state bits.
#pragma once

#include <cstdint>

namespace gem::keys {

// [SECTION] Fixed codes of the keys that type no character
inline constexpr std::uint16_t kKeyReturn = 0x1C0D;
inline constexpr std::uint16_t kKeyBackspace = 0x0E08;
inline constexpr std::uint16_t kKeyCtrlBackspace = 0x0E7F;
inline constexpr std::uint16_t kKeyDelete = 0x5300;
inline constexpr std::uint16_t kKeyEscape = 0x011B;
inline constexpr std::uint16_t kKeyTab = 0x0F09;
inline constexpr std::uint16_t kKeyShiftTab = 0x0F00;
inline constexpr std::uint16_t kKeyUp = 0x4800;
inline constexpr std::uint16_t kKeyDown = 0x5000;
inline constexpr std::uint16_t kKeyLeft = 0x4B00;
inline constexpr std::uint16_t kKeyRight = 0x4D00;
inline constexpr std::uint16_t kKeyHome = 0x4700;
inline constexpr std::uint16_t kKeyEnd = 0x4F00;
inline constexpr std::uint16_t kKeyPageUp = 0x4900;
inline constexpr std::uint16_t kKeyPageDown = 0x5100;
inline constexpr std::uint16_t kKeyInsert = 0x5200;
inline constexpr std::uint16_t kKeyF1 = 0x3B00; // F1..F10 follow one scan code apart

// The two halves of a code.
constexpr std::uint8_t scan_code(std::uint16_t key) {
  return static_cast<std::uint8_t>(key >> 8);
}
constexpr std::uint8_t character(std::uint16_t key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}

// GEM's keyboard shift state bits.
inline constexpr int kShiftRight = 1, kShiftLeft = 2, kShiftCtrl = 4, kShiftAlt = 8;

} // namespace gem::keys
