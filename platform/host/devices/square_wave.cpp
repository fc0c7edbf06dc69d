/*
 * Renders sound events as 16-bit samples: event_samples fixes the length, and render_event appends
 * that many values.
 */
#include "platform/host/devices/square_wave.h"

#include <cmath>

namespace host {
namespace {
int event_hz(const sound::Event &e) {
  return e.kind == sound::Event::Bell ? kBellHz : e.freq_hz;
}
int event_ticks(const sound::Event &e) {
  return e.kind == sound::Event::Bell ? kBellTicks : e.ticks;
}
} // namespace

std::int64_t event_samples(const sound::Event &event) {
  const int ticks = event_ticks(event);
  if (ticks <= 0) return 0;
  // The bell's 9 ticks give 9 * 22050 / 18.2, rounded to 10904 samples.
  return std::llround(ticks * static_cast<double>(kSampleRate) / 18.2);
}

void render_event(const sound::Event &event, std::vector<std::int16_t> &out) {
  const std::int64_t n = event_samples(event);
  const int hz = event_hz(event);
  // The last test leaves each half period at least one sample.
  const bool audible = hz > 0 && hz < kRestHz && 2 * hz <= kSampleRate;
  out.reserve(out.size() + static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    if (!audible) {
      out.push_back(0);
      continue;
    }
    // Which half period sample i falls in: the first half is high.
    const std::int64_t half = (i * 2 * hz) / kSampleRate;
    // At 896 Hz samples 0 to 12 are high and sample 13 starts the low half.
    out.push_back(half % 2 == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude));
  }
}

} // namespace host
