// The browser front end: the GEM screen in a canvas that the page scales to its view, the
// mouse, touch and the keyboard through html5.h, text that comes without keys (input
// methods, paste) from the page, the GEM mouse forms as CSS cursors. A wait hands control
// back to the browser (the program's stack is set aside until an event or the deadline),
// so an idle page costs no CPU.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/gem/frontend.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;
struct EmscriptenTouchEvent;

namespace host {

class WebFrontEnd final : public gem::FrontEnd {
public:
  // Takes the canvas of the page (id "screen") and the page's events.
  WebFrontEnd();
  WebFrontEnd(const WebFrontEnd &) = delete;
  WebFrontEnd &operator=(const WebFrontEnd &) = delete;

  bool wait_input(gem::InputEvent &event, std::int64_t deadline_ms, bool idle) override;
  void present() override;
  bool plays_animations() const override { return true; }
  void busy() override;
  void mouse_form(int form, bool visible) override;

  // Called by the browser: input and animation frames.
  bool on_key(int type, const EmscriptenKeyboardEvent &e);
  bool on_mouse(int type, const EmscriptenMouseEvent &e);
  bool on_touch(int type, const EmscriptenTouchEvent &e);
  void on_frame();
  // Text from the page: each character typed as its key; a paste's breaks become blanks.
  void type_text(const char *utf8, bool paste);
  // The page is going away or out of sight: the work is kept at the next wait (the line
  // being typed written, an open day page stored) by the hook the launcher installs, and
  // with `end` the program then ends as the window's close ends it.
  void keep_work(bool end);
  using KeepHook = void (*)();
  static void set_keep_hook(KeepHook hook);

private:
  void push(gem::InputEvent::Kind kind, std::uint16_t key = 0);
  void draw_dirty();
  void apply_mouse_form();

  std::deque<gem::InputEvent> pending_;
  int mouse_x_ = 0, mouse_y_ = 0;
  int shift_ = 0;              // GEM's shift bits, as the keys went down and up
  bool button_down_ = false;   // a press on the screen whose release is still to come
  int touch_id_ = -1;          // the finger that acts as the mouse, -1 none
  bool touch_pressed_ = false; // that finger's touch pressed the button
  bool keep_wanted_ = false;
  bool frame_requested_ = false;
  bool waiting_idle_ = false;       // in a wait for the user
  std::int64_t last_yield_ms_ = 0;  // when a busy program last let the browser paint
  std::vector<std::uint32_t> rgba_; // the screen as the canvas takes it
  std::string notified_alert_;      // the alert last shown as a notification
  bool alert_titled_ = false;       // the tab's title says that an alert waits
  int wanted_form_ = 0, shown_form_ = -1;
  bool wanted_visible_ = true, shown_visible_ = false;
};

} // namespace host
