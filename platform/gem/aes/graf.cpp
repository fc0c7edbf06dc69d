// graf_*: the screen's cell sizes, the mouse form, watching an object while the button
// is held, and the moving outline.
#include "platform/core/clock.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/vdi.h"

using namespace gem;
using namespace gem::detail;

WORD graf_handle(WORD *wchar, WORD *hchar, WORD *wbox, WORD *hbox) {
  if (wchar) *wchar = kCharW;
  if (hchar) *hchar = kCharH;
  if (wbox) *wbox = kBoxW;
  if (hbox) *hbox = kBoxH;
  return 1; // the physical workstation
}

WORD graf_mouse(WORD form, void *) {
  State &s = state();
  const int old_form = s.mouse_form;
  const bool was_visible = s.mouse_hidden == 0;
  if (form == M_OFF) {
    ++s.mouse_hidden;
  } else if (form == M_ON) {
    if (s.mouse_hidden > 0) --s.mouse_hidden;
  } else {
    s.mouse_form = form;
  }
  const bool visible = s.mouse_hidden == 0;
  if (s.front_end && (old_form != s.mouse_form || was_visible != visible))
    s.front_end->mouse_form(s.mouse_form, visible);
  return 1;
}

namespace gem::forms {

Pointer show_arrow_pointer() {
  State &s = state();
  const Pointer was{s.mouse_form, s.mouse_hidden};
  s.mouse_form = ARROW;
  s.mouse_hidden = 0;
  if (s.front_end && (was.form != ARROW || was.hidden != 0)) s.front_end->mouse_form(ARROW, true);
  return was;
}

void restore_pointer(const Pointer &was) {
  State &s = state();
  const bool changed = s.mouse_form != was.form || s.mouse_hidden != was.hidden;
  s.mouse_form = was.form;
  s.mouse_hidden = was.hidden;
  if (s.front_end && changed) s.front_end->mouse_form(s.mouse_form, s.mouse_hidden == 0);
}

} // namespace gem::forms

WORD graf_watchbox(OBJECT *tree, WORD object, WORD instate, WORD outstate) {
  State &s = state();
  if (!tree || object < 0) return 0;
  const GRECT r = object_rect(tree, object);
  bool inside = contains(r, s.mx, s.my);
  auto show = [&](bool in) {
    objc_change(tree, object, 0, kScreen.g_x, kScreen.g_y, kScreen.g_w, kScreen.g_h,
                static_cast<WORD>(in ? instate : outstate), 1);
    present();
  };
  show(inside);
  while (s.buttons & 1) {
    InputEvent ev;
    next_input(ev, -1, true);
    bool now = contains(r, s.mx, s.my);
    if (now != inside) {
      inside = now;
      show(inside);
    }
  }
  return inside ? 1 : 0;
}

WORD graf_movebox(WORD w, WORD h, WORD sx, WORD sy, WORD dx, WORD dy) {
  State &s = state();
  // The moving outline is decoration: on a real clock it is seen for a few frames and takes
  // kTotalMs in all however the drawing goes, and no time at all once the user's input is
  // waiting (which is kept for later); a virtual clock keeps it instant.
  constexpr int kSteps = 6;
  constexpr int kTotalMs = 24;
  const bool paced = !mclock::is_virtual() && s.front_end;
  const std::int64_t start = paced ? mclock::now_ms() : 0;
  vdi::clear_clip();
  for (int i = 1; i <= kSteps; ++i) {
    GRECT r{static_cast<std::int16_t>(sx + (dx - sx) * i / kSteps),
            static_cast<std::int16_t>(sy + (dy - sy) * i / kSteps), w, h};
    vdi::xor_outline(r);
    present();
    const std::int64_t until = start + std::int64_t{kTotalMs} * i / kSteps;
    while (paced && s.pending.empty() && mclock::now_ms() < until) {
      InputEvent ev;
      if (s.front_end->wait_input(ev, until, false)) {
        track_mouse(ev);
        s.pending.push_back(ev);
      }
    }
    vdi::xor_outline(r);
  }
  present();
  return 1;
}
