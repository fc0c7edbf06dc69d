// GEM key codes for the host's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <SDL2/SDL_keyboard.h>

#include "platform/gem/key_codes.h"

namespace host {

// The fixed codes and the shift bits are GEM's.
using namespace gem::keys;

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
