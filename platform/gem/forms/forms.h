// Inner parts of the forms library (form_do, objc_edit, form_alert, form_error), open to
// the script runner, the test harness and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/gem_types.h"
#include "platform/gem/in_place_list.h"
#include "platform/gem/screen.h"

namespace gem::forms {

// [SECTION] Field editing

// The 8-bit letters the keyboard gives for Danish: æ (0x91, and the program's own 0xB4),
// Æ, ø, Ø, å, Å count as letters wherever a field admits letters.
bool is_letter(std::uint8_t c);
std::uint8_t to_upper(std::uint8_t c);

// What a place with validation character `valid` makes of the typed byte c: the byte to
// store (upper-cased where the place asks for capitals), or -1 when it refuses c.
int admit(char valid, std::uint8_t c);

// One key applied to the text of a TEDINFO (no drawing): returns the new cursor index and
// sets `changed` when the text changed. The text never grows past te_txtlen - 1 nor past the
// template's `_` places.
int edit_key(TEDINFO &ted, int idx, std::uint16_t key, bool &changed);

// The number of characters a field can hold.
int field_capacity(const TEDINFO &ted);

// [SECTION] The text cursor through redraws
// A field keeps its cursor from ED_INIT to ED_END. objc_draw reports each rectangle it has
// painted all over, and the cursor is put back there, so a redraw of the field (a window
// moved off it, a dialog closed) neither loses it nor leaves it behind for ED_END. Cursors
// are drawn and removed only on the visible parts of the window that holds the tree.
void painted(const OBJECT *tree, const GRECT &area);
// In aes/windows.cpp, where the windows are known: the open window whose work area holds
// `area` (the one whose work area starts where `area` does, else the topmost one with the
// corner in its work area), 0 when none does; and the parts of `area` on the screen that no
// window above `handle` covers (handle 0: all of `area` on the screen).
int window_holding(const GRECT &area);
RectList visible_parts_in(int handle, const GRECT &area);

// [SECTION] The form loop

// form_do's loop: runs `tree` from `start` and returns the exit object. current_form()
// holds `base` (tree, alert flag and text) with the edited field and cursor while it runs,
// and what it held before once it returns or unwinds.
WORD run_form(OBJECT *tree, WORD start, const FormInfo &base);

// The exit a form takes when the program ends while it is up (gem::request_quit): its
// cancelling button ("Fortryd", "Annuller", "Nej"), else its only exit button, else its
// default exit; -1 when it has none. Nothing is added or deleted that way, and a form
// that keeps what was typed in it (a day page) keeps it through its one or default exit.
int safe_exit(const OBJECT *tree);

// Two presses on the same touch-exit object within this time are a double click.
inline constexpr std::int64_t kDoubleClickMs = 400;

// [SECTION] The forms' state
// Kept in the screen manager's state (aes/manager.h), so that a fresh GEM (gem::start)
// starts the forms afresh with everything else.

// Where a tree shows: in the dialog form_do runs (over everything), in a window, or on
// the screen itself.
inline constexpr int kInDialog = -1, kOnScreen = 0;

// The last press on a touch-exit object, to tell a double click.
struct LastPress {
  const OBJECT *tree = nullptr;
  int object = -1;
  std::int64_t at_ms = 0;
};

// A field whose cursor shows (at most one per tree, repaintable trees only), with where
// the tree showed when the cursor was drawn.
struct Cursor {
  const OBJECT *tree = nullptr;
  int object = -1;
  int idx = 0;
  int place = kOnScreen;
};

struct FormsState {
  LastPress last_press;
  std::vector<Cursor> cursors;
  bool drawing = false; // objc_edit's own drawing: no cursor put back meanwhile
};
FormsState &forms_state();

// Forgets the last click and the cursors, as a fresh GEM does.
void reset();

// [SECTION] Alerts

inline constexpr int kAlertMaxLines = 5;
inline constexpr int kAlertMaxLineChars = 40;
inline constexpr int kAlertMaxButtons = 3;
inline constexpr int kAlertMaxButtonChars = 20;
// How much of an alert string is looked at, at most (the accessory's buffer holds 200).
inline constexpr int kAlertMaxScanBytes = 1024;

struct AlertParts {
  int icon = 0; // 0 none, 1 exclamation, 2 question, 3 stop
  int line_count = 0;
  int button_count = 0;
  std::array<std::array<char, kAlertMaxLineChars + 1>, kAlertMaxLines> lines{};
  std::array<std::array<char, kAlertMaxButtonChars + 1>, kAlertMaxButtons> buttons{};
};

// Reads "[icon][line|line][button|button]" as untrusted bytes: never past the NUL nor past
// kAlertMaxScanBytes; missing parts stay empty, surplus lines, buttons and characters are
// dropped, "||" and "]]" stand for a literal | and ]. A string without any button gets
// one " OK " button, so that every alert can be answered.
AlertParts parse_alert(const char *text);

// The object tree of an alert. Object 0 is the box, 1 the icon (HIDETREE without one),
// 2..6 the lines, 7..9 the buttons (HIDETREE when unused); button n is object 6 + n.
inline constexpr int kAlertIconObject = 1;
inline constexpr int kAlertFirstLine = 2;
inline constexpr int kAlertFirstButton = 7;
inline constexpr int kAlertObjects = 10;

struct AlertTree {
  std::array<OBJECT, kAlertObjects> objects{};
  BITBLK icon{};
  AlertParts parts{};
};

// Lays the alert out in character cells, as GEM on the PC does, and converts it to pixels.
// The tree is at 0,0; form_center places it.
void build_alert(AlertTree &alert, const AlertParts &parts, int default_button);

// The object of button n (from 1) of an alert tree that form_alert shows; -1 when none.
int alert_button_object(const OBJECT *tree, int button);

// The alert form_error shows for a DOS error code, or "" when it shows none (code > 63).
std::string error_alert_text(int code);

// [SECTION] The pointer over an alert
// An alert shows the arrow, visible, whatever the application had set (a busy bee while it
// worked, the pointer hidden while it drew); what it had comes back when the alert goes.
struct Pointer {
  int form = ARROW;
  int hidden = 0; // M_OFF calls not yet undone
};
Pointer show_arrow_pointer(); // returns what was set before
void restore_pointer(const Pointer &was);

// [SECTION] Icons: 32 x 32 device-form bitmaps (4 bytes a row, leftmost pixel in the MSB).
const std::uint8_t *alert_icon_bits(int icon); // nullptr for 0 and unknown numbers

} // namespace gem::forms
