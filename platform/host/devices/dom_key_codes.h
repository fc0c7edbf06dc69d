// GEM key codes for a browser's keyboard events: the DOM's `key` (what the key types or
// its name) and `code` (its physical position), with the modifiers held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct DomModifiers {
  bool shift = false, ctrl = false, alt = false, meta = false;
};

// The PC scan code (set 1) of the key at a DOM position ("KeyA", "Semicolon", "Numpad8");
// 0 when the PC keyboard has no such key.
std::uint8_t dom_scan_code(std::string_view code);

// The GEM code of a key press, or nothing when it gives none (a modifier alone, a dead key,
// a character the character set lacks, the browser's own Meta shortcuts). Ctrl with Alt
// is AltGr as some systems report it, and types the key's character.
std::optional<std::uint16_t> dom_key_code(std::string_view key, std::string_view code,
                                          const DomModifiers &mods);

} // namespace host
