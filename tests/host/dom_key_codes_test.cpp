// The browser's keyboard events give the same GEM codes as the window's keys.
#include "platform/host/devices/dom_key_codes.h"

#include <gtest/gtest.h>

#include "platform/host/window/sdl_key_codes.h"

namespace host {
namespace {

struct Case {
  const char *key, *code;
  DomModifiers mods;
  int expected; // -1: no code, the browser keeps the key
};

constexpr DomModifiers kNone{}, kShift{true, false, false, false}, kCtrl{false, true, false, false},
    kAlt{false, false, true, false}, kAltGr{false, true, true, false},
    kMeta{false, false, false, true};

TEST(DomKeyCodes, KeysGiveTheCodesOfThePcKeyboard) {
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
      ASSERT_TRUE(got.has_value()) << c.key << " " << c.code;
      EXPECT_EQ(*got, c.expected) << c.key << " " << c.code;
    }
  }
}

TEST(DomKeyCodes, EachKeyPositionHasTheWindowsScanCode) {
  struct Pair {
    const char *dom;
    SDL_Scancode sdl;
  };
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
  EXPECT_EQ(dom_scan_code("Lang1"), 0);
  EXPECT_EQ(dom_scan_code(""), 0);
}

} // namespace
} // namespace host
