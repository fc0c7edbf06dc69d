// What the GEM stand-in needs from a host front end (SDL window, headless script runner,
// test harness), and the input it receives from one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gem {

struct InputEvent {
  // Away: the user has gone from the screen (the pointer left the window, or the window
  // lost the keyboard or was hidden), as a press somewhere else would tell GEM.
  enum Kind { None, MouseMove, ButtonDown, ButtonUp, Key, Quit, Away } kind = None;
  int x = 0, y = 0;      // mouse position (every kind carries the latest one)
  std::uint16_t key = 0; // Key: GEM key code, PC scan code high byte, character low byte
  int shift = 0;         // keyboard shift state: 1 right Shift, 2 left Shift, 4 Ctrl, 8 Alt
};

class FrontEnd {
public:
  virtual ~FrontEnd() = default;

  // Blocks until there is input or the deadline (mclock::now_ms scale; -1 = none) has
  // passed; returns false on the deadline, and may return false early when the program
  // is to look at its state again (callers check their conditions and wait on). `idle` is true when
  // the program waits for the user (evnt_multi with nothing pending, form_do, form_alert): the
  // headless runner carries out its next script line only then. With a virtual clock a front end
  // moves the clock to the deadline instead of sleeping.
  virtual bool wait_input(InputEvent &event, std::int64_t deadline_ms, bool idle) = 0;

  // The screen changed (vdi::screen().dirty says where): show it.
  virtual void present() {}
  // Whether it shows gem::picture_at and asks for frames until gem::next_picture_ms says
  // none are due: graf_movebox then queues its outline and returns at once. Otherwise the
  // outline is drawn into the screen and taken away again within the call.
  virtual bool plays_animations() const { return false; }
  // The program is busy and does not wait (called often, from every DOS call): a front
  // end with a screen may show what was drawn meanwhile, at a rate of its choosing.
  virtual void busy() {}
  // The mouse form (ARROW, BUSY_BEE, ...) or its visibility changed.
  virtual void mouse_form(int /*form*/, bool /*visible*/) {}
  // An alert is up, with these text lines (8-bit): a window out of sight asks to be seen.
  virtual void alert_shown(const std::vector<std::string> & /*lines*/) {}
  // An alert was answered: the headless runner prints "alert: TEXT -> BUTTON".
  virtual void alert_answered(const std::string & /*text*/, int /*button*/) {}
};

} // namespace gem
