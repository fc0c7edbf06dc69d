// What a press of the button does to the windows: topping, the gadgets, dragging the
// name bar, the sizer and the sliders. Each ends in a message to the window's owner;
// the AES itself moves nothing (the application answers with wind_set).
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi.h"

namespace gem::detail {
namespace {

constexpr int kRepeatFirstMs = 400; // a held arrow repeats after this ...
constexpr int kRepeatNextMs = 100;  // ... and then this often

GRECT rect(int x, int y, int w, int h) {
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

// Waits for the release; the box shows inverted while the mouse is over it.
bool watch_gadget(const GRECT &box) {
  State &s = state();
  GRECT inner = rect(box.g_x + 1, box.g_y + 1, box.g_w - 2, box.g_h - 2);
  bool inside = contains(box, s.mx, s.my);
  vdi::clear_clip();
  if (inside) vdi::xor_rect(inner);
  while (s.buttons & 1) {
    InputEvent ev;
    next_input(ev, -1, true);
    bool now = contains(box, s.mx, s.my);
    if (now != inside) {
      vdi::xor_rect(inner);
      inside = now;
      present();
    }
  }
  if (inside) vdi::xor_rect(inner);
  present();
  return inside;
}

// Follows the mouse with an outline until the release; returns the last outline.
template <class Place> GRECT drag_outline(const GRECT &start, Place place) {
  State &s = state();
  const int x0 = s.mx, y0 = s.my;
  GRECT shown = start;
  vdi::clear_clip();
  vdi::xor_outline(shown);
  present();
  while (s.buttons & 1) {
    InputEvent ev;
    next_input(ev, -1, true);
    GRECT next = place(s.mx - x0, s.my - y0);
    if (next.g_x != shown.g_x || next.g_y != shown.g_y || next.g_w != shown.g_w ||
        next.g_h != shown.g_h) {
      vdi::xor_outline(shown);
      vdi::xor_outline(next);
      shown = next;
      present();
    }
  }
  vdi::xor_outline(shown);
  present();
  return shown;
}

WORD arrow_action(Part part) {
  switch (part) {
    case Part::Up:
      return WA_UPLINE;
    case Part::Down:
      return WA_DNLINE;
    case Part::VTrackUp:
      return WA_UPPAGE;
    case Part::VTrackDown:
      return WA_DNPAGE;
    case Part::Left:
      return WA_LFLINE;
    case Part::Right:
      return WA_RTLINE;
    case Part::HTrackLeft:
      return WA_LFPAGE;
    case Part::HTrackRight:
      return WA_RTPAGE;
    default:
      return -1;
  }
}

bool arrowed_queued(int owner, int handle) {
  for (const Message &m : state().queues[static_cast<std::size_t>(owner)])
    if (m[0] == WM_ARROWED && m[3] == handle) return true;
  return false;
}

void drag_slider(int handle, Window &w, bool vertical) {
  const Part track_part = vertical ? Part::VTrackUp : Part::HTrackLeft;
  GRECT up = part_rect(handle, track_part);
  GRECT elev = part_rect(handle, vertical ? Part::VElevator : Part::HElevator);
  GRECT down = part_rect(handle, vertical ? Part::VTrackDown : Part::HTrackRight);
  // The whole track: from the start of the part before the elevator to the end after it.
  const int t0 = vertical ? up.g_y : up.g_x;
  const int len = vertical ? down.g_y + down.g_h - t0 : down.g_x + down.g_w - t0;
  const int elen = vertical ? elev.g_h : elev.g_w;
  const int off0 = (vertical ? elev.g_y : elev.g_x) - t0;
  const int room = len - elen;
  int last_off = off0;
  GRECT end = drag_outline(elev, [&](int dx, int dy) {
    int off = std::clamp(off0 + (vertical ? dy : dx), 0, std::max(room, 0));
    last_off = off;
    return vertical ? rect(elev.g_x, t0 + off, elev.g_w, elev.g_h)
                    : rect(t0 + off, elev.g_y, elev.g_w, elev.g_h);
  });
  (void)end;
  if (last_off == off0 || room <= 0) return;
  const int pos = (last_off * 1000 + room / 2) / room;
  post(w.owner, vertical ? WM_VSLID : WM_HSLID, static_cast<WORD>(handle), static_cast<WORD>(pos));
}

} // namespace

bool window_press(const InputEvent &) {
  State &s = state();
  const int x = s.mx, y = s.my;
  const int handle = window_at(x, y);
  // A press on the desktop is the desktop's; its bar stays as it is.
  if (handle == 0) return false;
  Window &w = s.windows[static_cast<std::size_t>(handle)];
  if (handle != gem::top_window()) {
    post(w.owner, WM_TOPPED, static_cast<WORD>(handle));
    return false;
  }
  GRECT box;
  const Part part = part_at(handle, x, y, &box);
  switch (part) {
    case Part::Work:
      return true;
    case Part::Closer:
      if (watch_gadget(box)) post(w.owner, WM_CLOSED, static_cast<WORD>(handle));
      return false;
    case Part::Fuller:
      if (watch_gadget(box)) post(w.owner, WM_FULLED, static_cast<WORD>(handle));
      return false;
    case Part::Name: {
      if (!(w.kind & MOVER)) return false;
      const GRECT o = w.outer;
      GRECT end = drag_outline(o, [&](int dx, int dy) {
        // The name bar stays on the desktop, below the menu bar.
        int nx = std::clamp(o.g_x + dx, kBoxW * 2 - o.g_w, kScreen.g_w - kBoxW * 2);
        int ny = std::clamp(o.g_y + dy, static_cast<int>(kDesk.g_y), kScreen.g_h - kBoxH);
        return rect(nx, ny, o.g_w, o.g_h);
      });
      if (end.g_x != o.g_x || end.g_y != o.g_y)
        post(w.owner, WM_MOVED, static_cast<WORD>(handle), end.g_x, end.g_y, end.g_w, end.g_h);
      return false;
    }
    case Part::Sizer: {
      const GRECT o = w.outer;
      GRECT end = drag_outline(o, [&](int dx, int dy) {
        int nw = std::max(o.g_w + dx, kBoxW * 4);
        int nh = std::max(o.g_h + dy, kBoxH * 4);
        return rect(o.g_x, o.g_y, nw, nh);
      });
      if (end.g_w != o.g_w || end.g_h != o.g_h)
        post(w.owner, WM_SIZED, static_cast<WORD>(handle), end.g_x, end.g_y, end.g_w, end.g_h);
      return false;
    }
    case Part::VElevator:
      drag_slider(handle, w, true);
      return false;
    case Part::HElevator:
      drag_slider(handle, w, false);
      return false;
    default:
      break;
  }
  const WORD action = arrow_action(part);
  if (action >= 0) {
    post(w.owner, WM_ARROWED, static_cast<WORD>(handle), action);
    s.repeat = Repeat{true, handle, part, action, mclock::now_ms() + kRepeatFirstMs};
  }
  return false;
}

void repeat_tick() {
  State &s = state();
  Repeat &r = s.repeat;
  Window *w = window(r.handle);
  if (!w || !w->open || !(s.buttons & 1) || gem::top_window() != r.handle) {
    r.active = false;
    return;
  }
  r.next_ms = mclock::now_ms() + kRepeatNextMs;
  // Paging goes on while the mouse stays on the same side of the elevator; one message
  // at a time, so a slow application is not flooded.
  const Part now = part_at(r.handle, s.mx, s.my);
  if (now != r.part || arrowed_queued(w->owner, r.handle)) return;
  post(w->owner, WM_ARROWED, static_cast<WORD>(r.handle), r.action);
}

} // namespace gem::detail
