// Events: the application's message queue, evnt_multi and evnt_timer, wind_update, and
// the loop that takes input from the front end and does what belongs to GEM itself.
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/dos/drives.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi.h"

WORD aes_global[15] = {};

namespace gem::detail {

void post(int app, const Message &m) {
  if (app < 0 || app >= kMaxApps) return;
  state().queues[static_cast<std::size_t>(app)].push_back(m);
}

void post(int app, WORD type, WORD w3, WORD w4, WORD w5, WORD w6, WORD w7) {
  post(app, Message{type, 0, 0, w3, w4, w5, w6, w7});
}

void track_mouse(const InputEvent &event) {
  State &s = state();
  s.mx = std::clamp(event.x, 0, kScreen.g_w - 1);
  s.my = std::clamp(event.y, 0, kScreen.g_h - 1);
  s.kshift = event.shift;
  if (event.kind == InputEvent::ButtonDown) {
    s.buttons |= 1;
    s.menu_press_used = false;
  }
  if (event.kind == InputEvent::ButtonUp) s.buttons &= ~1;
}

void present() {
  State &s = state();
  if (s.front_end && !empty(vdi::screen().dirty)) s.front_end->present();
}

namespace {

[[noreturn]] void shut_down() {
  state().shutdown_requested = true;
  throw Shutdown{};
}

// Ctrl+Q ends the program, as the window's close button does.
constexpr std::uint16_t kQuitKey = 0x1011;

// While the program ends nothing waits for the user: a held button is let go (a drag or
// a watched box ends where it is), and otherwise there is no input.
bool ending_input(InputEvent &event) {
  State &s = state();
  if (!(s.buttons & 1)) return false;
  event = InputEvent{};
  event.kind = InputEvent::ButtonUp;
  event.x = s.mx;
  event.y = s.my;
  event.shift = s.kshift;
  return true;
}

bool raw_input(InputEvent &event, std::int64_t deadline_ms, bool idle) {
  State &s = state();
  if (s.shutdown_requested) throw Shutdown{};
  present();
  if (s.quit_requested) return ending_input(event);
  if (!s.front_end) {
    // Without a front end nothing ever arrives; time passes on a virtual clock only.
    if (deadline_ms < 0) shut_down();
    mclock::advance_ms(deadline_ms - mclock::now_ms());
    return false;
  }
  dos::flush_before_wait();
  bool got = s.front_end->wait_input(event, deadline_ms, idle);
  if (s.shutdown_requested) throw Shutdown{};
  if (got && (event.kind == InputEvent::Quit ||
              (event.kind == InputEvent::Key && event.key == kQuitKey))) {
    gem::request_quit();
    return ending_input(event);
  }
  return got;
}

// Whether the mouse rectangle condition of evnt_multi holds (flag 0: inside, 1: outside).
bool mouse_rect_met(WORD flag, WORD x, WORD y, WORD w, WORD h) {
  const State &s = state();
  bool inside = contains(GRECT{x, y, w, h}, s.mx, s.my);
  return flag ? !inside : inside;
}

bool key_owner_is(int app) {
  const int top = gem::top_window();
  return top != 0 && state().windows[static_cast<std::size_t>(top)].owner == app;
}

// Counts further presses within the double-click time after the first one.
int count_clicks(int wanted) {
  State &s = state();
  int clicks = 1;
  const std::int64_t until = mclock::now_ms() + 300;
  while (clicks < wanted) {
    InputEvent e;
    if (!s.pending.empty()) {
      e = s.pending.front();
      if (e.kind != InputEvent::ButtonDown && e.kind != InputEvent::ButtonUp) break;
      s.pending.pop_front();
    } else if (!raw_input(e, until, false)) {
      break;
    } else if (e.kind != InputEvent::ButtonDown && e.kind != InputEvent::ButtonUp &&
               e.kind != InputEvent::MouseMove) {
      s.pending.push_front(e);
      break;
    }
    track_mouse(e);
    if (e.kind == InputEvent::ButtonDown) ++clicks;
  }
  return clicks;
}

} // namespace

bool next_input(InputEvent &event, std::int64_t deadline_ms, bool idle) {
  State &s = state();
  if (s.shutdown_requested) throw Shutdown{};
  if (!s.pending.empty()) {
    event = s.pending.front();
    s.pending.pop_front();
    track_mouse(event);
    return true;
  }
  if (deadline_ms >= 0 && mclock::now_ms() >= deadline_ms) return false;
  if (!raw_input(event, deadline_ms, idle)) return false;
  track_mouse(event);
  return true;
}

} // namespace gem::detail

using namespace gem;
using namespace gem::detail;

WORD appl_init() {
  State &s = state();
  std::fill(std::begin(aes_global), std::end(aes_global), WORD{0});
  aes_global[0] = 0x0300; // AES version
  aes_global[1] = 1;      // applications that can run at once
  aes_global[2] = kAccessoryApp;
  aes_global[10] = static_cast<WORD>(s.options.planes);
  s.registered[kAccessoryApp] = true;
  return kAccessoryApp;
}

WORD evnt_multi(WORD flags, WORD bclicks, WORD bmask, WORD bstate, WORD m1flag, WORD m1x, WORD m1y,
                WORD m1w, WORD m1h, WORD m2flag, WORD m2x, WORD m2y, WORD m2w, WORD m2h,
                WORD *msgbuf, UWORD tlocount, UWORD thicount, WORD *mx, WORD *my, WORD *mbutton,
                WORD *kstate, WORD *kreturn, WORD *breturn) {
  State &s = state();
  const int app = kAccessoryApp;
  const std::int64_t count = (static_cast<std::int64_t>(thicount) << 16) | tlocount;
  const std::int64_t deadline = (flags & MU_TIMER) ? mclock::now_ms() + count : -1;
  WORD result = 0, key = 0;
  int clicks = 0;
  const bool want_button = flags & MU_BUTTON;
  auto button_matches = [&] { return (s.buttons & bmask) == (bstate & bmask); };

  for (;;) {
    if (s.shutdown_requested) throw Shutdown{};
    auto &queue = s.queues[static_cast<std::size_t>(app)];
    // The program is to end: the application ends first, so that the accessory hears
    // AC_CLOSE; the program ends once it has taken it (or when it takes no messages).
    if (s.quit_requested && !s.quit_after_close) {
      end_application();
      s.quit_after_close = true;
    }
    if (s.quit_after_close &&
        (!(flags & MU_MESAG) || std::none_of(queue.begin(), queue.end(),
                                             [](const Message &m) { return m[0] == AC_CLOSE; })))
      shut_down();
    if ((flags & MU_MESAG) && !queue.empty()) {
      if (msgbuf) std::copy(queue.front().begin(), queue.front().end(), msgbuf);
      queue.pop_front();
      result |= MU_MESAG;
      // A key that was already waiting comes with the message, as both have happened.
      if ((flags & MU_KEYBD) && s.update_count == 0 && !s.pending.empty() &&
          s.pending.front().kind == InputEvent::Key && !menu_is_open() && key_owner_is(app)) {
        track_mouse(s.pending.front());
        key = static_cast<WORD>(s.pending.front().key);
        s.pending.pop_front();
        result |= MU_KEYBD;
      }
    }
    if ((flags & MU_M1) && mouse_rect_met(m1flag, m1x, m1y, m1w, m1h)) result |= MU_M1;
    if ((flags & MU_M2) && mouse_rect_met(m2flag, m2x, m2y, m2w, m2h)) result |= MU_M2;
    // While a drop-down is down the screen belongs to the menu: no timer reaches the
    // application until it closes.
    if (deadline >= 0 && mclock::now_ms() >= deadline && !menu_is_open()) result |= MU_TIMER;
    if (result) break;

    InputEvent ev;
    bool got = false;
    if (!s.pending.empty() && s.update_count == 0) {
      ev = s.pending.front();
      s.pending.pop_front();
      got = true;
    } else {
      std::int64_t wait_until = menu_is_open() ? -1 : deadline;
      if (s.repeat.active && (wait_until < 0 || s.repeat.next_ms < wait_until))
        wait_until = s.repeat.next_ms;
      got = raw_input(ev, wait_until, true);
    }
    if (!got) {
      if (s.repeat.active && mclock::now_ms() >= s.repeat.next_ms) repeat_tick();
      continue;
    }
    track_mouse(ev);
    if (s.update_count > 0) {
      // The accessory holds the screen: the input waits until it lets go.
      s.pending.push_back(ev);
      continue;
    }
    switch (ev.kind) {
      case InputEvent::MouseMove:
        if (s.mctrl_count == 0) menu_input(ev);
        break;
      case InputEvent::ButtonDown:
        if (s.mctrl_count == 0) {
          if (menu_input(ev)) break;
          if (!window_press(ev)) break;
        }
        if (want_button && button_matches()) {
          clicks = bclicks > 1 ? count_clicks(bclicks) : 1;
          result |= MU_BUTTON;
        }
        break;
      case InputEvent::ButtonUp:
        s.repeat.active = false;
        if (s.mctrl_count == 0 && menu_input(ev)) break;
        if (want_button && button_matches() &&
            (s.mctrl_count > 0 ||
             (key_owner_is(app) &&
              contains(part_rect(gem::top_window(), Part::Work), s.mx, s.my)))) {
          clicks = 1;
          result |= MU_BUTTON;
        }
        break;
      case InputEvent::Away:
        // A drop-down left down by a pointer passing over the bar on its way out would hold
        // every timer, alarms included, until the user came back and clicked.
        if (menu_is_open()) menu_close();
        break;
      case InputEvent::Key:
        if (menu_is_open()) {
          menu_close();
          break;
        }
        if ((flags & MU_KEYBD) && key_owner_is(app)) {
          key = static_cast<WORD>(ev.key);
          result |= MU_KEYBD;
        }
        break;
      default:
        break;
    }
    if (result) break;
  }
  if (mx) *mx = static_cast<WORD>(s.mx);
  if (my) *my = static_cast<WORD>(s.my);
  if (mbutton) *mbutton = static_cast<WORD>(s.buttons);
  if (kstate) *kstate = static_cast<WORD>(s.kshift);
  if (kreturn) *kreturn = key;
  if (breturn) *breturn = static_cast<WORD>(clicks);
  return result;
}

WORD evnt_timer(UWORD locount, UWORD hicount) {
  State &s = state();
  if (s.shutdown_requested) throw Shutdown{};
  const std::int64_t count = (static_cast<std::int64_t>(hicount) << 16) | locount;
  const std::int64_t deadline = mclock::now_ms() + count;
  // A pause, not a wait for the user: input that comes meanwhile is kept for later.
  while (mclock::now_ms() < deadline) {
    InputEvent ev;
    if (!raw_input(ev, deadline, false)) break;
    track_mouse(ev);
    s.pending.push_back(ev);
  }
  return 1;
}

WORD wind_update(WORD mode) {
  State &s = state();
  switch (mode) {
    case BEG_UPDATE:
      ++s.update_count;
      break;
    case END_UPDATE:
      s.update_count = std::max(0, s.update_count - 1);
      break;
    case BEG_MCTRL:
      ++s.mctrl_count;
      break;
    case END_MCTRL:
      s.mctrl_count = std::max(0, s.mctrl_count - 1);
      break;
    default:
      return 0;
  }
  return 1;
}
