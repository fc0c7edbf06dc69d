// What the PC speaker makes of the program's sounds: square waves of a note's frequency
// for its number of timer ticks, and the bell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/sound.h"

namespace host {

inline constexpr int kSampleRate = 22050;
inline constexpr int kRestHz = 20000; // v_sound's rest: silent for the duration
inline constexpr int kBellHz = 896;   // the BIOS beep
inline constexpr int kBellTicks = 9;  // about half a second
inline constexpr std::int16_t kAmplitude = 6000;

// Samples (mono, kSampleRate) that an event lasts: ticks / 18.2 seconds, rounded.
std::int64_t event_samples(const sound::Event &event);
// Appends the event's samples: a square wave from its first sample, or silence for a
// rest (20000 Hz and up) or a frequency the sample rate cannot carry.
void render_event(const sound::Event &event, std::vector<std::int16_t> &out);

} // namespace host
