#include "platform/host/window/sdl_audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/host/devices/square_wave.h"

namespace host {
namespace {

// How long an empty queue keeps the device open (a tune's notes come one by one).
constexpr std::int64_t kCloseAfterMs = 1500;

std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

SdlAudio::~SdlAudio() {
  close();
}

namespace {

// The sound libraries under SDL (ALSA above all) write screens of messages to stderr
// when there is no device; while SDL looks for one, stderr goes nowhere, and the program
// says in one line what it means.
class QuietStderr {
public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

private:
  int saved_ = -1;
};

} // namespace

bool SdlAudio::open() {
  if (device_) return true;
  if (unavailable_) return false;
  {
    QuietStderr quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      SDL_AudioSpec have{};
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
  }
  if (!device_) {
    std::fputs("mirvo: no sound device; sound is off\n", stderr);
    unavailable_ = true;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  drained_since_ms_ = -1;
  return true;
}

void SdlAudio::probe() {
  if (open()) close();
}

void SdlAudio::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// One speaker: what is still queued of the sound before is dropped, the new one sounds now.
void SdlAudio::play(const sound::Event &event) {
  if (event.kind == sound::Event::Silence) {
    if (device_) SDL_ClearQueuedAudio(device_);
    return;
  }
  if (!open()) return;
  SDL_ClearQueuedAudio(device_);
  std::vector<std::int16_t> samples;
  render_event(event, samples);
  if (!samples.empty())
    SDL_QueueAudio(device_, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof samples[0]));
  drained_since_ms_ = -1;
}

std::uint32_t SdlAudio::queued_bytes() const {
  return device_ ? SDL_GetQueuedAudioSize(device_) : 0;
}

void SdlAudio::service() {
  if (!device_) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    drained_since_ms_ = -1;
    return;
  }
  const std::int64_t now = steady_ms();
  if (drained_since_ms_ < 0)
    drained_since_ms_ = now;
  else if (now - drained_since_ms_ >= kCloseAfterMs)
    close();
}

} // namespace host
