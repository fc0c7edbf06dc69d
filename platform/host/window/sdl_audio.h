// Sound through SDL audio: notes and the bell as square waves. Each sound replaces the rest
// of the one before, as on the PC's one speaker, and a silence stops it.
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
  // Looks for a device once at the start, so that a missing one is said then rather than
  // at the first sound; the device is closed again at once.
  void probe();
  // Closes the device when its queue has been empty for a while.
  void service();
  // Closes the device now (what is queued is dropped).
  void release() { close(); }
  bool active() const { return device_ != 0; }
  // Bytes of sound still waiting to be played (0 when the device is closed).
  std::uint32_t queued_bytes() const;

private:
  bool open();
  void close();

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;
  std::int64_t drained_since_ms_ = -1;
};

} // namespace host
