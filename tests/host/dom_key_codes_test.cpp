// The browser's keyboard events give the same GEM codes as the window's keys.
#include "platform/host/devices/dom_key_codes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/window/sdl_key_codes.h"

namespace host {
namespace {

// One key press as the browser reports it: key is the character or the key's name, code the
// physical position whatever the layout.
struct Case {
  const char *key, *code;
  DomModifiers mods;
  // The high byte is the scan code and the low byte the character: 0x1E61 is scan code 0x1E with
  // 'a' (0x61). Real codes are never negative, which leaves -1 free as the mark.
  int expected; // -1: no code, the browser keeps the key
};

// The flags go by position: shift, control, alt, meta. AltGr has no flag of its own and sets both
// control and alt.
constexpr DomModifiers kNone{}, kShift{true, false, false, false}, kCtrl{false, true, false, false},
    kAlt{false, false, true, false}, kAltGr{false, true, true, false},
    kMeta{false, false, false, true};

TEST(DomKeyCodes, KeysGiveTheCodesOfThePcKeyboard) {
  // The position tells apart keys with the same character: "1" gives 0x0231 on the top row and
  // 0x4F31 on the keypad. Control keeps the low five bits of a letter, so 'z' (0x7A) becomes 0x1A,
  // while Alt leaves the low byte zero. With both set, as for "@", the character stays.
  const Case cases[] = {
      // Danish letters on their keys, small and capital.
      {"æ", "Semicolon", kNone, 0x2791},
      {"ø", "Quote", kNone, 0x289B},
      {"å", "BracketLeft", kNone, 0x1A86},
      {"Æ", "Semicolon", kShift, 0x2792},
      {"Ø", "Quote", kShift, 0x289D},
      {"Å", "BracketLeft", kShift, 0x1A8F},
      // Typed without a key position (an input method, a test typing text).
      {"ø", "", kNone, 0x289B},
      {"a", "KeyA", kNone, 0x1E61},
      {"A", "KeyA", kShift, 0x1E41},
      {"1", "Digit1", kNone, 0x0231},
      {"1", "Numpad1", kNone, 0x4F31},
      {" ", "Space", kNone, 0x3920},
      {"@", "Digit2", kAltGr, 0x0340}, // AltGr reported as Ctrl with Alt
      {"Enter", "Enter", kNone, 0x1C0D},
      {"Enter", "NumpadEnter", kNone, 0x1C0D},
      {"Backspace", "Backspace", kNone, 0x0E08},
      {"Backspace", "Backspace", kCtrl, 0x0E7F},
      {"Tab", "Tab", kNone, 0x0F09},
      {"Tab", "Tab", kShift, 0x0F00},
      {"Escape", "Escape", kNone, 0x011B},
      {"Delete", "Delete", kNone, 0x5300},
      {"ArrowUp", "Numpad8", kNone, 0x4800}, // the keypad without NumLock
      {"PageDown", "PageDown", kNone, 0x5100},
      {"F1", "F1", kNone, 0x3B00},
      {"F10", "F10", kNone, 0x4400},
      {"a", "KeyA", kCtrl, 0x1E01},
      {"z", "KeyZ", kCtrl, 0x2C1A},
      {"x", "KeyX", kAlt, 0x2D00},
      {"5", "Digit5", kAlt, 0x0600},
      // No code: modifiers alone, dead keys, the browser's shortcuts, F11 and F12 (no GEM
      // keys), characters outside the character set.
      {"Shift", "ShiftLeft", kShift, -1},
      {"Dead", "Equal", kNone, -1},
      {"Unidentified", "", kNone, -1},
      {"F11", "F11", kNone, -1},
      {"+", "Minus", kCtrl, -1},
      {"c", "KeyC", kMeta, -1},
      {"€", "KeyE", kAltGr, -1},
  };
  for (const Case &c : cases) {
    const auto got = dom_key_code(c.key, c.code, c.mods);
    if (c.expected < 0) {
      EXPECT_FALSE(got.has_value()) << c.key << " " << c.code;
    } else {
      // Stops the test here, because reading an empty optional below would be undefined.
      ASSERT_TRUE(got.has_value()) << c.key << " " << c.code;
      EXPECT_EQ(*got, c.expected) << c.key << " " << c.code;
    }
  }
}

TEST(DomKeyCodes, TheProgramTakesItsOwnKeysAndLeavesTheBrowserItsShortcuts) {
  struct Taken {
    const char *key, *code;
    DomModifiers mods;
    bool taken;
  };
  constexpr DomModifiers kCtrlShift{true, true, false, false};
  const Taken cases[] = {
      // What the program uses.
      {"a", "KeyA", kNone, true},
      {"Æ", "Semicolon", kShift, true},
      {"@", "Digit2", kAltGr, true},
      {"Enter", "Enter", kNone, true},
      {"Escape", "Escape", kNone, true},
      {"Tab", "Tab", kShift, true},
      {"Backspace", "Backspace", kCtrl, true},
      {"Insert", "Insert", kNone, true},
      {"ArrowUp", "ArrowUp", kNone, true},
      {"q", "KeyQ", kCtrl, true}, // ends the program, as in the window
      // The browser's: reload, address bar, find, print, save, bookmark, tabs and windows,
      // dev tools, history, zoom, full screen, paste, menus.
      {"F5", "F5", kNone, false},
      {"F1", "F1", kNone, false},
      {"F11", "F11", kNone, false},
      {"r", "KeyR", kCtrl, false},
      {"R", "KeyR", kCtrlShift, false},
      {"l", "KeyL", kCtrl, false},
      {"f", "KeyF", kCtrl, false},
      {"p", "KeyP", kCtrl, false},
      {"s", "KeyS", kCtrl, false},
      {"d", "KeyD", kCtrl, false},
      {"w", "KeyW", kCtrl, false},
      {"n", "KeyN", kCtrl, false},
      {"I", "KeyI", kCtrlShift, false},
      {"Tab", "Tab", kCtrl, false},
      {"PageDown", "PageDown", kCtrl, false},
      {"+", "Minus", kCtrl, false},
      {"v", "KeyV", kCtrl, false},
      {"Insert", "Insert", kShift, false},
      {"d", "KeyD", kAlt, false},
      {"f", "KeyF", kAlt, false},
      {"ArrowLeft", "ArrowLeft", kAlt, false},
      {"Home", "Home", kAlt, false},
      {"c", "KeyC", kMeta, false},
      {"Dead", "Equal", kAltGr, false},
  };
  for (const Taken &c : cases)
    EXPECT_EQ(program_takes_key(c.key, c.code, c.mods), c.taken) << c.key << " " << c.code;
}

TEST(DomKeyCodes, TextWithoutKeysIsTypedAsTheDanishKeysTypeIt) {
  struct Text {
    const char *text;
    bool paste;
    std::vector<std::uint16_t> codes;
  };
  const Text cases[] = {
      {"Ærø", false, {0x2792, 0x1372, 0x289B}},
      {"a\nb", false, {0x1E61, 0x1C0D, 0x3062}}, // an on-screen keyboard's Return
      {"\b", false, {0x0E08}},
      // A paste stays in its field: breaks (one for CR LF) and tabs are blanks.
      {"a\r\nb\tc", true, {0x1E61, 0x3920, 0x3062, 0x3920, 0x2E63}},
      {"\b", true, {}},
      // What the character set lacks is left out; a broken sequence too.
      {"€x\xC3", true, {0x2D78}},
  };
  for (const Text &c : cases)
    EXPECT_EQ(text_key_codes(c.text, c.paste, 100), c.codes) << c.text;
  EXPECT_EQ(text_key_codes("abcdef", true, 3).size(), 3u);
}

// Compares the two lookups with each other, not with fixed numbers, so a position changed in one
// has to change in the other too. F12 belongs here although it gives no GEM code: a scan code is
// asked for by position alone.
TEST(DomKeyCodes, EachKeyPositionHasTheWindowsScanCode) {
  struct Pair {
    const char *dom;
    SDL_Scancode sdl;
  };
  // The names on both sides follow the US layout, so "Semicolon" is the key that types æ on a
  // Danish keyboard.
  const Pair pairs[] = {
      {"Escape", SDL_SCANCODE_ESCAPE},
      {"Digit1", SDL_SCANCODE_1},
      {"Digit0", SDL_SCANCODE_0},
      {"Minus", SDL_SCANCODE_MINUS},
      {"Equal", SDL_SCANCODE_EQUALS},
      {"Backspace", SDL_SCANCODE_BACKSPACE},
      {"Tab", SDL_SCANCODE_TAB},
      {"KeyQ", SDL_SCANCODE_Q},
      {"KeyP", SDL_SCANCODE_P},
      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
      {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
      {"Enter", SDL_SCANCODE_RETURN},
      {"KeyA", SDL_SCANCODE_A},
      {"KeyL", SDL_SCANCODE_L},
      {"Semicolon", SDL_SCANCODE_SEMICOLON},
      {"Quote", SDL_SCANCODE_APOSTROPHE},
      {"Backquote", SDL_SCANCODE_GRAVE},
      {"Backslash", SDL_SCANCODE_BACKSLASH},
      {"KeyZ", SDL_SCANCODE_Z},
      {"KeyM", SDL_SCANCODE_M},
      {"Comma", SDL_SCANCODE_COMMA},
      {"Period", SDL_SCANCODE_PERIOD},
      {"Slash", SDL_SCANCODE_SLASH},
      {"Space", SDL_SCANCODE_SPACE},
      {"F1", SDL_SCANCODE_F1},
      {"F10", SDL_SCANCODE_F10},
      {"F12", SDL_SCANCODE_F12},
      {"Numpad7", SDL_SCANCODE_KP_7},
      {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
      {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
      {"Home", SDL_SCANCODE_HOME},
      {"ArrowLeft", SDL_SCANCODE_LEFT},
      {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"Insert", SDL_SCANCODE_INSERT},
      {"Delete", SDL_SCANCODE_DELETE},
      {"AltRight", SDL_SCANCODE_RALT},
      {"ControlRight", SDL_SCANCODE_RCTRL},
  };
  for (const Pair &p : pairs)
    EXPECT_EQ(dom_scan_code(p.dom), pc_scan_code(p.sdl)) << p.dom;
  // Zero means that the position has no scan code; an unknown name is no error.
  EXPECT_EQ(dom_scan_code("Lang1"), 0);
  // An empty position gives zero here, yet "ø" without a position gives 0x289B above, so
  // dom_key_code has to get that 0x28 from the character.
  EXPECT_EQ(dom_scan_code(""), 0);
}

} // namespace
} // namespace host
