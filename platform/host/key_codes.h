// GEM key codes for the host's keys: the PC scan code in the high byte, the character in
// the low byte, as the BIOS keyboard call gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <SDL2/SDL_keyboard.h>

namespace host {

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

// GEM's keyboard shift state bits.
inline constexpr int kShiftRight = 1, kShiftLeft = 2, kShiftCtrl = 4, kShiftAlt = 8;

// The PC scan code (set 1) of the key at a physical position; 0 when the PC keyboard has
// no such key.
std::uint8_t pc_scan_code(SDL_Scancode scancode);

// The code of a key that types no character (Return, arrows, F-keys, Ctrl or Alt with a
// letter, ...), from the key pressed and the modifiers held. Keys that type a character
// come through text input instead (typed_key_code), so they give nothing here.
std::optional<std::uint16_t> special_key_code(SDL_Keycode key, SDL_Scancode scancode,
                                              std::uint16_t modifiers);

// The code of a typed character (UTF-32 code point): its byte in the low byte and the scan
// code of the key that types it on a Danish PC keyboard, or `scan` when the key is known.
// Nothing when the character set has no such character.
std::optional<std::uint16_t> typed_key_code(char32_t cp, std::uint8_t scan = 0);

// GEM's shift state for SDL's modifiers.
int shift_state(std::uint16_t modifiers);

// The code for a key name of the script language (Return, Enter, Tab, Backspace, Delete,
// Escape, Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, F1..F10, case not
// significant) or a hexadecimal code ("0x1C0D", or exactly four digits: "1c0d").
std::optional<std::uint16_t> named_key_code(std::string_view name);

} // namespace host
