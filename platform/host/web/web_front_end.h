// The browser front end: the GEM screen in a canvas scaled by a whole number, the mouse and
// the keyboard through html5.h, the GEM mouse forms as CSS cursors. A wait hands control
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
  void on_frame();

private:
  void push(gem::InputEvent::Kind kind, std::uint16_t key = 0);
  void draw_dirty();
  void apply_mouse_form();

  std::deque<gem::InputEvent> pending_;
  int mouse_x_ = 0, mouse_y_ = 0;
  int shift_ = 0;            // GEM's shift bits, as the keys went down and up
  bool button_down_ = false; // a press on the screen whose release is still to come
  bool frame_requested_ = false;
  bool waiting_idle_ = false;       // in a wait for the user
  std::int64_t last_yield_ms_ = 0;  // when a busy program last let the browser paint
  std::vector<std::uint32_t> rgba_; // the screen as the canvas takes it
  std::string notified_alert_;      // the alert last shown as a notification
  int wanted_form_ = 0, shown_form_ = -1;
  bool wanted_visible_ = true, shown_visible_ = false;
};

} // namespace host
