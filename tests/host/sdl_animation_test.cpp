// The SDL window's presenter while graf_movebox's outline plays, on SDL's dummy video
// driver (a window surface in memory): the window shows the outline's places at their
// times over the screen, ends with the screen itself, and input that comes meanwhile is
// taken at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/core/clock.h"
#include "platform/gem/aes.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "platform/host/window/sdl_front_end.h"

namespace {

class SdlAnimation : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char *was = std::getenv("SDL_VIDEODRIVER")) saved_driver_ = was;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 0, 0});
    std::string error;
    window_ = host::SdlFrontEnd::open(1, error);
    if (!window_) GTEST_SKIP() << "SDL has no dummy video driver: " << error;
    gem::start(gem::Options{}, window_.get());
    t0 = mclock::now_ms();
  }
  void TearDown() override {
    gem::start(gem::Options{}, nullptr);
    window_.reset();
    if (saved_driver_)
      ::setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
    else
      ::unsetenv("SDL_VIDEODRIVER");
  }

  // Pixels of the window that do not show colour index picture[...] of the same place.
  long differing(const std::vector<std::uint8_t> &picture) {
    SDL_Surface *surface = SDL_GetWindowSurface(window_->window());
    if (!surface) return -1;
    long differ = 0;
    for (int y = 0; y < vdi::kScreenH; ++y)
      for (int x = 0; x < vdi::kScreenW; ++x) {
        Uint32 value = 0;
        SDL_memcpy(&value,
                   static_cast<const std::uint8_t *>(surface->pixels) + y * surface->pitch +
                       x * surface->format->BytesPerPixel,
                   surface->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        const std::uint32_t rgb =
            vdi::palette_rgb(picture[static_cast<std::size_t>(y * vdi::kScreenW + x)]);
        differ +=
            (static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b) != rgb;
      }
    return differ;
  }

  // The screen with its own dotted XOR outline at r, the screen left as it was.
  static std::vector<std::uint8_t> with_outline(const GRECT &r) {
    const GRECT dirty = vdi::screen().dirty;
    vdi::xor_outline(r);
    std::vector<std::uint8_t> picture = vdi::screen().pixels;
    vdi::xor_outline(r);
    vdi::screen().dirty = dirty;
    return picture;
  }
  static GRECT place(int step) {
    return GRECT{static_cast<std::int16_t>(20 + 380 * (step + 1) / 6),
                 static_cast<std::int16_t>(40 + 260 * (step + 1) / 6), 100, 50};
  }

  std::unique_ptr<host::SdlFrontEnd> window_;
  std::optional<std::string> saved_driver_;
  std::int64_t t0 = 0;
};

TEST_F(SdlAnimation, TheWindowShowsThePlacesAtTheirTimesWhileTheProgramWaitsAndEndsClean) {
  const std::vector<std::uint8_t> screen = vdi::screen().pixels;
  graf_movebox(100, 50, 20, 40, 400, 300);
  gem::InputEvent event;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_FALSE(window_->wait_input(event, t0 + 4 * step + 2, false));
    EXPECT_EQ(differing(with_outline(place(step))), 0);
  }
  EXPECT_FALSE(window_->wait_input(event, t0 + 40, false));
  EXPECT_EQ(differing(screen), 0);
  EXPECT_TRUE(vdi::screen().pixels == screen);
  EXPECT_EQ(gem::next_picture_ms(mclock::now_ms()), -1);
}

TEST_F(SdlAnimation, InputThatComesWhileItPlaysIsTakenAtOnce) {
  graf_movebox(100, 50, 20, 40, 400, 300);
  graf_movebox(100, 50, 400, 300, 20, 40);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.x = 300;
  press.button.y = 200;
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  gem::InputEvent event;
  ASSERT_TRUE(window_->wait_input(event, -1, true));
  EXPECT_EQ(event.kind, gem::InputEvent::ButtonDown);
  EXPECT_EQ(event.x, 300);
  EXPECT_EQ(mclock::now_ms(), t0); // no frame was waited for
  EXPECT_GE(gem::next_picture_ms(mclock::now_ms()), 0);
  // What was shown meanwhile is the first place of the first box.
  EXPECT_EQ(differing(with_outline(place(0))), 0);
}

} // namespace
