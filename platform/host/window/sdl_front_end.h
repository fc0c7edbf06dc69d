// The SDL2 front end: the GEM screen in a window titled "Mirvo" (and its data folder when
// that is not the default one), scaled by a whole number,
// with the mouse, the keyboard, the GEM mouse forms and sound. Waiting blocks in SDL, so
// an idle program costs no CPU.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/gem/frontend.h"
#include "platform/host/window/desktop_notifier.h"
#include "platform/host/window/sdl_audio.h"

namespace host {

class SdlFrontEnd final : public gem::FrontEnd {
public:
  // Opens the window; scale 0 takes the largest whole scale that fits the display. On
  // failure returns nullptr and says why.
  // `front_requests` is a listening socket of front_requests::listen (or -1): a request
  // that comes through it brings the window to the front. The front end closes it.
  // The sound device is looked for at once (a missing one is said on stderr now).
  static std::unique_ptr<SdlFrontEnd> open(int scale, std::string &error, int front_requests = -1,
                                           const std::string &title = "Mirvo");
  ~SdlFrontEnd() override;
  SdlFrontEnd(const SdlFrontEnd &) = delete;
  SdlFrontEnd &operator=(const SdlFrontEnd &) = delete;

  bool wait_input(gem::InputEvent &event, std::int64_t deadline_ms, bool idle) override;
  void present() override;
  bool plays_animations() const override { return true; }
  void busy() override;
  void mouse_form(int form, bool visible) override;
  // An alert that comes while the window is minimised, hidden or without the keyboard
  // focus (an alarm while the user works elsewhere): the window is brought back and to the
  // front, asks the window manager for attention, and a desktop notification carries the
  // alert's text.
  void alert_shown(const std::vector<std::string> &lines) override;
  // An alert answered takes its notification back. One that the program's end answered is
  // said on stderr, since nobody saw it.
  void alert_answered(const std::string &text, int button) override;

  sound::Sink &audio() { return audio_; }
  int scale() const { return scale_; }
  SDL_Window *window() const { return window_; }

private:
  SdlFrontEnd() = default;
  void handle(const SDL_Event &e);
  void push(gem::InputEvent::Kind kind, std::uint16_t key = 0);
  void repaint_all();
  SDL_Cursor *cursor_for(int form);
  void apply_mouse_form();
  // A thread that waits on the signal pipe (and on requests to come to the front) and
  // turns what comes into SDL events, which wake the wait in SDL.
  void start_watcher();
  void stop_watcher();
  // Raises the window, restored first when it was minimised.
  void bring_to_front();

  SDL_Window *window_ = nullptr;
  int scale_ = 1;
  std::deque<gem::InputEvent> pending_;
  int mouse_x_ = 0, mouse_y_ = 0;
  std::uint8_t last_scan_ = 0; // scan code of the key whose text comes next
  bool suppress_text_ = false; // the key pressed gave its code already
  bool signal_seen_ = false;
  std::array<SDL_Cursor *, 8> cursors_{};
  int wanted_form_ = 0, shown_form_ = -1;
  bool wanted_visible_ = true, shown_visible_ = false;
  SdlAudio audio_;
  DesktopNotifier notifier_;
  std::thread watcher_;
  int watcher_stop_[2] = {-1, -1};
  static constexpr std::uint64_t kBusyFrameMs = 16; // at most 60 pictures a second
  std::uint64_t last_present_ms_ = 0;
  int front_requests_ = -1;
  Uint32 front_event_ = static_cast<Uint32>(-1);
};

} // namespace host
