/*
 * Stamps each sound with the clock's time, logs it, then passes it to the sink if one is set.
 */
#include "platform/core/sound.h"

#include "platform/core/clock.h"

namespace sound {
namespace {
struct SoundState {
  Sink *sink = nullptr;
  std::vector<Event> log;
};
SoundState &state() {
  static SoundState s;
  return s;
}
void emit(const Event &e) {
  state().log.push_back(e);
  if (state().sink) state().sink->play(e);
}
} // namespace

void set_sink(Sink *sink) {
  state().sink = sink;
}

void note(int freq_hz, int ticks) {
  // Durations wrap at 256: 300 ticks are logged and passed on as 44.
  emit(Event{Event::Note, freq_hz, ticks & 0xFF, mclock::now_ms()});
}

void bell() {
  emit(Event{Event::Bell, 0, 0, mclock::now_ms()});
}

void silence() {
  emit(Event{Event::Silence, 0, 0, mclock::now_ms()});
}

const std::vector<Event> &log() {
  return state().log;
}

void clear_log() {
  state().log.clear();
}

} // namespace sound
