// GEM key codes for SDL's keys: the PC scan code of a key position, the keys that type no
// character and the shift state.
#pragma once

#include <cstdint>
#include <optional>

#include <SDL2/SDL_keyboard.h>

#include "platform/host/devices/key_codes.h"

namespace host {

// The PC scan code (set 1) of the key at a physical position; 0 when the PC keyboard has
// no such key.
std::uint8_t pc_scan_code(SDL_Scancode scancode);

// The code of a key that types no character (Return, arrows, F-keys, Ctrl or Alt with a
// letter, ...), from the key pressed and the modifiers held. Keys that type a character
// come through text input instead (typed_key_code), so they give nothing here.
std::optional<std::uint16_t> special_key_code(SDL_Keycode key, SDL_Scancode scancode,
                                              std::uint16_t modifiers);

// GEM's shift state for SDL's modifiers.
int shift_state(std::uint16_t modifiers);

} // namespace host
