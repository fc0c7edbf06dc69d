// form_do, form_center and form_dial: the modal dialog loop and its placement.
//
// [SECTION] Tree walking
// [SECTION] The form loop
// [SECTION] form_do, form_center, form_dial

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/key_codes.h"
#include "platform/gem/objects/objects.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"

namespace gem::forms {

// [SECTION] Tree walking

namespace {

// A guard against trees that lack LASTOB or whose links run in a circle.
constexpr int kMaxObjects = 4096;

int last_object(const OBJECT *tree) {
  int i = 0;
  while (i < kMaxObjects - 1 && !(tree[i].ob_flags & LASTOB))
    ++i;
  return i;
}

bool can_edit(const OBJECT *tree, int obj) {
  const OBJECT &o = tree[obj];
  return (o.ob_flags & EDITABLE) && !(o.ob_flags & HIDETREE) && !(o.ob_state & DISABLED);
}

// The next (step 1) or previous (step -1) editable object after `from`; -1 when none.
int find_editable(const OBJECT *tree, int from, int step) {
  const int last = last_object(tree);
  for (int i = from + step; i >= 0 && i <= last; i += step)
    if (can_edit(tree, i)) return i;
  return -1;
}

int first_default(const OBJECT *tree) {
  const int last = last_object(tree);
  for (int i = 0; i <= last; ++i)
    if (tree[i].ob_flags & DEFAULT) return i;
  return -1;
}

// The parent of an object: follow the siblings until one names it as its last child.
int parent_of(const OBJECT *tree, int obj) {
  int o = obj;
  for (int guard = 0; guard < kMaxObjects; ++guard) {
    int next = tree[o].ob_next;
    if (next < 0) return -1;
    if (tree[next].ob_tail == o) return next;
    o = next;
  }
  return -1;
}

// Where objc_change may draw: the dialog with room for its outline and shadow.
GRECT change_clip(OBJECT *tree) {
  WORD x = 0, y = 0;
  objc_offset(tree, ROOT, &x, &y);
  return GRECT{static_cast<std::int16_t>(x - 8), static_cast<std::int16_t>(y - 8),
               static_cast<std::int16_t>(tree[0].ob_width + 16),
               static_cast<std::int16_t>(tree[0].ob_height + 16)};
}

void set_state(OBJECT *tree, int obj, int state) {
  if (tree[obj].ob_state == state) return;
  GRECT c = change_clip(tree);
  objc_change(tree, static_cast<WORD>(obj), 0, c.g_x, c.g_y, c.g_w, c.g_h, static_cast<WORD>(state),
              1);
}

} // namespace

FormsState &forms_state() {
  return detail::state().forms;
}

void reset() {
  forms_state() = FormsState{};
}

namespace {

// Button texts that cancel what a form asks for.
bool cancels(const OBJECT &o) {
  if ((o.ob_type & 0xFF) != G_BUTTON) return false;
  const char *text = reinterpret_cast<const char *>(object_spec(o));
  if (!text) return false;
  std::string_view t(text);
  const auto first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  t = t.substr(first, t.find_last_not_of(' ') - first + 1);
  return t == "Fortryd" || t == "Annuller" || t == "Nej";
}

} // namespace

int safe_exit(const OBJECT *tree) {
  const int last = last_object(tree);
  int cancel = -1, only = -1, exits = 0, fallback = -1;
  for (int i = 0; i <= last; ++i) {
    const OBJECT &o = tree[i];
    if (!(o.ob_flags & EXIT) || (o.ob_flags & HIDETREE) || (o.ob_state & DISABLED)) continue;
    if (cancel < 0 && cancels(o)) cancel = i;
    if (fallback < 0 && (o.ob_flags & DEFAULT)) fallback = i;
    only = i;
    ++exits;
  }
  if (cancel >= 0) return cancel;
  if (exits == 1) return only;
  return fallback;
}

namespace {

using namespace gem::keys;
constexpr int kShiftKeys = kShiftRight | kShiftLeft;

} // namespace

// [SECTION] The form loop

WORD run_form(OBJECT *tree, WORD start, const FormInfo &base) {
  struct Restore {
    FormInfo saved;
    ~Restore() { current_form() = saved; }
  } restore{current_form()};

  FormInfo &info = current_form();
  info = base;
  info.tree = tree;
  info.edit_object = -1;
  info.cursor = 0;

  int edit = -1;
  WORD idx = 0;
  auto begin_edit = [&](int obj) {
    edit = obj;
    idx = 0;
    objc_edit(tree, static_cast<WORD>(edit), 0, &idx, ED_INIT);
    info.edit_object = edit;
    info.cursor = idx;
  };
  auto end_edit = [&]() {
    if (edit < 0) return;
    objc_edit(tree, static_cast<WORD>(edit), 0, &idx, ED_END);
    edit = -1;
    info.edit_object = -1;
    info.cursor = 0;
  };
  auto move_edit = [&](int step) {
    if (edit < 0) return;
    int next = find_editable(tree, edit, step);
    if (next < 0) return; // no wrap-around
    end_edit();
    begin_edit(next);
  };
  auto finish = [&](int obj) {
    end_edit();
    return static_cast<WORD>(obj);
  };

  if (start == 0) {
    int first = find_editable(tree, -1, 1);
    if (first > 0) begin_edit(first);
  } else if (start > 0 && start <= last_object(tree) && can_edit(tree, start)) {
    begin_edit(start);
  }

  for (;;) {
    // The program is ending: the form ends as its safe button ends it, at once.
    if (quit_requested()) {
      const int exit = safe_exit(tree);
      if (exit < 0) return finish(ROOT);
      tree[exit].ob_state |= SELECTED;
      return finish(exit);
    }
    InputEvent ev;
    if (!modal_input(ev, -1)) continue;

    if (ev.kind == InputEvent::Key) {
      const std::uint16_t k = ev.key;
      if ((k & 0xFF) == 0x0D) { // Return, keypad Enter
        int d = first_default(tree);
        if (d < 0) continue;
        end_edit();
        set_state(tree, d, tree[d].ob_state | SELECTED);
        return static_cast<WORD>(d);
      }
      if ((k == kKeyTab && !(ev.shift & kShiftKeys)) || k == kKeyDown) {
        move_edit(1);
      } else if (k == kKeyShiftTab || k == kKeyTab || k == kKeyUp) {
        move_edit(-1);
      } else if (edit >= 0) {
        objc_edit(tree, static_cast<WORD>(edit), static_cast<WORD>(k), &idx, ED_CHAR);
        info.cursor = idx;
      }
      continue;
    }

    if (ev.kind != InputEvent::ButtonDown) continue;

    const int obj =
        objc_find(tree, ROOT, MAX_DEPTH, static_cast<WORD>(ev.x), static_cast<WORD>(ev.y));
    if (obj < 0) {
      sound::bell();
      continue;
    }
    const std::uint16_t flags = tree[obj].ob_flags;
    if (tree[obj].ob_state & DISABLED) continue;

    if (flags & SELECTABLE) {
      const int state = tree[obj].ob_state;
      if (flags & RBUTTON) {
        int parent = parent_of(tree, obj);
        if (parent >= 0) {
          int c = tree[parent].ob_head;
          for (int guard = 0; c >= 0 && c != parent && guard < kMaxObjects; ++guard) {
            if (c != obj && (tree[c].ob_flags & RBUTTON) && (tree[c].ob_state & SELECTED))
              set_state(tree, c, tree[c].ob_state & ~SELECTED);
            c = tree[c].ob_next;
          }
        }
        set_state(tree, obj, state | SELECTED);
      } else if (flags & TOUCHEXIT) {
        set_state(tree, obj, state ^ SELECTED);
      } else {
        // The object shows the toggled state while the pointer is over it; the toggle
        // holds only if the button is released there.
        const int toggled = state ^ SELECTED;
        bool inside = graf_watchbox(tree, static_cast<WORD>(obj), static_cast<WORD>(toggled),
                                    static_cast<WORD>(state)) != 0;
        set_state(tree, obj, inside ? toggled : state);
      }
      if ((flags & EXIT) && (tree[obj].ob_state & SELECTED)) return finish(obj);
    }

    if (flags & TOUCHEXIT) {
      const std::int64_t now = mclock::now_ms();
      int result = obj;
      // Time must have passed between the presses: with the virtual clock of tests and
      // scripts, presses at one instant are separate clicks, and a press at the same
      // moment of another run is never taken for the second half of a double click.
      LastPress &last = forms_state().last_press;
      const std::int64_t since = now - last.at_ms;
      if (last.tree == tree && last.object == obj && since > 0 && since <= kDoubleClickMs) {
        result |= 0x8000;
        last = {};
      } else {
        last = {tree, obj, now};
      }
      return finish(result);
    }

    if ((flags & EDITABLE) && can_edit(tree, obj)) {
      // A click in a field puts the cursor at the end of its text.
      end_edit();
      begin_edit(obj);
    }
  }
}

} // namespace gem::forms

// [SECTION] form_do, form_center, form_dial

WORD form_do(OBJECT *tree, WORD start) {
  if (!tree) return -1;
  gem::FormInfo base;
  base.tree = tree;
  return gem::forms::run_form(tree, start, base);
}

WORD form_center(OBJECT *tree, WORD *x, WORD *y, WORD *w, WORD *h) {
  if (!tree) return 0;
  constexpr int kMenuBarH = 19; // gl_hbox: the menu bar's height
  constexpr int kUsableH = std::min(vdi::kScreenH, 25 * vdi::kCharH);
  const int width = tree[0].ob_width, height = tree[0].ob_height;
  int cx = (vdi::kScreenW - width) / 2;
  cx -= ((cx % vdi::kCharW) + vdi::kCharW) % vdi::kCharW; // down to a multiple of 8
  int cy = kMenuBarH + (kUsableH - kMenuBarH - height) / 2;
  tree[0].ob_x = static_cast<std::int16_t>(cx);
  tree[0].ob_y = static_cast<std::int16_t>(cy);
  // Room for the outline or shadow, for form_dial and the redraw afterwards.
  const int margin = (tree[0].ob_state & (OUTLINED | SHADOWED)) ? 8 : 0;
  if (x) *x = static_cast<WORD>(cx - margin);
  if (y) *y = static_cast<WORD>(cy - margin);
  if (w) *w = static_cast<WORD>(width + 2 * margin);
  if (h) *h = static_cast<WORD>(height + 2 * margin);
  return 1;
}

WORD form_dial(WORD flag, WORD /*lx*/, WORD /*ly*/, WORD /*lw*/, WORD /*lh*/, WORD bx, WORD by,
               WORD bw, WORD bh) {
  // FMD_START reserves nothing here, and the grow and shrink boxes are left out, as on
  // the PC since GEM 2.0. FMD_FINISH has what lies beneath drawn again.
  if (flag == FMD_FINISH) gem::redraw_under(GRECT{bx, by, bw, bh});
  return 1;
}
