// Windows: creation, the stack, frames with their gadgets, rectangle lists, and the
// redraw messages for what a change uncovers.
#include <algorithm>
#include <cstring>

#include "platform/gem/aes/manager.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/vdi.h"

namespace gem::detail {
namespace {

GRECT rect(int x, int y, int w, int h) {
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

// These three tests use the same masks as wind_calc. They must stay in step, or the gadgets would
// be laid out over the work area or leave a gap beside it.
bool has_title(WORD kind) {
  return kind & (NAME | CLOSER | FULLER);
}
// SIZER counts for both the right column and the bottom row, because its corner box lies where the
// two meet.
bool has_vertical(WORD kind) {
  return kind & (UPARROW | DNARROW | VSLIDE | SIZER);
}
bool has_horizontal(WORD kind) {
  return kind & (LFARROW | RTARROW | HSLIDE | SIZER);
}

// Where each part of a frame lies. Gadgets are 19 x 19 boxes whose 1-pixel borders are
// shared with their neighbours and with the window's outline; absent parts are empty.
struct Layout {
  GRECT work{}, closer{}, fuller{}, name{}, info{};
  GRECT up{}, down{}, vtrack{}, velev{};
  GRECT left{}, right{}, htrack{}, helev{};
  GRECT corner{};
};

// Works inwards from the outer rectangle, moving on by kBoxW - 1 or kBoxH - 1 so that neighbours
// share a border line. With closer and fuller in a window at x 0, width 200, the closer covers
// columns 0 to 18, the name bar 18 to 181 and the fuller 181 to 199.
Layout layout_of(const Window &w) {
  Layout l;
  const int x = w.outer.g_x, y = w.outer.g_y, wd = w.outer.g_w, h = w.outer.g_h;
  const WORD kind = w.kind;
  l.work = work_of(w);
  int top = y;
  if (has_title(kind)) {
    int nx = x, nw = wd;
    if (kind & CLOSER) {
      l.closer = rect(x, y, kBoxW, kBoxH);
      nx += kBoxW - 1;
      nw -= kBoxW - 1;
    }
    if (kind & FULLER) {
      l.fuller = rect(x + wd - kBoxW, y, kBoxW, kBoxH);
      nw -= kBoxW - 1;
    }
    l.name = rect(nx, y, nw, kBoxH);
    top += kBoxH - 1;
  }
  if (kind & INFO) {
    l.info = rect(x, top, wd, kBoxH);
    top += kBoxH - 1;
  }
  const int bottom = y + h - 1; // last row of the frame
  const bool vert = has_vertical(kind), horz = has_horizontal(kind);
  if (vert) {
    const int cx = x + wd - kBoxW;
    // With a bottom row present, the column ends on that row's top line, which both of them draw.
    const int col_bottom = horz ? bottom - (kBoxH - 1) : bottom;
    // t0 and t1 are the first and last rows of the track, both included, hence the + 1 in its
    // height. Each arrow moves its end to the arrow's inner border.
    int t0 = top, t1 = col_bottom;
    if (kind & UPARROW) {
      l.up = rect(cx, top, kBoxW, kBoxH);
      t0 = top + kBoxH - 1;
    }
    if (kind & DNARROW) {
      l.down = rect(cx, col_bottom - (kBoxH - 1), kBoxW, kBoxH);
      t1 = col_bottom - (kBoxH - 1);
    }
    // In a window too low for both arrows nothing remains between them, and the track and elevator
    // stay empty.
    if (t1 > t0) {
      l.vtrack = rect(cx, t0, kBoxW, t1 - t0 + 1);
      if (kind & VSLIDE) {
        int off = 0, len = 0;
        elevator(l.vtrack.g_h, w.vslide, w.vslsize, off, len);
        l.velev = rect(cx, t0 + off, kBoxW, len);
      }
    }
  }
  if (horz) {
    const int ry = bottom - (kBoxH - 1);
    // Same scheme as the column: beside a vertical bar the row ends on the corner box's left line,
    // otherwise at the window's edge.
    const int row_right = vert ? x + wd - kBoxW : x + wd - 1;
    int t0 = x, t1 = row_right;
    if (kind & LFARROW) {
      l.left = rect(x, ry, kBoxW, kBoxH);
      t0 = x + kBoxW - 1;
    }
    if (kind & RTARROW) {
      l.right = rect(row_right - (kBoxW - 1), ry, kBoxW, kBoxH);
      t1 = row_right - (kBoxW - 1);
    }
    if (t1 > t0) {
      l.htrack = rect(t0, ry, t1 - t0 + 1, kBoxH);
      if (kind & HSLIDE) {
        int off = 0, len = 0;
        elevator(l.htrack.g_w, w.hslide, w.hslsize, off, len);
        l.helev = rect(t0 + off, ry, len, kBoxH);
      }
    }
  }
  // The corner is there whenever both bars are, even without SIZER; paint_frame then leaves it
  // blank.
  if (vert && horz) l.corner = rect(x + wd - kBoxW, bottom - (kBoxH - 1), kBoxW, kBoxH);
  return l;
}

// Absent parts come in as empty rectangles and are skipped, so callers need not check the window's
// kind. Glyph 0 gives a plain box.
void gadget(const GRECT &r, std::uint8_t glyph) {
  if (empty(r)) return;
  vdi::fill_rect(r, WHITE, 0);
  vdi::border(r, 1, BLACK);
  if (glyph)
    vdi::glyph(r.g_x + (r.g_w - kCharW) / 2, r.g_y + (r.g_h - kCharH) / 2, glyph, IBM, BLACK,
               vdi::MD_TRANS);
}

// A text centred (or left-aligned) in a bar, cut to what fits, on white cells.
void bar_text(const GRECT &r, const char *text, bool centred) {
  if (!text || !*text || r.g_w < 2 * kCharW) return;
  // The two border columns are taken off before counting whole characters, so the text never runs
  // over the bar's frame. strnlen reads no further than what fits.
  std::size_t fit = static_cast<std::size_t>((r.g_w - 2) / kCharW);
  std::string s(text, strnlen(text, fit));
  int tw = static_cast<int>(s.size()) * kCharW;
  int tx = centred ? r.g_x + (r.g_w - tw) / 2 : r.g_x + kCharW / 2;
  vdi::text(tx, r.g_y + (r.g_h - kCharH) / 2, s.c_str(), IBM, BLACK, vdi::MD_REPLACE);
}

// Paints the whole frame with no regard to windows above it. draw_frame_in sets the clip and calls
// this once for each visible piece, so the result must not depend on what was on the screen
// before.
void paint_frame(const Window &w, bool active) {
  const Layout l = layout_of(w);
  vdi::border(w.outer, 1, BLACK);
  gadget(l.closer, 0x05);
  gadget(l.fuller, 0x07);
  if (!empty(l.name)) {
    // The active window's name bar carries a dither; inactive ones are plain white.
    vdi::fill_rect(l.name, WHITE, 0);
    // The dither stays inside the border; a bar too small to have an inside gets none.
    GRECT inner = rect(l.name.g_x + 1, l.name.g_y + 1, l.name.g_w - 2, l.name.g_h - 2);
    if (active && !empty(inner)) vdi::fill_rect(inner, BLACK, 2);
    vdi::border(l.name, 1, BLACK);
    bar_text(l.name, w.name, true);
  }
  if (!empty(l.info)) {
    gadget(l.info, 0);
    bar_text(l.info, w.info, false);
  }
  gadget(l.up, 0x01);
  gadget(l.down, 0x02);
  gadget(l.left, 0x04);
  gadget(l.right, 0x03);
  struct Slider {
    GRECT track, elev;
    bool slide;
  };
  // Only a track with its slider bit set gets the dither and an elevator; one that is there
  // because of arrows or SIZER alone stays white. The elevator goes last because it lies on top of
  // the track.
  for (const Slider &sl : {Slider{l.vtrack, l.velev, (w.kind & VSLIDE) != 0},
                           Slider{l.htrack, l.helev, (w.kind & HSLIDE) != 0}}) {
    if (empty(sl.track)) continue;
    vdi::fill_rect(sl.track, WHITE, 0);
    if (sl.slide) vdi::fill_rect(sl.track, BLACK, 1);
    vdi::border(sl.track, 1, BLACK);
    if (sl.slide) gadget(sl.elev, 0);
  }
  if (!empty(l.corner)) gadget(l.corner, (w.kind & SIZER) ? 0x06 : 0);
}

// After this WF_NEXTXYWH answers with an empty rectangle until WF_FIRSTXYWH builds a new list, so
// an owner does not go on drawing by an outdated one.
void invalidate_rect_list(Window &w) {
  w.rects.clear();
  w.next_rect = 0;
}

} // namespace

// pos and size are in thousandths. A track of 200 with size 250 gives a length of 50, and pos 500
// puts it at (200 - 50) * 500 / 1000 = 75. A negative size gives the smallest elevator, kBoxH
// long, and one above 1000 fills the track.
void elevator(int track_len, int pos, int size, int &offset, int &length) {
  pos = std::clamp(pos, 0, 1000);
  length = (size < 0 || size > 1000) ? kBoxH : std::max(kBoxH, track_len * size / 1000);
  if (size > 1000) length = track_len;
  // A track shorter than kBoxH is filled by its elevator, which leaves the offset at 0.
  length = std::min(length, track_len);
  offset = (track_len - length) * pos / 1000;
}

// Goes through wind_calc so that the work area drawn around here is the same one an accessory
// calculates for itself.
GRECT work_of(const Window &w) {
  WORD x, y, wd, h;
  wind_calc(WC_WORK, w.kind, w.outer.g_x, w.outer.g_y, w.outer.g_w, w.outer.g_h, &x, &y, &wd, &h);
  return GRECT{x, y, wd, h};
}

// Handle 0, the desktop, is accepted here, so callers that must not touch it check for it
// themselves. The pointer leads into the windows vector and is good until start() fills that anew.
Window *window(int handle) {
  State &s = state();
  if (handle < 0 || handle >= static_cast<int>(s.windows.size())) return nullptr;
  Window &w = s.windows[static_cast<std::size_t>(handle)];
  return w.created ? &w : nullptr;
}

// 0 is the bottom window; -1 means the window is not open, which drawing code takes as a reason to
// do nothing.
int stack_level(int handle) {
  const State &s = state();
  auto it = std::find(s.stack.begin(), s.stack.end(), handle);
  return it == s.stack.end() ? -1 : static_cast<int>(it - s.stack.begin());
}

// Searches from the top down, so the window that is seen at the point is found; 0 stands for the
// desktop.
int window_at(int x, int y) {
  const State &s = state();
  for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it)
    if (contains(s.windows[static_cast<std::size_t>(*it)].outer, x, y)) return *it;
  return 0;
}

GRECT part_rect(int handle, Part part) {
  Window *w = window(handle);
  if (!w) return GRECT{};
  const Layout l = layout_of(*w);
  switch (part) {
    case Part::Work:
      return l.work;
    case Part::Closer:
      return l.closer;
    case Part::Fuller:
      return l.fuller;
    case Part::Name:
      return l.name;
    case Part::Info:
      return l.info;
    case Part::Up:
      return l.up;
    case Part::Down:
      return l.down;
    case Part::VElevator:
      return l.velev;
    case Part::VTrackUp:
      return rect(l.vtrack.g_x, l.vtrack.g_y, l.vtrack.g_w, l.velev.g_y - l.vtrack.g_y);
    // Without an elevator the whole track counts as the part below it.
    case Part::VTrackDown: {
      int y0 = empty(l.velev) ? l.vtrack.g_y : l.velev.g_y + l.velev.g_h;
      return rect(l.vtrack.g_x, y0, l.vtrack.g_w, l.vtrack.g_y + l.vtrack.g_h - y0);
    }
    case Part::Left:
      return l.left;
    case Part::Right:
      return l.right;
    case Part::HElevator:
      return l.helev;
    case Part::HTrackLeft:
      return rect(l.htrack.g_x, l.htrack.g_y, l.helev.g_x - l.htrack.g_x, l.htrack.g_h);
    case Part::HTrackRight: {
      int x0 = empty(l.helev) ? l.htrack.g_x : l.helev.g_x + l.helev.g_w;
      return rect(x0, l.htrack.g_y, l.htrack.g_x + l.htrack.g_w - x0, l.htrack.g_h);
    }
    case Part::Sizer:
    case Part::Corner:
      return l.corner;
    case Part::Frame:
      return w->outer;
    case Part::None:
      break;
  }
  return GRECT{};
}

// Neighbouring parts share border pixels, so the order of the tests decides: the line between
// closer and name bar belongs to the closer. hit receives the rectangle of the part found and is
// not written for a point outside the window.
Part part_at(int handle, int x, int y, GRECT *hit) {
  Window *w = window(handle);
  if (!w || !contains(w->outer, x, y)) return Part::None;
  const Layout l = layout_of(*w);
  auto in = [&](const GRECT &r) {
    if (!contains(r, x, y)) return false;
    if (hit) *hit = r;
    return true;
  };
  if (in(l.work)) return Part::Work;
  if (in(l.closer)) return Part::Closer;
  if (in(l.fuller)) return Part::Fuller;
  if (in(l.name)) return Part::Name;
  if (in(l.info)) return Part::Info;
  if (in(l.up)) return Part::Up;
  if (in(l.down)) return Part::Down;
  if (in(l.velev)) return Part::VElevator;
  // The elevator has been tested already, so a point in the track is either before or after it. A
  // track without a slider has nothing to page and counts as plain frame.
  if (contains(l.vtrack, x, y)) {
    if (!(w->kind & VSLIDE)) return Part::Frame;
    Part p = y < l.velev.g_y ? Part::VTrackUp : Part::VTrackDown;
    if (hit) *hit = part_rect(handle, p);
    return p;
  }
  if (in(l.left)) return Part::Left;
  if (in(l.right)) return Part::Right;
  if (in(l.helev)) return Part::HElevator;
  if (contains(l.htrack, x, y)) {
    if (!(w->kind & HSLIDE)) return Part::Frame;
    Part p = x < l.helev.g_x ? Part::HTrackLeft : Part::HTrackRight;
    if (hit) *hit = part_rect(handle, p);
    return p;
  }
  if (in(l.corner)) return (w->kind & SIZER) ? Part::Sizer : Part::Corner;
  if (hit) *hit = w->outer;
  return Part::Frame;
}

// Cuts twice: first the work area out of the frame, then the windows above out of each strip.
// Every piece left becomes the clip for one full paint_frame.
void draw_frame_in(int handle, const GRECT &area) {
  Window *w = window(handle);
  int level = stack_level(handle);
  if (!w || level < 0) return;
  GRECT clipped;
  if (!intersect(w->outer, area, clipped)) return;
  const bool active = handle == top_window();
  const GRECT work = work_of(*w);
  RectList frame_parts;
  // The frame is the outer rectangle less the work area, which belongs to the accessory.
  subtract(clipped, work, frame_parts);
  for (const GRECT &part : frame_parts)
    for (const GRECT &piece : visible_parts(part, level)) {
      vdi::set_clip(piece);
      paint_frame(*w, active);
    }
  // Otherwise later drawing would be confined to the last piece.
  vdi::clear_clip();
}

void draw_frame(int handle) {
  if (Window *w = window(handle)) draw_frame_in(handle, w->outer);
}

// Level -1 cuts out every open window, so the pattern never touches their frames or contents.
void draw_desktop_in(const GRECT &area) {
  const int colour = state().options.planes >= 4 ? LBLACK : BLACK;
  for (const GRECT &piece : visible_parts(area, -1))
    vdi::fill_rect(piece, colour, 4);
}

// Nothing is sent when the area misses the work area or is wholly covered. The message carries one
// rectangle around all visible parts, which may take in covered spots too, so the owner has to
// draw through the WF_FIRSTXYWH list.
void post_redraw(int handle, const GRECT &area) {
  Window *w = window(handle);
  int level = stack_level(handle);
  if (!w || level < 0) return;
  GRECT r;
  if (!intersect(work_of(*w), area, r)) return;
  RectList parts = visible_parts(r, level);
  if (parts.empty()) return;
  GRECT b = bounding(parts);
  State &s = state();
  // One pending redraw per window: a new area widens the one already queued.
  for (Message &m : s.queues[static_cast<std::size_t>(w->owner)]) {
    if (m[0] == WM_REDRAW && m[3] == handle) {
      GRECT old{m[4], m[5], m[6], m[7]};
      // A queued 10,10,20,20 widened by 50,10,10,10 becomes 10,10,50,20.
      GRECT u = bounding({old, b});
      m[4] = u.g_x, m[5] = u.g_y, m[6] = u.g_w, m[7] = u.g_h;
      return;
    }
  }
  post(w->owner, WM_REDRAW, static_cast<WORD>(handle), b.g_x, b.g_y, b.g_w, b.g_h);
}

// Repairs an area after a change: desktop and frames are drawn at once, while work areas are only
// asked for through messages. The stack must already be in its new state, because visibility is
// worked out from it.
void expose(const GRECT &area) {
  GRECT a;
  if (!intersect(area, kDesk, a)) return;
  draw_desktop_in(a);
  // The loop walks a copy of the stack, so it does not depend on the stack staying unchanged
  // meanwhile.
  const std::vector<int> stack = state().stack;
  for (int h : stack) {
    draw_frame_in(h, a);
    post_redraw(h, a);
  }
  present();
}

// Slots are reset in place, so the vector keeps its size and the desktop in slot 0 stays. No
// closing messages are sent to the owners from here.
void close_all_windows() {
  State &s = state();
  for (std::size_t h = 1; h < s.windows.size(); ++h)
    s.windows[h] = Window{};
  s.stack.clear();
  s.repeat.active = false;
  // Queued window messages would name handles that no longer exist; messages outside this range
  // stay.
  for (auto &q : s.queues)
    q.erase(std::remove_if(q.begin(), q.end(),
                           [](const Message &m) { return m[0] >= WM_REDRAW && m[0] <= WM_NEWTOP; }),
            q.end());
  // The stack is empty by now, so the pattern covers the whole desktop.
  draw_desktop_in(kDesk);
  present();
}

} // namespace gem::detail

using namespace gem::detail;

// Takes the lowest free slot and returns -1 when all are in use. The rectangle given is the full
// size; the window is not on the stack, and nothing is drawn, until wind_open.
WORD wind_create(WORD kind, WORD x, WORD y, WORD w, WORD h) {
  State &s = state();
  for (std::size_t i = 1; i < s.windows.size(); ++i) {
    Window &win = s.windows[i];
    if (win.created) continue;
    win = Window{};
    win.created = true;
    win.kind = kind;
    win.full = rect(x, y, w, h);
    win.outer = win.prev = win.full;
    return static_cast<WORD>(i);
  }
  return -1;
}

// A window that is already open is refused, so a handle is on the stack at most once.
WORD wind_open(WORD handle, WORD x, WORD y, WORD w, WORD h) {
  State &s = state();
  Window *win = handle > 0 ? window(handle) : nullptr;
  if (!win || win->open) return 0;
  // Read before the push, since afterwards the new window is the top one.
  int old_top = gem::top_window();
  win->outer = rect(x, y, w, h);
  win->prev = win->outer;
  win->open = true;
  s.stack.push_back(handle);
  // A new window on top can cover parts of any other, so no list handed out earlier holds.
  for (Window &other : s.windows)
    invalidate_rect_list(other);
  // The former top window has to lose its active look.
  if (old_top) draw_frame(old_top);
  draw_frame(handle);
  post_redraw(handle, win->outer);
  present();
  return 1;
}

// The window stays created and can be opened again with the same handle.
WORD wind_close(WORD handle) {
  State &s = state();
  Window *win = handle > 0 ? window(handle) : nullptr;
  if (!win || !win->open) return 0;
  const bool was_top = gem::top_window() == handle;
  win->open = false;
  // Must come before expose(), which would otherwise still treat the area as covered by this
  // window.
  s.stack.erase(std::find(s.stack.begin(), s.stack.end(), handle));
  for (Window &other : s.windows)
    invalidate_rect_list(other);
  // Redraw requests for this window are void now.
  auto &q = s.queues[static_cast<std::size_t>(win->owner)];
  q.erase(std::remove_if(q.begin(), q.end(),
                         [&](const Message &m) { return m[0] == WM_REDRAW && m[3] == handle; }),
          q.end());
  // A gadget held down in this window must not go on repeating.
  if (s.repeat.handle == handle) s.repeat.active = false;
  expose(win->outer);
  // expose() drew only the pieces inside the closed window's area; the new top frame is drawn
  // again in full because its name bar changes everywhere. Closing a lower window leaves the top
  // one as it was.
  if (was_top && gem::top_window()) {
    // The window below is on top now: its frame turns active, and its owner is told.
    const int top = gem::top_window();
    draw_frame(top);
    post(s.windows[static_cast<std::size_t>(top)].owner, WM_NEWTOP, static_cast<WORD>(top));
  }
  present();
  return 1;
}

// An open window is closed first so that the screen is repaired. After that the slot is free, and
// wind_create may hand out the same handle again.
WORD wind_delete(WORD handle) {
  Window *win = handle > 0 ? window(handle) : nullptr;
  if (!win) return 0;
  if (win->open) wind_close(handle);
  *win = Window{};
  return 1;
}

WORD wind_get(WORD handle, WORD field, WORD *w1, WORD *w2, WORD *w3, WORD *w4) {
  State &s = state();
  WORD dummy;
  // Any of the four results may be left out by passing null. All are zeroed next, so a failed call
  // returns zeros.
  if (!w1) w1 = &dummy;
  if (!w2) w2 = &dummy;
  if (!w3) w3 = &dummy;
  if (!w4) w4 = &dummy;
  *w1 = *w2 = *w3 = *w4 = 0;
  auto out = [&](const GRECT &r) {
    *w1 = r.g_x, *w2 = r.g_y, *w3 = r.g_w, *w4 = r.g_h;
    return WORD{1};
  };
  // WF_TOP is answered before the handle is looked up, so it works with any handle. With no window
  // open the answer is 0 and the desktop's own id.
  if (field == WF_TOP) {
    int top = gem::top_window();
    *w1 = static_cast<WORD>(top);
    *w2 =
        top ? static_cast<WORD>(s.windows[static_cast<std::size_t>(top)].owner) : WORD{kDesktopApp};
    return 1;
  }
  Window *win = window(handle);
  if (!win) return 0;
  switch (field) {
    case WF_KIND:
      *w1 = win->kind;
      return 1;
    case WF_WORKXYWH:
      // The desktop has no frame, so its work area is kDesk itself and not what work_of would
      // leave after taking off a border.
      return out(handle == 0 ? kDesk : work_of(*win));
    case WF_CURRXYWH:
      return out(win->outer);
    case WF_PREVXYWH:
      return out(win->prev);
    case WF_FULLXYWH:
      return out(win->full);
    case WF_HSLIDE:
      *w1 = win->hslide;
      return 1;
    case WF_VSLIDE:
      *w1 = win->vslide;
      return 1;
    case WF_HSLSIZE:
      *w1 = win->hslsize;
      return 1;
    case WF_VSLSIZE:
      *w1 = win->vslsize;
      return 1;
    // Builds the list and falls through to hand out its first piece. Callers then ask for
    // WF_NEXTXYWH until width and height come back 0; the return value is 1 at the end of the list
    // too.
    case WF_FIRSTXYWH: {
      // The visible pieces of the work area now; the list stays as it is handed out
      // until the next WF_FIRSTXYWH.
      win->rects = handle == 0 ? visible_parts(kDesk, -1)
                   : win->open ? visible_parts(work_of(*win), stack_level(handle))
                               : gem::RectList{};
      win->next_rect = 0;
      [[fallthrough]];
    }
    case WF_NEXTXYWH:
      if (win->next_rect < win->rects.size()) return out(win->rects[win->next_rect++]);
      return out(GRECT{});
    default:
      return 0;
  }
}

// The desktop cannot be changed, so handle 0 is refused like an unknown one. The slider and kind
// fields leave the switch by break and share the frame redraw at the end; the others return by
// themselves.
WORD wind_set(WORD handle, WORD field, WORD w1, WORD w2, WORD w3, WORD w4) {
  State &s = state();
  Window *win = window(handle);
  if (!win || handle == 0) return 0;
  switch (field) {
    case WF_CURRXYWH: {
      GRECT old = win->outer;
      // The name bar never goes under the menu bar.
      GRECT next = rect(w1, std::max<int>(w2, kDesk.g_y), std::max<int>(w3, 2 * kBoxW),
                        std::max<int>(w4, 2 * kBoxH));
      // WF_PREVXYWH can give this place back later. The new size has been held to at least two
      // gadgets each way, so a width of 10 becomes 38.
      win->prev = old;
      win->outer = next;
      if (!win->open) return 1;
      for (Window &other : s.windows)
        invalidate_rect_list(other);
      // The new rectangle is already stored, so only the part of the old place that the window has
      // left is shown as uncovered. Its frame and work area at the new place are then handled
      // separately.
      expose(old);
      draw_frame(handle);
      post_redraw(handle, next);
      present();
      return 1;
    }
    case WF_TOP: {
      if (!win->open) return 0;
      if (gem::top_window() == handle) return 1;
      const int level = stack_level(handle);
      // Has to be taken before the stack changes; it is what the owner's drawing already shows.
      gem::RectList before = visible_parts(work_of(*win), level);
      int old_top = gem::top_window();
      s.stack.erase(s.stack.begin() + level);
      s.stack.push_back(handle);
      for (Window &other : s.windows)
        invalidate_rect_list(other);
      draw_frame(old_top);
      draw_frame(handle);
      // What was covered before is now to be drawn.
      gem::RectList uncovered{work_of(*win)}, next;
      // Takes each formerly visible piece away from the work area. If the left half was in view,
      // only the right half is left to be asked for.
      for (const GRECT &b : before) {
        next.clear();
        for (const GRECT &u : uncovered)
          subtract(u, b, next);
        uncovered.swap(next);
      }
      for (const GRECT &u : uncovered)
        post_redraw(handle, u);
      present();
      return 1;
    }
    case WF_HSLIDE:
      win->hslide = static_cast<WORD>(std::clamp<int>(w1, 0, 1000));
      break;
    case WF_VSLIDE:
      win->vslide = static_cast<WORD>(std::clamp<int>(w1, 0, 1000));
      break;
    case WF_HSLSIZE:
      // Any negative size is stored as -1, for which elevator() gives its smallest length.
      win->hslsize = w1 < 0 ? WORD{-1} : static_cast<WORD>(std::min<int>(w1, 1000));
      break;
    case WF_VSLSIZE:
      win->vslsize = w1 < 0 ? WORD{-1} : static_cast<WORD>(std::min<int>(w1, 1000));
      break;
    case WF_KIND:
      win->kind = w1;
      break;
    default:
      return 0;
  }
  // A closed window just keeps the new value and shows it when it is opened.
  if (win->open) {
    draw_frame(handle);
    present();
  }
  return 1;
}

// The window keeps the pointer, not a copy of the characters, and reads it at each paint of the
// frame. The caller's buffer must therefore outlive the window or be replaced by another call;
// after changing it in place, call again to have it drawn. Null counts as an empty text.
WORD wind_set(WORD handle, WORD field, const char *text) {
  Window *win = window(handle);
  if (!win || handle == 0) return 0;
  if (field == WF_NAME)
    win->name = text ? text : "";
  else if (field == WF_INFO)
    win->info = text ? text : "";
  else
    return 0;
  if (win->open) {
    draw_frame(handle);
    present();
  }
  return 1;
}

// Converts between outer rectangle and work area, in either direction. With NAME and VSLIDE the
// margins are 1 left, 19 top, 19 right and 1 bottom, so the outer rectangle 0,0,200,100 has the
// work area 1,19,180,80, and WC_BORDER turns that back into the first.
WORD wind_calc(WORD type, WORD kind, WORD x, WORD y, WORD w, WORD h, WORD *ox, WORD *oy, WORD *ow,
               WORD *oh) {
  int left = 1, top = 1, right = 1, bottom = 1;
  // A bar adds kBoxH - 1 and not kBoxH, because its edge line is the outline already counted.
  if (kind & (NAME | CLOSER | FULLER)) top += kBoxH - 1;
  if (kind & INFO) top += kBoxH - 1;
  if (kind & (UPARROW | DNARROW | VSLIDE | SIZER)) right += kBoxW - 1;
  if (kind & (LFARROW | RTARROW | HSLIDE | SIZER)) bottom += kBoxH - 1;
  const int sign = type == WC_BORDER ? -1 : 1;
  if (ox) *ox = static_cast<WORD>(x + sign * left);
  if (oy) *oy = static_cast<WORD>(y + sign * top);
  if (ow) *ow = static_cast<WORD>(w - sign * (left + right));
  if (oh) *oh = static_cast<WORD>(h - sign * (top + bottom));
  return 1;
}

namespace gem::forms {

// An exact match of the top left corner is tried on all windows first; otherwise a higher window
// lying over that corner would be taken instead. The area's size plays no part, and 0 means no
// window holds it.
int window_holding(const GRECT &area) {
  const State &s = state();
  for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it) {
    const GRECT work = work_of(s.windows[static_cast<std::size_t>(*it)]);
    if (work.g_x == area.g_x && work.g_y == area.g_y) return *it;
  }
  for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it)
    if (contains(work_of(s.windows[static_cast<std::size_t>(*it)]), area.g_x, area.g_y)) return *it;
  return 0;
}

RectList visible_parts_in(int handle, const GRECT &area) {
  GRECT inside;
  const Window *w = handle > 0 ? window(handle) : nullptr;
  // Without an open window the area is cut to the screen alone, menu bar included, and windows
  // lying over it are not taken out.
  if (!w || !w->open) return intersect(area, kScreen, inside) ? RectList{inside} : RectList{};
  if (!intersect(area, work_of(*w), inside)) return {};
  return visible_parts(inside, stack_level(handle));
}

} // namespace gem::forms
