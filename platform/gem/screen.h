// The screen manager of the GEM stand-in: its start, its end and what the front ends
// and tests may look at. The AES calls themselves are in aes.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gem/frontend.h"
#include "platform/gem/gem_types.h"

namespace gem {

// Thrown out of any waiting AES call when the program ends or a test stops it.
struct Shutdown {};

struct Options {
  int planes = 4;      // 4: VGA 16 colours; 1: monochrome
  int max_windows = 7; // windows the application and its accessories share
};

// A fresh GEM: white screen, desktop with its menu bar, no windows, no accessories.
void start(const Options &options, FrontEnd *front_end);
// Makes the next wait unwind with Shutdown at once (the end of a test).
void request_shutdown();
// Ends the program the one way that keeps the user's work, as the desktop's "  Afslut",
// the window's close button, Ctrl+Q, a signal and the end of a script do: a form or alert
// that is up ends with its safe exit (forms::safe_exit), nothing waits for input any more,
// the application ends (its windows go, the accessory hears AC_CLOSE), and the program
// ends once the accessory has taken that message.
void request_quit();
bool quit_requested();
FrontEnd *front_end();

// Trees by role name, so that scripts and tests can name objects ("card-menu-bar"). The
// launcher and the test harness install a resolver over the accessory's tree pointers
// (role names of resource.h); it is asked at each lookup, so it sees the fixed-up trees.
using TreeResolver = OBJECT *(*)(const std::string &role);
void set_tree_resolver(TreeResolver resolver, const char *const *roles, int role_count);
OBJECT *tree_by_role(const std::string &role); // nullptr when unknown
std::string role_of_tree(const OBJECT *tree);  // "" when not a named tree
std::vector<std::string> tree_roles();         // the role names installed, in their order

// An application's trees as a whole, for pictures of them (--render-trees): each one's
// role name, whether it is a menu bar, and a fresh fix-up of them all for a screen of
// `planes` colour planes on the workstation `vdi_handle`, after which `tree` gives them.
struct NamedTrees {
  int count = 0;
  const char *(*role)(int index) = nullptr;
  OBJECT *(*tree)(int index) = nullptr;
  bool (*is_menu_bar)(int index) = nullptr;
  void (*fix_up)(int planes, int vdi_handle) = nullptr;
};

// [SECTION] The picture a window shows
// A front end that plays animations (FrontEnd::plays_animations) shows this picture rather
// than the screen itself: the screen with graf_movebox's moving outline over it while one
// plays. The outline is never drawn into the screen, so what the program draws and reads
// back there, XOR included, is unaffected, and no trace of it remains.
// A front end copies the changed area into what it shows; elsewhere `pixels` need not be
// current.
struct ShownPicture {
  const std::uint8_t *pixels = nullptr; // vdi::kScreenW x vdi::kScreenH colour indices
  GRECT changed{}; // where it may differ from the picture handed out before; empty: nowhere
};
// The picture at `now_ms` (mclock::now_ms scale). Takes the screen's dirty area, which it
// clears; the pixels stay valid until the next call or drawing.
ShownPicture picture_at(std::int64_t now_ms);
// When the picture changes by itself next (an outline moves on or goes): -1 never, a
// time at or before `now_ms` when one is due now.
std::int64_t next_picture_ms(std::int64_t now_ms);

// [SECTION] Modal input, for form_do, form_alert and the graf_* calls
// Next user input for modal code: menus and windows take none while a form runs.
bool modal_input(InputEvent &event, std::int64_t deadline_ms);
// The latest mouse position and button state.
void mouse_state(int &x, int &y, int &buttons);
// Redraw requests for windows under a rectangle (form_dial FMD_FINISH), and the desktop.
void redraw_under(const GRECT &area);

// What is up right now, for the script runner and tests.
struct FormInfo {
  OBJECT *tree = nullptr; // the dialog or alert tree that form_do runs, else nullptr
  bool alert = false;
  std::string alert_text; // the alert string as form_alert got it (8-bit)
  int edit_object = -1;   // the edited field, -1 none
  int cursor = 0;
};
FormInfo &current_form();

struct WindowInfo {
  int handle = 0;
  std::string title; // 8-bit
  GRECT outer, work;
  bool open = false;
};
std::vector<WindowInfo> windows(); // open windows, bottom to top
int top_window();                  // 0 when none
OBJECT *menu_bar_tree();           // the bar that is up (the desktop's own when none)
std::vector<std::string> desk_entries();

} // namespace gem
