// Sound through Web Audio: v_sound's notes and the bell as square waves on one speaker,
// where a new tone replaces the one sounding. The page starts its audio at the first
// click or key, as browsers require; sounds before that are not heard.
#pragma once

#include "platform/core/sound.h"

namespace host {

class WebAudio final : public sound::Sink {
public:
  void play(const sound::Event &event) override;
};

} // namespace host
