#include "platform/host/window/sdl_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "platform/host/devices/mouse_forms.h"
#include "platform/host/launch/end_signals.h"
#include "platform/host/launch/front_requests.h"
#include "platform/host/window/sdl_key_codes.h"

namespace host {
namespace {

using gem::InputEvent;

int x_error(Display *display, XErrorEvent *error) {
  char text[128] = {};
  XGetErrorText(display, error->error_code, text, sizeof text - 1);
  std::fprintf(stderr, "mirvo: X error passed over: %s (request %d, resource 0x%lx)\n", text,
               error->request_code, error->resourceid);
  return 0;
}

int fitting_scale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  // Room for the window manager's title bar.
  const int by_w = usable.w / vdi::kScreenW;
  const int by_h = (usable.h - 32) / vdi::kScreenH;
  return std::clamp(std::min(by_w, by_h), 1, 16);
}

} // namespace

std::unique_ptr<SdlFrontEnd> SdlFrontEnd::open(int scale, std::string &error, int front_requests,
                                               const std::string &title) {
  struct CloseUnlessTaken {
    int &fd;
    ~CloseUnlessTaken() {
      if (fd >= 0) ::close(fd);
    }
  } close_requests{front_requests};
  // The click that brings the window forward also counts, as on a PC screen.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The screen is copied into the window's own surface: no OpenGL is loaded for it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The program's own handlers end it the orderly way (end_signals), also on SIGHUP.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  constexpr const char *kHint = " (without a display, --headless --script FILE runs a script)";
  // Xlib's own handler ends the program on any protocol error, even on one about a window
  // that another program has just destroyed (a reply to a window gone), and the user's
  // work would go with it. Such errors are said and otherwise passed over.
  XSetErrorHandler(x_error);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError() + kHint;
    return nullptr;
  }
  // With no display SDL falls back to drawing nowhere; a window nobody sees is no use
  // unless asked for by name (SDL_VIDEODRIVER).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char *asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (!asked || !*asked)) {
    SDL_Quit();
    error = std::string("cannot open a window: no display") + kHint;
    return nullptr;
  }
  std::unique_ptr<SdlFrontEnd> fe(new SdlFrontEnd);
  fe->scale_ = scale > 0 ? scale : fitting_scale();
  fe->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 vdi::kScreenW * fe->scale_, vdi::kScreenH * fe->scale_, 0);
  if (!fe->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_StartTextInput();
  fe->apply_mouse_form();
  fe->repaint_all();
  fe->front_requests_ = front_requests;
  front_requests = -1;
  fe->front_event_ = SDL_RegisterEvents(1);
  fe->start_watcher();
  fe->audio_.probe();
  return fe;
}

SdlFrontEnd::~SdlFrontEnd() {
  stop_watcher();
  for (SDL_Cursor *&c : cursors_)
    if (c) SDL_FreeCursor(c);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// [SECTION] Input

void SdlFrontEnd::start_watcher() {
  if (::pipe2(watcher_stop_, O_CLOEXEC) != 0) {
    watcher_stop_[0] = watcher_stop_[1] = -1;
    return;
  }
  const int signals = end_signals::wake_fd(), stop = watcher_stop_[0];
  const int requests = front_requests_;
  const Uint32 front_event = front_event_;
  watcher_ = std::thread([signals, stop, requests, front_event] {
    for (;;) {
      // A negative fd is left out by poll; so is the request socket for a while after a
      // connection it refused (a stranger's flood then costs nothing).
      const int pause = front_requests::pause_ms();
      pollfd fds[3] = {
          {stop, POLLIN, 0}, {signals, POLLIN, 0}, {pause > 0 ? -1 : requests, POLLIN, 0}};
      if (::poll(fds, 3, pause > 0 ? pause : -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      // SDL_PushEvent is thread-safe and wakes the wait in SDL_WaitEvent.
      if (fds[1].revents & POLLIN) {
        char bytes[16];
        while (::read(signals, bytes, sizeof bytes) > 0) {
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      if (fds[2].revents & POLLIN) {
        const int request = front_requests::take(requests);
        if (request >= 0) {
          // Answered by the main thread once the window is in front.
          SDL_Event front{};
          front.type = front_event;
          front.user.code = request;
          if (front_event == static_cast<Uint32>(-1) || SDL_PushEvent(&front) != 1)
            ::close(request);
        }
      }
    }
  });
}

void SdlFrontEnd::stop_watcher() {
  if (watcher_.joinable()) {
    const char byte = 0;
    ssize_t ignored = ::write(watcher_stop_[1], &byte, 1);
    (void)ignored;
    watcher_.join();
  }
  for (int &fd : watcher_stop_)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  if (front_requests_ >= 0) ::close(front_requests_);
  front_requests_ = -1;
}

void SdlFrontEnd::bring_to_front() {
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

bool SdlFrontEnd::wait_input(InputEvent &event, std::int64_t deadline_ms, bool /*idle*/) {
  // A signal that came before the watcher ran.
  if (end_signals::caught() && !signal_seen_) {
    signal_seen_ = true;
    push(InputEvent::Quit);
  }
  apply_mouse_form();
  for (;;) {
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      return true;
    }
    const std::int64_t now = mclock::now_ms();
    // An animation plays on while the program waits: its frames are shown at their times.
    std::int64_t frame = gem::next_picture_ms(now);
    if (frame >= 0 && frame <= now) {
      present();
      frame = gem::next_picture_ms(now);
    }
    if (deadline_ms >= 0 && deadline_ms <= now) return false;
    std::int64_t wake = deadline_ms;
    if (frame > now && (wake < 0 || frame < wake)) wake = frame;
    int timeout = wake < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(wake - now, INT_MAX));
    // While sound plays, wake now and then to close the device once it is done.
    if (audio_.active()) timeout = timeout < 0 ? 250 : std::min(timeout, 250);
    SDL_Event e;
    const int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
    audio_.service();
    if (got) {
      handle(e);
    } else if (mclock::is_virtual() && wake >= 0 && timeout > 0) {
      mclock::advance_ms(wake - now);
    }
  }
}

void SdlFrontEnd::push(InputEvent::Kind kind, std::uint16_t key) {
  InputEvent ev;
  ev.kind = kind;
  ev.x = mouse_x_;
  ev.y = mouse_y_;
  ev.key = key;
  ev.shift = shift_state(static_cast<std::uint16_t>(SDL_GetModState()));
  pending_.push_back(ev);
}

void SdlFrontEnd::handle(const SDL_Event &e) {
  auto to_screen = [this](int wx, int wy) {
    mouse_x_ = std::clamp(wx / scale_, 0, vdi::kScreenW - 1);
    mouse_y_ = std::clamp(wy / scale_, 0, vdi::kScreenH - 1);
  };
  if (e.type == front_event_) {
    bring_to_front();
    front_requests::answer(e.user.code);
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      push(InputEvent::Quit);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) push(InputEvent::Quit);
      if (e.window.event == SDL_WINDOWEVENT_LEAVE || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        push(InputEvent::Away);
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        repaint_all();
      break;
    case SDL_MOUSEMOTION:
      to_screen(e.motion.x, e.motion.y);
      push(InputEvent::MouseMove);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break; // GEM on the PC knows one button
      to_screen(e.button.x, e.button.y);
      push(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp);
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym &k = e.key.keysym;
      last_scan_ = pc_scan_code(k.scancode);
      suppress_text_ = false;
      if (auto code = special_key_code(k.sym, k.scancode, k.mod)) {
        push(InputEvent::Key, *code);
        // Alt or Ctrl with a letter may still bring the letter as text.
        suppress_text_ = true;
      }
      break;
    }
    case SDL_KEYUP:
      suppress_text_ = false;
      break;
    case SDL_TEXTINPUT: {
      if (suppress_text_) {
        suppress_text_ = false;
        break;
      }
      const std::string_view text = e.text.text;
      std::size_t i = 0;
      // The key's own scan code belongs to a single character; a composed text has none.
      const std::uint8_t scan = text.size() <= 4 ? last_scan_ : 0;
      while (i < text.size()) {
        const char32_t cp = charset::decode_utf8(text, i);
        if (auto code = typed_key_code(cp, i >= text.size() ? scan : 0))
          push(InputEvent::Key, *code);
      }
      last_scan_ = 0;
      break;
    }
    default:
      break;
  }
}

void SdlFrontEnd::alert_answered(const std::string &text, int button) {
  // The alert has been seen: its notification is no longer news.
  notifier_.withdraw();
  if (!gem::quit_requested()) return;
  std::fprintf(stderr, "mirvo: while ending, the alert %s was answered with button %d\n",
               charset::to_utf8(text).c_str(), button);
}

// [SECTION] Screen

// While the program works without waiting, what it drew is shown up to 60 times a second,
// with the mouse form it set; the window's own events (exposure, input) are taken in
// meanwhile, the input kept for when the program next waits.
void SdlFrontEnd::busy() {
  const std::uint64_t now = SDL_GetTicks64();
  if (now - last_present_ms_ < kBusyFrameMs) return;
  last_present_ms_ = now;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    handle(e);
  apply_mouse_form();
  present();
}

void SdlFrontEnd::repaint_all() {
  vdi::screen().dirty = GRECT{0, 0, vdi::kScreenW, vdi::kScreenH};
  present();
}

void SdlFrontEnd::present() {
  last_present_ms_ = SDL_GetTicks64();
  const gem::ShownPicture picture = gem::picture_at(mclock::now_ms());
  const GRECT d = picture.changed;
  const int x1 = std::max<int>(d.g_x, 0), y1 = std::max<int>(d.g_y, 0);
  const int x2 = std::min<int>(d.g_x + d.g_w, vdi::kScreenW);
  const int y2 = std::min<int>(d.g_y + d.g_h, vdi::kScreenH);
  if (x2 <= x1 || y2 <= y1) return;
  SDL_Surface *surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    // Nothing could be shown: the whole picture goes out with the next one.
    vdi::screen().dirty = GRECT{0, 0, vdi::kScreenW, vdi::kScreenH};
    return;
  }

  Uint32 colour[16];
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = vdi::palette_rgb(c);
    colour[c] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                           static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int bpp = surface->format->BytesPerPixel;
  const int s = scale_;
  for (int y = y1; y < y2; ++y) {
    const std::uint8_t *src = picture.pixels + static_cast<std::size_t>(y * vdi::kScreenW);
    for (int sy = 0; sy < s; ++sy) {
      const int wy = y * s + sy;
      if (wy >= surface->h) break;
      auto *row = static_cast<std::uint8_t *>(surface->pixels) + wy * surface->pitch;
      for (int x = x1; x < x2; ++x) {
        const Uint32 c = colour[src[x] & 15];
        for (int sx = 0; sx < s; ++sx) {
          const int wx = x * s + sx;
          if (wx >= surface->w) break;
          if (bpp == 4)
            reinterpret_cast<Uint32 *>(row)[wx] = c;
          else if (bpp == 2)
            reinterpret_cast<Uint16 *>(row)[wx] = static_cast<Uint16>(c);
          else
            SDL_memcpy(row + wx * bpp, &c, static_cast<std::size_t>(bpp));
        }
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect r{x1 * s, y1 * s, (x2 - x1) * s, (y2 - y1) * s};
  SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

// [SECTION] Attention

void SdlFrontEnd::alert_shown(const std::vector<std::string> &lines) {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool out_of_sight = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
                            (flags & SDL_WINDOW_INPUT_FOCUS) == 0;
  if (!out_of_sight) return;
  if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_FlashWindow(window_, SDL_FLASH_UNTIL_FOCUSED);
  // The first line of the alert is the notification's summary, the others its body.
  std::string summary, body;
  for (const std::string &line : lines) {
    std::string text = charset::to_utf8(line);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (summary.empty())
      summary = text;
    else
      body += (body.empty() ? "" : "\n") + text;
  }
  if (summary.empty()) summary = "Mirvo";
  notifier_.notify(summary, body);
  present();
}

// [SECTION] Mouse forms

SDL_Cursor *SdlFrontEnd::cursor_for(int form) {
  const std::size_t slot =
      form >= ARROW && form <= OUTLN_CROSS ? static_cast<std::size_t>(form) : 0;
  if (cursors_[slot]) return cursors_[slot];
  const MouseForm &picture = mouse_form_picture(static_cast<int>(slot));
  const int s = scale_;
  const int size = kMouseFormSize * s;
  SDL_Surface *img = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!img) return nullptr;
  for (int y = 0; y < size; ++y) {
    auto *row =
        reinterpret_cast<Uint32 *>(static_cast<std::uint8_t *>(img->pixels) + y * img->pitch);
    for (int x = 0; x < size; ++x) {
      const MousePixel p =
          picture.pixels[static_cast<std::size_t>(y / s)][static_cast<std::size_t>(x / s)];
      row[x] = p == MousePixel::Black ? 0xFF000000u : p == MousePixel::White ? 0xFFFFFFFFu : 0u;
    }
  }
  cursors_[slot] = SDL_CreateColorCursor(img, picture.hot_x * s + s / 2, picture.hot_y * s + s / 2);
  SDL_FreeSurface(img);
  return cursors_[slot];
}

void SdlFrontEnd::mouse_form(int form, bool visible) {
  wanted_form_ = form;
  wanted_visible_ = visible;
}

// The form is shown when the program waits: drawing hides the mouse and shows it again
// within one pass, which a hardware pointer need not follow.
void SdlFrontEnd::apply_mouse_form() {
  if (wanted_form_ != shown_form_) {
    if (SDL_Cursor *c = cursor_for(wanted_form_)) SDL_SetCursor(c);
    shown_form_ = wanted_form_;
  }
  if (wanted_visible_ != shown_visible_) {
    SDL_ShowCursor(wanted_visible_ ? SDL_ENABLE : SDL_DISABLE);
    shown_visible_ = wanted_visible_;
  }
}

} // namespace host
