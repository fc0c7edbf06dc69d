// The keyboard as GEM sees it: scan code in the high byte, character in the low byte.
#include "platform/host/window/sdl_key_codes.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One key press and the code it has to give. `key` is the symbol under the current layout,
// `scancode` the key's physical place, and `modifiers` holds SDL's KMOD_ bits.
struct SpecialCase {
  const char *what;
  SDL_Keycode key;
  SDL_Scancode scancode;
  std::uint16_t modifiers;
  std::uint16_t code;
};

TEST(KeyCodes, KeysThatTypeNoCharacterGiveTheirPcCodes) {
  // Return is 0x1C0D: scan code 0x1C, carriage return 0x0D. Keys without a character have 0 in the
  // low byte, as Up does with 0x4800. Ctrl with a letter keeps the letter's scan code and gives
  // its place in the alphabet: Ctrl-Z is 0x2C1A, and 0x1A is 26. The keypad without NumLock gives
  // the codes of the arrow and editing keys.
  const SpecialCase cases[] = {
      {"Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, 0x1C0D},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
      {"Ctrl-Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 0x0E7F},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300},
      {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
      {"Shift-Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 0x5000},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B00},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 0x4D00},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, 0x4700},
      {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, 0x4F00},
      {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, 0x4900},
      {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0x5100},
      {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, 0x5200},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
      {"keypad 8 without NumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},
      {"keypad . without NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 0x5300},
      {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
      {"Ctrl-Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, 0x2C1A},
      {"Alt-X", SDLK_x, SDL_SCANCODE_X, KMOD_LALT, 0x2D00},
  };
  for (const SpecialCase &c : cases) {
    auto code = special_key_code(c.key, c.scancode, c.modifiers);
    // Stops the test here, because reading an empty optional below would be undefined.
    ASSERT_TRUE(code.has_value()) << c.what;
    EXPECT_EQ(*code, c.code) << c.what;
  }
}

TEST(KeyCodes, CharacterKeysAreLeftToTextInput) {
  // A letter, a digit, a keypad digit with NumLock and AltGr combinations type text; a
  // code here as well would type them twice.
  EXPECT_FALSE(special_key_code(SDLK_a, SDL_SCANCODE_A, KMOD_NONE));
  // Shift alone leaves a letter to text input, while Ctrl or Alt with a letter gives a code in the
  // table above.
  EXPECT_FALSE(special_key_code(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT));
  EXPECT_FALSE(special_key_code(SDLK_7, SDL_SCANCODE_7, KMOD_NONE));
  // The same key gives 0x4800 without NumLock; the modifier alone decides.
  EXPECT_FALSE(special_key_code(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM));
  EXPECT_FALSE(special_key_code(SDLK_2, SDL_SCANCODE_2, KMOD_RALT)); // AltGr-2 is @
  EXPECT_FALSE(special_key_code(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE));
}

TEST(KeyCodes, TypedCharactersCarryTheirByteAndScanCode) {
  struct Case {
    char32_t cp;
    std::uint16_t code;
  };
  // The low byte is the character in code page 865, the high byte its key: æ is byte 0x91 on key
  // 0x27. Upper and lower case share the key, so 'a' and 'A' differ only in the low byte. é comes
  // with scan code 0 and still has its byte, 0x82.
  const Case cases[] = {
      {U'a', 0x1E61}, {U'A', 0x1E41}, {U'z', 0x2C7A}, {U'1', 0x0231}, {U'0', 0x0B30},
      {U' ', 0x3920}, {U'-', 0x352D}, {U'æ', 0x2791}, {U'Æ', 0x2792}, {U'ø', 0x289B},
      {U'Ø', 0x289D}, {U'å', 0x1A86}, {U'Å', 0x1A8F}, {U'é', 0x0082},
  };
  for (const Case &c : cases) {
    auto code = typed_key_code(c.cp);
    ASSERT_TRUE(code.has_value()) << static_cast<unsigned>(c.cp);
    EXPECT_EQ(*code, c.code) << std::hex << static_cast<unsigned>(c.cp);
  }
  // The key that was pressed wins over the table (keypad digits with NumLock).
  EXPECT_EQ(typed_key_code(U'1', pc_scan_code(SDL_SCANCODE_KP_1)), 0x4F31);
  // Characters outside code page 865 cannot be typed.
  EXPECT_FALSE(typed_key_code(U'€'));
  // A line break is not typed text; Return gets its code from special_key_code().
  EXPECT_FALSE(typed_key_code(U'\n'));
}

TEST(KeyCodes, ScriptKeyNames) {
  struct Case {
    const char *name;
    std::uint16_t code;
  };
  // Names match in any case. A code may be written as four bare hex digits or after 0x, where
  // fewer digits will do: 0x1b is 0x001B.
  const Case good[] = {
      {"Return", 0x1C0D}, {"Enter", 0x1C0D},  {"tab", 0x0F09},  {"Backspace", 0x0E08},
      {"DELETE", 0x5300}, {"Escape", 0x011B}, {"Up", 0x4800},   {"Down", 0x5000},
      {"Left", 0x4B00},   {"Right", 0x4D00},  {"F1", 0x3B00},   {"F10", 0x4400},
      {"0x1C0D", 0x1C0D}, {"0x1b", 0x001B},   {"4d00", 0x4D00}, {"PageDown", 0x5100},
  };
  for (const Case &c : good) {
    auto code = named_key_code(c.name);
    ASSERT_TRUE(code.has_value()) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
  }
  // F0 and F11 lie just outside F1 to F10, 0x12345 does not fit 16 bits, and abc and 1c0 are too
  // short without the 0x. Return2 shows that the whole name has to match, not just its start.
  for (const char *bad :
       {"", "Hyper", "F0", "F11", "0x", "0x12345", "abc", "1c0", "0xZZ", "Return2"})
    EXPECT_FALSE(named_key_code(bad)) << bad;
}

// The two Shift keys have a bit each, right 1 and left 2; Ctrl is 4 and Alt is 8, and keys held
// together add up, here to 12. NumLock and CapsLock set no bit.
TEST(KeyCodes, ShiftStateBits) {
  EXPECT_EQ(shift_state(KMOD_NONE), 0);
  EXPECT_EQ(shift_state(KMOD_RSHIFT), 1);
  EXPECT_EQ(shift_state(KMOD_LSHIFT), 2);
  EXPECT_EQ(shift_state(KMOD_LCTRL | KMOD_LALT), 4 | 8);
  EXPECT_EQ(shift_state(KMOD_NUM | KMOD_CAPS), 0);
}

} // namespace
} // namespace host
