// Everything the program plays: VDI notes (v_sound) and the DOS bell, on the PC's one
// speaker: each sound replaces the one sounding, nothing queues, and a silence stops it.
//
// Each sound is logged with the clock's time (tests and the headless runner read the
// log) and handed to the sink that the front end installs (SDL audio, a WAV writer).
#pragma once

#include <cstdint>
#include <vector>

namespace sound {

// A PC timer tick: 1/18.2 s.
inline constexpr double kTickMs = 1000.0 / 18.2;

struct Event {
  enum Kind { Note, Bell, Silence } kind = Note; // Silence: what sounds stops now
  int freq_hz = 0;                               // notes only; 20000 Hz is a rest (silent)
  int ticks = 0; // notes only: duration in timer ticks (low byte counts)
  std::int64_t at_ms = 0;
};

class Sink {
public:
  virtual ~Sink() = default;
  virtual void play(const Event &event) = 0;
};

void set_sink(Sink *sink); // nullptr: log only
void note(int freq_hz, int ticks);
void bell();
void silence();
const std::vector<Event> &log();
void clear_log();

} // namespace sound
