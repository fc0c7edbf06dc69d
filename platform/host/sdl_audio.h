// Sound through SDL audio: notes and the bell as square waves, queued in the order played.
// The device opens at the first sound and closes again once everything queued has been
// heard, so an idle program keeps no audio thread running.
#pragma once

#include <cstdint>

#include <SDL2/SDL_audio.h>

#include "platform/core/sound.h"

namespace host {

class SdlAudio final : public sound::Sink {
public:
  SdlAudio() = default;
  ~SdlAudio() override;
  SdlAudio(const SdlAudio &) = delete;
  SdlAudio &operator=(const SdlAudio &) = delete;

  void play(const sound::Event &event) override;
  // Closes the device when its queue has been empty for a while.
  void service();
  bool active() const { return device_ != 0; }

private:
  bool open();
  void close();

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;
  std::int64_t drained_since_ms_ = -1;
};

} // namespace host
