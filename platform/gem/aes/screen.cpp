// The screen manager's start and end, what front ends and tests may look at, and the
// rectangle arithmetic that the window code shares.
#include <algorithm>

#include "platform/core/idle.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/vdi.h"

namespace gem {
namespace detail {

// The single State is built on the first call and shared by all the code in this namespace.
// start() assigns a new value into the same object, so a State reference stays good, but one to a
// window or queue inside it does not.
State &state() {
  static State s;
  return s;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: x 0 with
// width 10 and x 10 with width 5 give x1 = x2 = 10 and false. out is written in both cases, with
// zero size on false, and only after a and b have been read.
bool intersect(const GRECT &a, const GRECT &b, GRECT &out) {
  int x1 = std::max(a.g_x, b.g_x), y1 = std::max(a.g_y, b.g_y);
  int x2 = std::min(a.g_x + a.g_w, b.g_x + b.g_w), y2 = std::min(a.g_y + a.g_h, b.g_y + b.g_h);
  if (x2 <= x1 || y2 <= y1) {
    out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), 0, 0};
    return false;
  }
  out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
              static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
  return true;
}

bool contains(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

bool empty(const GRECT &r) {
  return r.g_w <= 0 || r.g_h <= 0;
}

// Empty rectangles are skipped so that their position cannot stretch the result; when nothing is
// left the answer is 0, 0, 0, 0.
GRECT bounding(const RectList &rects) {
  bool any = false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const GRECT &r : rects) {
    if (empty(r)) continue;
    if (!any) {
      x1 = r.g_x, y1 = r.g_y, x2 = r.g_x + r.g_w, y2 = r.g_y + r.g_h;
      any = true;
    } else {
      x1 = std::min<int>(x1, r.g_x), y1 = std::min<int>(y1, r.g_y);
      x2 = std::max<int>(x2, r.g_x + r.g_w), y2 = std::max<int>(y2, r.g_y + r.g_h);
    }
  }
  return GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
               static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
}

// Appends to out what is left of a once b is cut away, as at most four pieces that do not overlap.
// For a = 0,0,100,100 and b = 20,30,40,50 they are 0,0,100,30 above, 0,30,20,50 left, 60,30,40,50
// right and 0,80,100,20 below. out is not cleared first, so callers can collect pieces from
// several calls.
void subtract(const GRECT &a, const GRECT &b, RectList &out) {
  GRECT cut;
  if (!intersect(a, b, cut)) {
    if (!empty(a)) out.push_back(a);
    return;
  }
  auto rect = [](int x, int y, int w, int h) {
    return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                 static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
  };
  // Bands above and below the cut span the full width; the sides fill the cut's rows.
  if (cut.g_y > a.g_y) out.push_back(rect(a.g_x, a.g_y, a.g_w, cut.g_y - a.g_y));
  if (cut.g_x > a.g_x) out.push_back(rect(a.g_x, cut.g_y, cut.g_x - a.g_x, cut.g_h));
  int cut_right = cut.g_x + cut.g_w, a_right = a.g_x + a.g_w;
  if (a_right > cut_right) out.push_back(rect(cut_right, cut.g_y, a_right - cut_right, cut.g_h));
  int cut_bottom = cut.g_y + cut.g_h, a_bottom = a.g_y + a.g_h;
  if (a_bottom > cut_bottom) out.push_back(rect(a.g_x, cut_bottom, a.g_w, a_bottom - cut_bottom));
}

// level is an index into the stack, whose last entry is the top window. Each window above that
// level is cut out of the pieces left so far; level -1 starts at the lowest window and so gives
// the bare desktop.
RectList visible_parts(const GRECT &area, int level) {
  RectList parts, next;
  GRECT clipped;
  if (!intersect(area, kDesk, clipped)) return parts;
  parts.push_back(clipped);
  const State &s = state();
  for (std::size_t i = static_cast<std::size_t>(level + 1); i < s.stack.size(); ++i) {
    const GRECT &cover = s.windows[static_cast<std::size_t>(s.stack[i])].outer;
    next.clear();
    for (const GRECT &p : parts)
      subtract(p, cover, next);
    // subtract appends while parts is being walked, so the new pieces are gathered in a second
    // list and swapped in.
    parts.swap(next);
    if (parts.empty()) break;
  }
  return parts;
}

// Follows ob_next until it reaches an object whose ob_tail is the one just left. In the desktop's
// bar, D_ABOUT leads to D_SEP1, which is no parent, and then to D_BOXDESK, whose tail is D_SEP1.
int parent_of(const OBJECT *tree, int object) {
  if (object <= 0) return -1;
  // Siblings chain through ob_next; the last one points back to the parent, whose
  // ob_tail is that last child.
  int i = object;
  // The guard ends the walk on a chain that never gets back to a parent.
  for (int guard = 0; guard < 10000; ++guard) {
    int next = tree[i].ob_next;
    if (next < 0) return -1;
    if (tree[next].ob_tail == i) return next;
    i = next;
  }
  return -1;
}

// Object positions are relative to the parent, so the offsets of all ancestors are added up.
// D_QUIT lies at y = kCharH + 0 + kBoxH: its own row, its box, then the area below the bar.
GRECT object_rect(const OBJECT *tree, int object) {
  int x = tree[object].ob_x, y = tree[object].ob_y;
  for (int p = parent_of(tree, object), guard = 0; p >= 0 && guard < 64;
       p = parent_of(tree, p), ++guard) {
    x += tree[p].ob_x;
    y += tree[p].ob_y;
  }
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), tree[object].ob_width,
               tree[object].ob_height};
}

} // namespace detail

using namespace detail;

// Everything held from an earlier start is dropped first. The options must be in place before the
// desktop is drawn, since its colour depends on them, and menu_reset() must build the bar before
// draw_bar() shows it.
void start(const Options &options, FrontEnd *fe) {
  State &s = state();
  s = State{};
  s.options = options;
  if (s.options.max_windows < 0) s.options.max_windows = 0;
  s.front_end = fe;
  // Slot 0 is the desktop, so accessory windows have handles from 1 up and a handle is an index
  // into this vector.
  s.windows.assign(static_cast<std::size_t>(s.options.max_windows) + 1, Window{});
  Window &desk = s.windows[0];
  desk.created = desk.open = true;
  desk.owner = kDesktopApp;
  desk.outer = desk.full = desk.prev = kDesk;
  vdi::reset_screen(options.planes);
  vdi::clear_clip();
  menu_reset();
  draw_desktop_in(kDesk);
  draw_bar();
  if (fe) fe->mouse_form(ARROW, true);
  // The front end is looked up at each call rather than captured, so the callback follows a later
  // start() with another one or none.
  idle::set_while_busy([] {
    if (FrontEnd *f = state().front_end) f->busy();
  });
  present();
}

void request_shutdown() {
  state().shutdown_requested = true;
}

// Only the first call acts. It stops a held gadget from repeating and takes down an open menu;
// ending the program is left to whoever reads the flag.
void request_quit() {
  State &s = state();
  if (s.quit_requested) return;
  s.quit_requested = true;
  s.repeat.active = false;
  if (menu_is_open()) menu_close();
}

bool quit_requested() {
  return state().quit_requested;
}

FrontEnd *front_end() {
  return state().front_end;
}

// A null entry is kept as an empty name, so the roles keep their positions; a null list leaves no
// roles.
void set_tree_resolver(TreeResolver resolver, const char *const *roles, int role_count) {
  State &s = state();
  s.resolver = resolver;
  s.roles.clear();
  for (int i = 0; roles && i < role_count; ++i)
    s.roles.emplace_back(roles[i] ? roles[i] : "");
}

OBJECT *tree_by_role(const std::string &role) {
  State &s = state();
  if (!s.resolver) return nullptr;
  return s.resolver(role);
}

std::vector<std::string> tree_roles() {
  return state().roles;
}

// Asks the resolver for each role in turn and compares pointers, so the first role that yields
// this tree wins. The desktop's own bar is recognised without a resolver.
std::string role_of_tree(const OBJECT *tree) {
  State &s = state();
  if (!tree) return "";
  if (tree == desktop_bar()) return "desktop";
  if (!s.resolver) return "";
  for (const std::string &role : s.roles)
    if (s.resolver(role) == tree) return role;
  return "";
}

// The drop-down is closed before the wait, which puts back the picture saved beneath it.
bool modal_input(InputEvent &event, std::int64_t deadline_ms) {
  State &s = state();
  s.repeat.active = false;
  if (menu_is_open()) menu_close();
  return next_input(event, deadline_ms, true);
}

void mouse_state(int &x, int &y, int &buttons) {
  const State &s = state();
  x = s.mx;
  y = s.my;
  buttons = s.buttons;
}

void redraw_under(const GRECT &area) {
  expose(area);
}

FormInfo &current_form() {
  return state().form;
}

// Listed from the bottom of the stack to the top, so closed windows and the desktop are not
// included.
std::vector<WindowInfo> windows() {
  const State &s = state();
  std::vector<WindowInfo> out;
  for (int h : s.stack) {
    const Window &w = s.windows[static_cast<std::size_t>(h)];
    WindowInfo info;
    info.handle = h;
    info.title = w.name ? w.name : "";
    info.outer = w.outer;
    info.work = work_of(w);
    info.open = w.open;
    out.push_back(info);
  }
  return out;
}

// 0 is the desktop's handle, so callers can test the result as "is any window open".
int top_window() {
  const State &s = state();
  return s.stack.empty() ? 0 : s.stack.back();
}

OBJECT *menu_bar_tree() {
  return bar_tree();
}

// An entry's position here is the id that menu_register returned for it.
std::vector<std::string> desk_entries() {
  std::vector<std::string> out;
  for (const DeskEntry &e : state().desk)
    out.push_back(e.text);
  return out;
}

} // namespace gem
