#include "platform/host/web/web_front_end.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/dos/drives.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "platform/host/devices/dom_key_codes.h"
#include "platform/host/devices/key_codes.h"
#include "platform/host/devices/mouse_forms.h"
#include "platform/host/web/web_storage.h"

// [SECTION] The page's side (mirvo_page.js defines MirvoPage)

// Waits until an input event wakes the program or timeout_ms have passed (-1: no limit).
EM_ASYNC_JS(void, mirvo_js_wait, (int timeout_ms), { await MirvoPage.wait(timeout_ms); });
// A busy program lets the browser paint and take input for a moment (input only queues).
EM_ASYNC_JS(void, mirvo_js_yield, (), { await MirvoPage.yieldBusy(); });
EM_JS(void, mirvo_js_wake, (), { MirvoPage.wake(); });
EM_JS(void, mirvo_js_put_image, (const void *rgba, int x, int y, int w, int h),
      { MirvoPage.putImage(rgba, x, y, w, h); });
// The screen point under a client point; false when it is outside the canvas.
EM_JS(int, mirvo_js_screen_point, (double cx, double cy, int *out),
      { return MirvoPage.screenPoint(cx, cy, out); });
EM_JS(void, mirvo_js_set_cursor,
      (int form, int visible, const unsigned char *pixels, int hot_x, int hot_y),
      { MirvoPage.setCursor(form, visible, pixels, hot_x, hot_y); });
// The program waits for its user with nothing left to do (tests wait for this).
EM_JS(void, mirvo_js_quiet, (int quiet), {
  MirvoPage.quiet = quiet != 0;
  // The first time: the desktop is up (page load to desktop, measured by bench/web).
  if (quiet && !MirvoPage.desktopAt) MirvoPage.desktopAt = performance.now();
});
EM_JS(int, mirvo_js_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, mirvo_js_notify, (const char *utf8), { MirvoPage.notify(UTF8ToString(utf8)); });
// The tab's title says that an alert (an alarm) waits, or "" when none does.
EM_JS(void, mirvo_js_alert_title, (const char *utf8),
      { MirvoPage.alertTitle(UTF8ToString(utf8)); });
// Whether the desktop has the keyboard (not a button of the page, not the address bar).
EM_JS(int, mirvo_js_desktop_focused, (), { return MirvoPage.desktopFocused() ? 1 : 0; });
// What the page asked to keep is kept (it waits for this before a download).
EM_JS(void, mirvo_js_kept, (), { MirvoPage.kept(); });
// A press on the desktop gives it the keyboard.
EM_JS(void, mirvo_js_focus_desktop, (), { MirvoPage.focusDesktop(); });

namespace host {
namespace {

using gem::InputEvent;

WebFrontEnd *g_front_end = nullptr;

EM_BOOL key_callback(int type, const EmscriptenKeyboardEvent *e, void *) {
  return g_front_end && g_front_end->on_key(type, *e);
}

EM_BOOL mouse_callback(int type, const EmscriptenMouseEvent *e, void *) {
  return g_front_end && g_front_end->on_mouse(type, *e);
}

EM_BOOL touch_callback(int type, const EmscriptenTouchEvent *e, void *) {
  return g_front_end && g_front_end->on_touch(type, *e);
}

WebFrontEnd::KeepHook g_keep_hook = nullptr;

// The menu title under a screen point, or -1.
int menu_title_at(int x, int y) {
  for (const gem::MenuTitle &t : gem::menu_titles())
    if (x >= t.rect.g_x && x < t.rect.g_x + t.rect.g_w && y >= t.rect.g_y &&
        y < t.rect.g_y + t.rect.g_h)
      return t.object;
  return -1;
}

EM_BOOL frame_callback(double, void *) {
  if (g_front_end) g_front_end->on_frame();
  return EM_FALSE; // one frame per request
}

int shift_bit(std::string_view code) {
  if (code == "ShiftLeft") return kShiftLeft;
  if (code == "ShiftRight") return kShiftRight;
  if (code == "ControlLeft" || code == "ControlRight") return kShiftCtrl;
  if (code == "AltLeft") return kShiftAlt; // AltGr types characters
  return 0;
}

// The lines of an alert as a notification's text.
std::string alert_text_utf8(const std::string &alert) {
  const gem::forms::AlertParts parts = gem::forms::parse_alert(alert.c_str());
  std::string text;
  for (int i = 0; i < parts.line_count; ++i) {
    std::string line = charset::to_utf8(parts.lines[static_cast<std::size_t>(i)].data());
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!text.empty()) text += '\n';
    text += line.substr(start);
  }
  return text;
}

} // namespace

WebFrontEnd::WebFrontEnd() : rgba_(static_cast<std::size_t>(vdi::kScreenW * vdi::kScreenH)) {
  g_front_end = this;
  const char *doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(doc, nullptr, EM_FALSE, key_callback);
  emscripten_set_keyup_callback(doc, nullptr, EM_FALSE, key_callback);
  // Moves and releases are followed beyond the canvas, so that a drag ends where it ends.
  emscripten_set_mousedown_callback(doc, nullptr, EM_FALSE, mouse_callback);
  emscripten_set_mouseup_callback(doc, nullptr, EM_FALSE, mouse_callback);
  emscripten_set_mousemove_callback(doc, nullptr, EM_FALSE, mouse_callback);
  // Touch on the desktop is the mouse, and the page does not scroll or zoom under it.
  emscripten_set_touchstart_callback("#screen", nullptr, EM_FALSE, touch_callback);
  emscripten_set_touchmove_callback("#screen", nullptr, EM_FALSE, touch_callback);
  emscripten_set_touchend_callback("#screen", nullptr, EM_FALSE, touch_callback);
  emscripten_set_touchcancel_callback("#screen", nullptr, EM_FALSE, touch_callback);
  vdi::screen().dirty = GRECT{0, 0, vdi::kScreenW, vdi::kScreenH};
  present();
}

// [SECTION] Input

void WebFrontEnd::set_keep_hook(KeepHook hook) {
  g_keep_hook = hook;
}

void WebFrontEnd::keep_work(bool end) {
  if (end) {
    // As the window's close: forms end with their safe exit, the line is written.
    pending_.clear();
    push(InputEvent::Quit);
    return;
  }
  keep_wanted_ = true;
  mirvo_js_wake();
}

bool WebFrontEnd::wait_input(InputEvent &event, std::int64_t deadline_ms, bool idle) {
  for (;;) {
    // Only at a wait for the user: the program is between its operations there.
    if (keep_wanted_ && idle && !gem::quit_requested()) {
      keep_wanted_ = false;
      if (g_keep_hook) g_keep_hook();
      dos::flush_before_wait(); // what the DOS stand-in holds back goes to the drive too
      mirvo_js_kept();
    }
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      return true;
    }
    const std::int64_t now = mclock::now_ms();
    if (deadline_ms >= 0 && deadline_ms <= now) return false;
    if (mclock::is_virtual()) {
      if (deadline_ms < 0) return false;
      mclock::advance_ms(deadline_ms - now);
      continue;
    }
    // What the DOS stand-in has just put on its drive goes to the browser's storage now,
    // before the program stands still.
    web_storage::sync_if_changed();
    // The program gave way to the browser while the storage was written: input that came
    // meanwhile found no wait to wake, and is taken now.
    if (!pending_.empty()) continue;
    apply_mouse_form();
    // An alert (an alarm) that comes up while the tab is not in view is also a notification.
    const gem::FormInfo &form = gem::current_form();
    if (!form.alert) {
      notified_alert_.clear();
      if (alert_titled_) mirvo_js_alert_title("");
      alert_titled_ = false;
    } else if (idle && form.alert_text != notified_alert_ && mirvo_js_hidden()) {
      notified_alert_ = form.alert_text;
      const std::string text = alert_text_utf8(form.alert_text);
      mirvo_js_notify(text.c_str());
      mirvo_js_alert_title(text.c_str());
      alert_titled_ = true;
    }
    const int timeout =
        deadline_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(deadline_ms - now, INT_MAX));
    // An animation plays on while the program waits, frame by frame.
    if (gem::next_picture_ms(now) >= 0) present();
    waiting_idle_ = idle;
    mirvo_js_quiet(idle && !frame_requested_);
    mirvo_js_wait(timeout);
    last_yield_ms_ = mclock::now_ms();
    waiting_idle_ = false;
    mirvo_js_quiet(0);
  }
}

void WebFrontEnd::push(InputEvent::Kind kind, std::uint16_t key) {
  InputEvent ev;
  ev.kind = kind;
  ev.x = mouse_x_;
  ev.y = mouse_y_;
  ev.key = key;
  ev.shift = shift_;
  pending_.push_back(ev);
  mirvo_js_quiet(0);
  mirvo_js_wake();
}

bool WebFrontEnd::on_key(int type, const EmscriptenKeyboardEvent &e) {
  const std::string_view code = e.code, key = e.key;
  if (const int bit = shift_bit(code)) {
    shift_ = type == EMSCRIPTEN_EVENT_KEYDOWN ? shift_ | bit : shift_ & ~bit;
    return false;
  }
  if (type != EMSCRIPTEN_EVENT_KEYDOWN) return false;
  if (!mirvo_js_desktop_focused()) return false; // the page's buttons, the browser's bar
  // The modifiers as the event has them (a key released outside the page is missed).
  if (!e.shiftKey) shift_ &= ~(kShiftLeft | kShiftRight);
  if (e.shiftKey && !(shift_ & (kShiftLeft | kShiftRight))) shift_ |= kShiftLeft;
  if (!e.ctrlKey) shift_ &= ~kShiftCtrl;
  if (!e.altKey) shift_ &= ~kShiftAlt;
  DomModifiers mods;
  mods.shift = e.shiftKey;
  mods.ctrl = e.ctrlKey;
  mods.alt = e.altKey;
  mods.meta = e.metaKey;
  if (!program_takes_key(key, code, mods)) return false; // the browser's own shortcut
  const auto gem_code = dom_key_code(key, code, mods);
  if (!gem_code) return false; // the browser keeps it
  push(InputEvent::Key, *gem_code);
  return true;
}

bool WebFrontEnd::on_mouse(int type, const EmscriptenMouseEvent &e) {
  int point[2] = {0, 0};
  const bool inside = mirvo_js_screen_point(e.clientX, e.clientY, point) != 0;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (!inside && !button_down_) return false;
      break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (!inside || e.button != 0) return false; // GEM on the PC knows one button
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (!button_down_ || e.button != 0) return false;
      break;
    default:
      return false;
  }
  mouse_x_ = std::clamp(point[0], 0, vdi::kScreenW - 1);
  mouse_y_ = std::clamp(point[1], 0, vdi::kScreenH - 1);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    // Moves between two waits come to one: the program needs the latest place only.
    if (!pending_.empty() && pending_.back().kind == InputEvent::MouseMove) {
      pending_.back().x = mouse_x_;
      pending_.back().y = mouse_y_;
      return false;
    }
    push(InputEvent::MouseMove);
    return false;
  }
  button_down_ = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (button_down_) mirvo_js_focus_desktop();
  push(button_down_ ? InputEvent::ButtonDown : InputEvent::ButtonUp);
  return true; // no text selection; the desktop has the focus
}

// One finger is the mouse: it moves the pointer where it touches, presses and lets go.
// A touch on a menu title only moves the pointer there, which drops the menu; it stays
// down until the next touch, which chooses an item or closes it, as a click does.
bool WebFrontEnd::on_touch(int type, const EmscriptenTouchEvent &e) {
  const EmscriptenTouchPoint *finger = nullptr;
  for (int i = 0; i < e.numTouches; ++i)
    if (e.touches[i].isChanged && (touch_id_ < 0 ? type == EMSCRIPTEN_EVENT_TOUCHSTART
                                                 : e.touches[i].identifier == touch_id_))
      finger = &e.touches[i];
  if (!finger) return true; // a second finger: no zoom, nothing for the program
  int point[2] = {0, 0};
  const bool inside = mirvo_js_screen_point(finger->clientX, finger->clientY, point) != 0;
  mouse_x_ = std::clamp(point[0], 0, vdi::kScreenW - 1);
  mouse_y_ = std::clamp(point[1], 0, vdi::kScreenH - 1);
  switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART: {
      if (!inside) return true;
      touch_id_ = finger->identifier;
      mirvo_js_focus_desktop();
      push(InputEvent::MouseMove);
      const int title = menu_title_at(mouse_x_, mouse_y_);
      touch_pressed_ = title < 0 || title == gem::open_menu_title();
      if (touch_pressed_) {
        button_down_ = true;
        push(InputEvent::ButtonDown);
      }
      return true;
    }
    case EMSCRIPTEN_EVENT_TOUCHMOVE:
      if (!pending_.empty() && pending_.back().kind == InputEvent::MouseMove) {
        pending_.back().x = mouse_x_;
        pending_.back().y = mouse_y_;
      } else {
        push(InputEvent::MouseMove);
      }
      return true;
    default: // the finger lifted, or the browser took the touch
      touch_id_ = -1;
      if (touch_pressed_) {
        touch_pressed_ = false;
        button_down_ = false;
        push(InputEvent::ButtonUp);
      }
      return true;
  }
}

void WebFrontEnd::type_text(const char *utf8, bool paste) {
  // A paste of a whole page still ends within the fields: no field takes more than 30.
  for (const std::uint16_t code : text_key_codes(utf8, paste, 256))
    push(InputEvent::Key, code);
}

// [SECTION] Screen

void WebFrontEnd::present() {
  if (frame_requested_) return;
  frame_requested_ = true;
  emscripten_request_animation_frame(frame_callback, nullptr);
}

// A long piece of work shows what it drew and the busy bee about ten times a second; the
// page's data buttons wait meanwhile, as the program is not at a wait.
void WebFrontEnd::busy() {
  const std::int64_t now = mclock::now_ms();
  if (mclock::is_virtual() || now - last_yield_ms_ < 100) return;
  draw_dirty();
  apply_mouse_form();
  mirvo_js_yield();
  last_yield_ms_ = mclock::now_ms();
}

void WebFrontEnd::on_frame() {
  frame_requested_ = false;
  draw_dirty();
  // An animation asks for the next frame until it has played.
  if (gem::next_picture_ms(mclock::now_ms()) >= 0) present();
  if (waiting_idle_) mirvo_js_quiet(pending_.empty() && !frame_requested_);
}

void WebFrontEnd::draw_dirty() {
  const gem::ShownPicture picture = gem::picture_at(mclock::now_ms());
  const GRECT d = picture.changed;
  const int x1 = std::max<int>(d.g_x, 0), y1 = std::max<int>(d.g_y, 0);
  const int x2 = std::min<int>(d.g_x + d.g_w, vdi::kScreenW);
  const int y2 = std::min<int>(d.g_y + d.g_h, vdi::kScreenH);
  if (x2 <= x1 || y2 <= y1) return;
  // Canvas pixels are R, G, B, A in memory order: little-endian 0xAABBGGRR.
  std::uint32_t colour[16];
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = vdi::palette_rgb(c);
    colour[c] = 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
  }
  for (int y = y1; y < y2; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * vdi::kScreenW);
    for (int x = x1; x < x2; ++x)
      rgba_[row + static_cast<std::size_t>(x)] =
          colour[picture.pixels[row + static_cast<std::size_t>(x)] & 15];
  }
  mirvo_js_put_image(rgba_.data(), x1, y1, x2 - x1, y2 - y1);
}

// [SECTION] Mouse forms

void WebFrontEnd::mouse_form(int form, bool visible) {
  wanted_form_ = form;
  wanted_visible_ = visible;
}

// The form is shown when the program waits: drawing hides the mouse and shows it again
// within one pass, which the browser's pointer need not follow.
void WebFrontEnd::apply_mouse_form() {
  if (wanted_form_ == shown_form_ && wanted_visible_ == shown_visible_) return;
  const int slot = wanted_form_ >= ARROW && wanted_form_ <= OUTLN_CROSS ? wanted_form_ : ARROW;
  const MouseForm &picture = mouse_form_picture(slot);
  unsigned char pixels[kMouseFormSize * kMouseFormSize];
  for (int y = 0; y < kMouseFormSize; ++y)
    for (int x = 0; x < kMouseFormSize; ++x)
      pixels[y * kMouseFormSize + x] = static_cast<unsigned char>(
          picture.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
  mirvo_js_set_cursor(slot, wanted_visible_ ? 1 : 0, pixels, picture.hot_x, picture.hot_y);
  shown_form_ = wanted_form_;
  shown_visible_ = wanted_visible_;
}

} // namespace host

extern "C" {

// Text that came without key presses, and the clipboard's text pasted (paste != 0).
EMSCRIPTEN_KEEPALIVE void mirvo_type_text(const char *utf8, int paste) {
  if (host::g_front_end) host::g_front_end->type_text(utf8, paste != 0);
}

// The page goes out of sight (end == 0) or away for good (end != 0).
EMSCRIPTEN_KEEPALIVE void mirvo_keep_work(int end) {
  if (host::g_front_end) host::g_front_end->keep_work(end != 0);
}

} // extern "C"
