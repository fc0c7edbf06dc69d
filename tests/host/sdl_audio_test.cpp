// Sound through SDL: the device opens at the first note and closes once the queue has
// played out, so that a quiet program keeps no audio thread busy.
#include "platform/host/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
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

} // namespace
} // namespace host
