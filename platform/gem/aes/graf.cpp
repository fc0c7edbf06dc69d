// graf_*: the screen's cell sizes, the mouse form, watching an object while the button
// is held, and the moving outline.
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
  vdi::clear_clip();
  // The moving outline is decoration. A window plays it over what it shows while the
  // program goes on, so that neither the program nor the user's input waits for it.
  if (s.front_end && s.front_end->plays_animations()) {
    queue_move_box(w, h, sx, sy, dx, dy);
    return 1;
  }
  // Elsewhere (the headless runner, tests) each place is drawn and shown, and taken away.
  const MoveBox box{w, h, sx, sy, dx, dy, 0};
  for (int step = 0; step < MoveBoxes::kSteps; ++step) {
    const GRECT r = move_box_place(box, step);
    vdi::xor_outline(r);
    present();
    vdi::xor_outline(r);
  }
  present();
  return 1;
}
