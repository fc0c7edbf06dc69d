// GEM key codes for a browser's keyboard events: the DOM's `key` (what the key types or
// its name) and `code` (its physical position), with the modifiers held.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// Whether the page gives a key press to the program while the desktop has the focus: the
// keys the program uses (what types a character, Return, Escape, Tab, Backspace and
// Ctrl+Backspace, Delete, Insert, the arrows, Home, End, PageUp, PageDown, Ctrl+Q). The
// browser keeps its own: F1..F12, Meta, Ctrl or Alt with any other key (reload, address
// bar, find, print, tabs, windows, history, zoom, dev tools), Shift+Insert (paste).
bool program_takes_key(std::string_view key, std::string_view code, const DomModifiers &mods);

// The GEM codes of text that comes without key presses (an input method, an on-screen
// keyboard, dictation, a paste), each character as the Danish key that types it; characters
// the character set lacks are left out. A paste stays in the field it goes to: its line
// breaks and tabs become blanks; otherwise a line break is Return and U+0008 Backspace.
// At most `max_keys` codes.
std::vector<std::uint16_t> text_key_codes(std::string_view utf8, bool paste, std::size_t max_keys);

} // namespace host
