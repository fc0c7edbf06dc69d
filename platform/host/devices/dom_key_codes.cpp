#include "platform/host/devices/dom_key_codes.h"

#include "platform/core/charset.h"
#include "platform/host/devices/key_codes.h"

namespace host {
namespace {

struct DomScan {
  std::string_view code;
  std::uint8_t pc;
};

// Set 1 scan codes of the PC/AT keyboard by the DOM's names of the key positions.
constexpr DomScan kDomScanCodes[] = {
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"ControlLeft", 0x1D},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"ShiftLeft", 0x2A},
    {"Backslash", 0x2B},
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37},
    {"AltLeft", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"NumpadEnter", 0x1C},
    {"ControlRight", 0x1D},
    {"NumpadDivide", 0x35},
    {"AltRight", 0x38},
    {"Home", 0x47},
    {"ArrowUp", 0x48},
    {"PageUp", 0x49},
    {"ArrowLeft", 0x4B},
    {"ArrowRight", 0x4D},
    {"End", 0x4F},
    {"ArrowDown", 0x50},
    {"PageDown", 0x51},
    {"Insert", 0x52},
    {"Delete", 0x53},
};

struct NamedKey {
  std::string_view key;
  std::uint16_t code;
};

// The keys that type no character, by the DOM's key names (the keypad's navigation keys
// without NumLock give these names too).
constexpr NamedKey kNamedKeys[] = {
    {"Enter", kKeyReturn},     {"Delete", kKeyDelete},     {"Escape", kKeyEscape},
    {"ArrowUp", kKeyUp},       {"ArrowDown", kKeyDown},    {"ArrowLeft", kKeyLeft},
    {"ArrowRight", kKeyRight}, {"Home", kKeyHome},         {"End", kKeyEnd},
    {"PageUp", kKeyPageUp},    {"PageDown", kKeyPageDown}, {"Insert", kKeyInsert},
};

// The one code point of `text`, or 0 when it has none or more than one.
char32_t single_code_point(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t i = 0;
  const char32_t cp = charset::decode_utf8(text, i);
  return i == text.size() ? cp : 0;
}

} // namespace

std::uint8_t dom_scan_code(std::string_view code) {
  for (const DomScan &e : kDomScanCodes)
    if (e.code == code) return e.pc;
  return 0;
}

std::optional<std::uint16_t> dom_key_code(std::string_view key, std::string_view code,
                                          const DomModifiers &mods) {
  if (mods.meta) return std::nullopt; // the system's and the browser's own shortcuts
  const bool altgr = mods.ctrl && mods.alt;
  const bool ctrl = mods.ctrl && !altgr, alt = mods.alt && !altgr;
  for (const NamedKey &k : kNamedKeys)
    if (k.key == key) return k.code;
  if (key == "Backspace") return ctrl ? kKeyCtrlBackspace : kKeyBackspace;
  if (key == "Tab") return mods.shift ? kKeyShiftTab : kKeyTab;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1))
      n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 10) return static_cast<std::uint16_t>(kKeyF1 + ((n - 1) << 8));
  }
  const std::uint8_t scan = dom_scan_code(code);
  const char32_t cp = single_code_point(key);
  if (cp == 0) return std::nullopt; // a modifier, a dead key, "Unidentified", ...
  // Ctrl with a letter gives the letter's control character, Alt with a letter or a digit
  // the key's scan code alone, as the BIOS does.
  const bool letter = code.size() == 4 && code.substr(0, 3) == "Key";
  const bool digit = code.size() == 6 && code.substr(0, 5) == "Digit";
  if (ctrl && letter) {
    const char32_t lower = cp >= U'A' && cp <= U'Z' ? cp + 32 : cp;
    const int n = lower >= U'a' && lower <= U'z' ? static_cast<int>(lower - U'a')
                                                 : code[3] - 'A'; // a layout of other letters
    return key_code(scan, static_cast<std::uint8_t>(n + 1));
  }
  if (alt && (letter || digit)) return key_code(scan);
  if (ctrl || alt) return std::nullopt; // the browser's own (Ctrl+plus zooms, ...)
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  // The key's own scan code, as the window gives it; for a character typed without a key
  // position (an input method, a test's typing) the key that types it on a Danish keyboard.
  return typed_key_code(cp, scan);
}

bool program_takes_key(std::string_view key, std::string_view code, const DomModifiers &mods) {
  if (mods.meta) return false;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9')
    return false;
  const bool altgr = mods.ctrl && mods.alt;
  if (altgr) return single_code_point(key) >= 0x20; // AltGr as Ctrl with Alt types characters
  if (mods.ctrl) return key == "Backspace" || code == "KeyQ";
  if (mods.alt) return false;
  if (key == "Insert" && mods.shift) return false;
  return true;
}

std::vector<std::uint16_t> text_key_codes(std::string_view utf8, bool paste, std::size_t max_keys) {
  std::vector<std::uint16_t> codes;
  std::size_t i = 0;
  while (i < utf8.size() && codes.size() < max_keys) {
    char32_t cp = charset::decode_utf8(utf8, i);
    if (cp == U'\r' && i < utf8.size() && utf8[i] == '\n') ++i; // one break
    if (cp == U'\r' || cp == U'\n' || cp == U'\t') {
      if (!paste) { // an on-screen keyboard's Return
        if (cp != U'\t') codes.push_back(kKeyReturn);
        continue;
      }
      cp = U' ';
    }
    if (cp == U'\b' && !paste) { // an on-screen keyboard's Backspace
      codes.push_back(kKeyBackspace);
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) continue;
    if (const auto code = typed_key_code(cp)) codes.push_back(*code);
  }
  return codes;
}

} // namespace host
