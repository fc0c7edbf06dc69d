// The screen manager's own state and the operations its parts share: the window stack,
// the message queues, the input that waits to be handled, the menu bar and the mouse.
// Only the files of this folder include it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/frontend.h"
#include "platform/gem/in_place_list.h"
#include "platform/gem/screen.h"

namespace gem::detail {

// Screen layout of GEM on VGA.
inline constexpr int kCharW = 8, kCharH = 16, kBoxW = 19, kBoxH = 19;
inline constexpr GRECT kScreen{0, 0, 640, 480};
inline constexpr GRECT kDesk{0, kBoxH, 640, 480 - kBoxH};

inline constexpr int kDesktopApp = 0;   // the stand-in's own application (the desktop)
inline constexpr int kAccessoryApp = 1; // the id appl_init gives the accessory
inline constexpr int kMaxApps = 2;
inline constexpr int kMaxDeskEntries = 6;

using Message = std::array<WORD, 8>;

struct Window {
  bool created = false, open = false;
  int owner = kAccessoryApp;
  WORD kind = 0;
  GRECT outer{}, prev{}, full{};
  const char *name = "";
  const char *info = "";
  WORD hslide = 0, vslide = 0, hslsize = -1, vslsize = -1;
  RectList rects; // the rectangle list handed out by WF_FIRSTXYWH
  std::size_t next_rect = 0;
};

// The parts of a window frame that a click can hit.
enum class Part {
  None,
  Work,
  Closer,
  Fuller,
  Name,
  Info,
  Sizer,
  Up,
  Down,
  VTrackUp,
  VTrackDown,
  VElevator,
  Left,
  Right,
  HTrackLeft,
  HTrackRight,
  HElevator,
  Corner,
  Frame,
};

struct DeskEntry {
  int app = kAccessoryApp;
  std::string text; // 8-bit, as registered
};

// What the waiting evnt_multi asked for, so that input can be matched against it.
struct Wanted {
  WORD flags = 0;
  WORD clicks = 1, mask = 1, state = 1;
};

// A held arrow or track click repeats while the button stays down.
struct Repeat {
  bool active = false;
  int handle = 0;
  Part part = Part::None;
  WORD action = 0;
  std::int64_t next_ms = 0;
};

struct Menu {
  int open_title = -1; // object index of the title whose drop-down is down
  int hot_item = -1;   // index into the items of the open drop-down, -1 none
  GRECT saved_rect{};  // the screen under the drop-down
  std::vector<std::uint8_t> saved;
};

// graf_movebox's moving outline on a front end that plays animations: 6 places over 24 ms,
// drawn over the picture shown (never into the screen), one box after another.
struct MoveBox {
  std::int16_t w = 0, h = 0, sx = 0, sy = 0, dx = 0, dy = 0;
  std::int64_t start_ms = 0;
};
struct MoveBoxes {
  static constexpr int kSteps = 6;
  static constexpr int kTotalMs = 24;
  // At most this many boxes wait or play; a box asked for beyond them is not shown, so
  // that a fast run of calls cannot leave the picture lagging behind.
  static constexpr int kMaxQueued = 4;
  std::array<MoveBox, kMaxQueued> queue{};
  int count = 0;
  GRECT shown{};                     // the outline in the picture handed out last; empty: none
  std::vector<std::uint8_t> picture; // the screen with that outline over it
};

struct State {
  Options options{};
  FrontEnd *front_end = nullptr;
  bool shutdown_requested = false;
  // The program is to end (the desktop's "  Afslut", the window's close button, Ctrl+Q, a
  // signal, the end of a script): forms end with their safe exit, nothing waits for input.
  bool quit_requested = false;
  // The application has been ended for it: the program ends once the accessories have had
  // their AC_CLOSE.
  bool quit_after_close = false;
  std::vector<Window> windows; // index = handle; 0 is the desktop
  std::vector<int> stack;      // open windows, bottom to top
  std::array<std::deque<Message>, kMaxApps> queues{};
  int update_count = 0, mctrl_count = 0;
  std::deque<InputEvent> pending; // input taken while the screen was held
  int mx = 320, my = 240, buttons = 0, kshift = 0;
  int mouse_form = ARROW, mouse_hidden = 0;
  OBJECT *app_bar = nullptr; // the bar the accessory put up; nullptr: the desktop's
  Menu menu{};
  bool menu_press_used = false; // the button held down was pressed into a menu
  std::vector<DeskEntry> desk;
  bool registered[kMaxApps] = {};
  FormInfo form{};
  Repeat repeat{};
  TreeResolver resolver = nullptr;
  std::vector<std::string> roles;
  forms::FormsState forms{};
  MoveBoxes move_boxes{};
};

State &state();

// [SECTION] Rectangles
bool intersect(const GRECT &a, const GRECT &b, GRECT &out);
bool contains(const GRECT &r, int x, int y);
bool empty(const GRECT &r);
GRECT bounding(const RectList &rects);
// a minus b, as up to four rectangles appended to out.
void subtract(const GRECT &a, const GRECT &b, RectList &out);
// The parts of area (clipped to the desktop) not covered by any window above stack
// position `level` (-1: the desktop, below every window).
RectList visible_parts(const GRECT &area, int level);

// [SECTION] Windows (windows.cpp)
Window *window(int handle);  // nullptr unless created
int stack_level(int handle); // -1 when not open
GRECT work_of(const Window &w);
int window_at(int x, int y); // topmost open window under the point, 0 none
Part part_at(int handle, int x, int y, GRECT *part_rect = nullptr);
GRECT part_rect(int handle, Part part);
void draw_frame(int handle); // clipped to the frame's visible parts
void draw_frame_in(int handle, const GRECT &area);
void draw_desktop_in(const GRECT &area); // the desktop pattern where no window covers it
// The screen under area repainted: desktop, frames, WM_REDRAW for the work areas.
void expose(const GRECT &area);
void post_redraw(int handle, const GRECT &area);
void close_all_windows(); // the application ended: every window deleted
// Slider geometry along a track: elevator offset and length in pixels.
void elevator(int track_len, int pos, int size, int &offset, int &length);

// [SECTION] Messages and input (events.cpp)
void post(int app, const Message &m);
void post(int app, WORD type, WORD w3, WORD w4 = 0, WORD w5 = 0, WORD w6 = 0, WORD w7 = 0);
void track_mouse(const InputEvent &event);
// Next input for the screen manager's own tracking loops (drags, menus): pending input
// first, then the front end. Throws Shutdown when the program is to end.
bool next_input(InputEvent &event, std::int64_t deadline_ms, bool idle);
void present();

// The application ends: its windows go, and every accessory hears AC_CLOSE (menus.cpp).
void end_application();

// [SECTION] Menus (menus.cpp)
OBJECT *bar_tree(); // the bar up now (the accessory's or the desktop's)
void draw_bar();
void menu_reset();
// Input while the screen manager may act: true when the event was used by the menus.
bool menu_input(const InputEvent &event);
bool menu_is_open();
void menu_close();
OBJECT *desktop_bar();

// [SECTION] Window gadgets (gadgets.cpp)
// A button press outside the menus: gadgets, topping, drags. Returns true when the press
// belongs to the accessory (its top window's work area) and should be reported.
bool window_press(const InputEvent &event);
void repeat_tick();

// [SECTION] Moving outlines (move_boxes.cpp)
// The outline's place at step 0 .. kSteps-1: one sixth of the way first, the end last.
GRECT move_box_place(const MoveBox &box, int step);
// Queues graf_movebox's outline to play after the boxes before it, from now at the soonest.
void queue_move_box(WORD w, WORD h, WORD sx, WORD sy, WORD dx, WORD dy);

// [SECTION] Objects
GRECT object_rect(const OBJECT *tree, int object); // screen rectangle from the parent chain
int parent_of(const OBJECT *tree, int object);

} // namespace gem::detail
