#include "platform/host/web/web_audio.h"

#include <emscripten.h>

#include "platform/host/devices/square_wave.h"

// hz 0 is silence for the duration (a rest): it ends the tone that sounds.
EM_JS(void, mirvo_js_tone, (int hz, double ms), { MirvoPage.tone(hz, ms); });

namespace host {

void WebAudio::play(const sound::Event &event) {
  const bool bell = event.kind == sound::Event::Bell;
  const int hz = bell ? kBellHz : event.freq_hz;
  const int ticks = bell ? kBellTicks : event.ticks;
  if (ticks <= 0) return;
  const bool audible = hz > 0 && hz < kRestHz;
  mirvo_js_tone(audible ? hz : 0, ticks * sound::kTickMs);
}

} // namespace host
