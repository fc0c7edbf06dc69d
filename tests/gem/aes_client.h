// A small GEM application for the screen manager's tests: it registers itself, waits in
// evnt_multi and writes down every event it gets. Like a well-behaved application it
// answers window messages (tops, moves and closes its windows, draws what it is asked to
// redraw), unless a test tells it not to.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gem/aes.h"
#include "platform/gem/vdi.h"
#include "tests/support/harness.h"

namespace aes_test {

struct Received {
  WORD mask = 0;
  std::array<WORD, 8> msg{};
  WORD mx = 0, my = 0, button = 0, kstate = 0, key = 0, clicks = 0;
  std::int64_t at_ms = 0;
};

struct Client {
  WORD flags = MU_MESAG | MU_KEYBD | MU_BUTTON;
  std::uint32_t timer_ms = 0; // the count passed when flags has MU_TIMER
  WORD bclicks = 1, bmask = 1, bstate = 1;
  bool obey = true;         // act on WM_TOPPED, WM_MOVED, WM_CLOSED
  int paint_colour = WHITE; // what WM_REDRAW paints into the work area
  bool hold_screen = false; // wait in evnt_multi while holding wind_update
  WORD id = -1;
  std::vector<WORD> menu_ids;
  std::vector<Received> got;

  void run() {
    id = appl_init();
    menu_ids.push_back(menu_register(id, "  Tilbeh\x9Br"));
    for (;;) {
      Received r;
      const bool held = hold_screen;
      if (held) wind_update(BEG_UPDATE);
      r.mask = evnt_multi(flags, bclicks, bmask, bstate, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, r.msg.data(),
                          static_cast<UWORD>(timer_ms & 0xFFFF), static_cast<UWORD>(timer_ms >> 16),
                          &r.mx, &r.my, &r.button, &r.kstate, &r.key, &r.clicks);
      if (held) wind_update(END_UPDATE);
      r.at_ms = mclock::now_ms();
      got.push_back(r);
      if (r.mask & MU_MESAG) answer(r.msg);
    }
  }

  void answer(const std::array<WORD, 8> &m) {
    const WORD h = m[3];
    switch (m[0]) {
      case WM_REDRAW: {
        GRECT area{m[4], m[5], m[6], m[7]};
        WORD x, y, w, hh;
        wind_get(h, WF_FIRSTXYWH, &x, &y, &w, &hh);
        while (w && hh) {
          GRECT r{x, y, w, hh}, clip;
          if (intersect(area, r, clip)) {
            vdi::set_clip(clip);
            vdi::fill_rect(clip, paint_colour, 7);
            vdi::clear_clip();
          }
          wind_get(h, WF_NEXTXYWH, &x, &y, &w, &hh);
        }
        break;
      }
      case WM_TOPPED:
        if (obey) wind_set(h, WF_TOP, 0, 0, 0, 0);
        break;
      case WM_MOVED:
        if (obey) wind_set(h, WF_CURRXYWH, m[4], m[5], m[6], m[7]);
        break;
      case WM_CLOSED:
        if (obey) {
          wind_close(h);
          wind_delete(h);
        }
        break;
      default:
        break;
    }
  }

  static bool intersect(const GRECT &a, const GRECT &b, GRECT &out) {
    int x1 = std::max(a.g_x, b.g_x), y1 = std::max(a.g_y, b.g_y);
    int x2 = std::min(a.g_x + a.g_w, b.g_x + b.g_w), y2 = std::min(a.g_y + a.g_h, b.g_y + b.g_h);
    if (x2 <= x1 || y2 <= y1) return false;
    out = GRECT{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                static_cast<std::int16_t>(x2 - x1), static_cast<std::int16_t>(y2 - y1)};
    return true;
  }

  // The messages received since the last call, of one type (0: every message).
  std::vector<std::array<WORD, 8>> messages(WORD type = 0) {
    std::vector<std::array<WORD, 8>> out;
    for (const Received &r : got)
      if ((r.mask & MU_MESAG) && (type == 0 || r.msg[0] == type)) out.push_back(r.msg);
    return out;
  }
};

// A session running a Client as its program.
struct ClientSession {
  harness::Session session;
  Client client;

  explicit ClientSession(const harness::Options &options = {}) : session(options) {}

  void start() {
    session.start([this] { client.run(); });
  }
  // Runs fn in the program thread (AES calls that post messages for the client).
  template <class F> void gem(F fn) { session.run(fn); }
  void forget() { client.got.clear(); }
};

} // namespace aes_test
