// --wav FILE: everything the program plays, as a 16-bit mono PCM WAV file on the clock's
// timeline. Each sound starts at the time it was played and lasts its length, unless the
// next sound (or a silence) comes first and replaces it, as on the PC's one speaker; the
// time between sounds is silence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/sound.h"

namespace host {

class WavWriter : public sound::Sink {
public:
  WavWriter() = default;
  ~WavWriter() override;
  WavWriter(const WavWriter &) = delete;
  WavWriter &operator=(const WavWriter &) = delete;

  // Creates the file; the timeline starts at origin_ms (mclock::now_ms scale). On failure
  // returns false with a message in error.
  bool open(const std::string &path, std::int64_t origin_ms, std::string &error);
  void play(const sound::Event &event) override;
  // Writes the sizes into the header and closes the file; false when a write failed.
  bool close(std::string &error);

  std::int64_t samples_written() const { return samples_; }

private:
  bool write_samples(const std::int16_t *data, std::size_t count);
  void write_silence(std::int64_t count);
  void fail(); // remembers the first error
  // Writes what of the sounding sound is heard before sample `until`, and drops the rest.
  void flush_sounding(std::int64_t until);

  std::FILE *file_ = nullptr;
  std::string path_;
  std::int64_t origin_ms_ = 0;
  std::int64_t samples_ = 0;           // written to the file
  std::vector<std::int16_t> sounding_; // the sound playing now, from sample samples_ on
  bool failed_ = false;
  int errno_ = 0;
};

} // namespace host
