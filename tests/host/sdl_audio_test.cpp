// Sound through SDL: the device opens at the first note and closes once the queue has
// played out, so that a quiet program keeps no audio thread busy.
#include "platform/host/window/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace host {
namespace {

TEST(SdlAudio, DeviceOpensForASoundAndClosesWhenItHasPlayed) {
  // SDL's dummy driver plays in real time without a sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
  {
    SdlAudio audio;
    EXPECT_FALSE(audio.active());
    audio.play(sound::Event{sound::Event::Note, 440, 2, 0}); // about 110 ms
    ASSERT_TRUE(audio.active()) << SDL_GetError();
    audio.service();
    EXPECT_TRUE(audio.active());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio.active() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      audio.service();
    }
    EXPECT_FALSE(audio.active()) << "the device stays open after the sound";
    // The next sound opens it again.
    audio.play(sound::Event{sound::Event::Bell, 0, 0, 0});
    EXPECT_TRUE(audio.active());
  }
  SDL_Quit();
  unsetenv("SDL_AUDIODRIVER");
}

// One speaker: a new sound drops what is left of the one before, and a silence stops it.
TEST(SdlAudio, EachSoundReplacesTheOneQueued) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
  {
    SdlAudio audio;
    audio.play(sound::Event{sound::Event::Note, 440, 91, 0}); // five seconds
    ASSERT_TRUE(audio.active()) << SDL_GetError();
    const std::uint32_t long_note = audio.queued_bytes();
    EXPECT_GT(long_note, 4u * 22050 * 2);
    audio.play(sound::Event{sound::Event::Note, 880, 2, 0}); // about 110 ms
    EXPECT_LE(audio.queued_bytes(), 2u * 2423);
    audio.play(sound::Event{sound::Event::Note, 440, 91, 0});
    audio.play(sound::Event{sound::Event::Silence, 0, 0, 0});
    EXPECT_EQ(audio.queued_bytes(), 0u);
  }
  SDL_Quit();
  unsetenv("SDL_AUDIODRIVER");
}

// Without a sound device the program says so in one line, once, and plays on in silence;
// what the sound library would write to stderr meanwhile stays out of sight. ALSA with a
// configuration that names no device is such a machine, and a noisy one.
TEST(SdlAudio, WithoutADeviceOneLineSaysSoundIsOff) {
  char conf[] = "/tmp/mirvo-alsa-XXXXXX";
  const int conf_fd = mkstemp(conf);
  ASSERT_GE(conf_fd, 0);
  close(conf_fd);
  char log[] = "/tmp/mirvo-stderr-XXXXXX";
  const int log_fd = mkstemp(log);
  ASSERT_GE(log_fd, 0);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", conf, 1);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(log_fd, STDERR_FILENO);
  bool active = true;
  if (SDL_Init(0) == 0) {
    {
      SdlAudio audio;
      audio.play(sound::Event{sound::Event::Note, 440, 2, 0});
      audio.play(sound::Event{sound::Event::Bell, 0, 0, 0});
      active = audio.active();
    }
    SDL_Quit();
  }
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("ALSA_CONFIG_PATH");
  std::string said(4096, '\0');
  said.resize(
      static_cast<std::size_t>(std::max<ssize_t>(pread(log_fd, said.data(), said.size(), 0), 0)));
  close(log_fd);
  unlink(conf);
  unlink(log);
  EXPECT_FALSE(active);
  EXPECT_EQ(said, "mirvo: no sound device; sound is off\n");
}

} // namespace
} // namespace host
