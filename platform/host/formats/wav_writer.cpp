/*
 * Renders played sounds into one mono 16-bit WAV file, turning event times into sample positions.
 * open writes a header with zero sizes, play holds the latest sound in sounding_ after writing the
 * one before it as far as it was heard, and close writes the last sound in full and goes back to
 * fill in the header. samples_ is the write position on the timeline that these steps share. A
 * failed write does not stop the work; it is noted and reported by close.
 */
#include "platform/host/formats/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/le_bytes.h"
#include "platform/host/devices/square_wave.h"

namespace host {
namespace {

// The canonical 44-byte header of a PCM WAV file.
constexpr int kHeaderBytes = 44;
constexpr int kRiffSizeOffset = 4;  // file size - 8
constexpr int kDataSizeOffset = 40; // bytes of samples
constexpr int kBitsPerSample = 16;
constexpr int kChannels = 1;
constexpr int kBlockAlign = kChannels * kBitsPerSample / 8;

using le_bytes::put_le16;
using le_bytes::put_le32;

void make_header(std::uint8_t (&h)[kHeaderBytes], std::uint32_t data_bytes) {
  std::memcpy(h + 0, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 is added: 1000 bytes of samples
  // give 1036.
  put_le32(h, kRiffSizeOffset, 36 + data_bytes);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put_le32(h, 16, 16); // size of the fmt chunk
  put_le16(h, 20, 1);  // PCM
  put_le16(h, 22, kChannels);
  put_le32(h, 24, kSampleRate);
  put_le32(h, 28, kSampleRate * kBlockAlign); // bytes per second
  put_le16(h, 32, kBlockAlign);
  put_le16(h, 34, kBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  put_le32(h, kDataSizeOffset, data_bytes);
}

} // namespace

WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string &path, std::int64_t origin_ms, std::string &error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  origin_ms_ = origin_ms;
  samples_ = 0;
  failed_ = false;
  std::uint8_t header[kHeaderBytes];
  make_header(header, 0);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) fail();
  return true;
}

void WavWriter::fail() {
  // Later calls may change errno, so the value from the first failure is kept for the message in
  // close.
  if (!failed_) errno_ = errno;
  failed_ = true;
}

bool WavWriter::write_samples(const std::int16_t *data, std::size_t count) {
  if (count == 0) return !failed_; // nothing heard: no bytes, and no null buffer for fwrite
  std::vector<std::uint8_t> bytes(count * 2);
  for (std::size_t i = 0; i < count; ++i)
    put_le16(bytes, 2 * i, static_cast<std::uint16_t>(data[i]));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
  // The position advances even after a failed write, so later sounds keep their place on the
  // timeline.
  samples_ += static_cast<std::int64_t>(count);
  return !failed_;
}

void WavWriter::write_silence(std::int64_t count) {
  static const std::int16_t kZeros[4096] = {};
  while (count > 0) {
    const auto chunk = static_cast<std::size_t>(count < 4096 ? count : 4096);
    write_samples(kZeros, chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

// The sound that sounds is held back until the next one comes: one speaker, so the next
// cuts it off where it starts.
void WavWriter::play(const sound::Event &event) {
  if (!file_) return;
  // An event 500 ms after the origin starts at sample kSampleRate / 2; one from before the origin
  // is moved to 0.
  const std::int64_t start =
      std::max<std::int64_t>((event.at_ms - origin_ms_) * kSampleRate / 1000, 0);
  flush_sounding(start);
  // This must follow the flush, which moves samples_. A gap is left only if the previous sound
  // ended before start.
  if (start > samples_) write_silence(start - samples_);
  sounding_.clear();
  render_event(event, sounding_);
}

// With samples_ = 1000, 400 samples held and until = 1150, 150 are written and 250 dropped. An
// until at or before samples_ writes none.
void WavWriter::flush_sounding(std::int64_t until) {
  const auto heard = static_cast<std::size_t>(
      std::clamp<std::int64_t>(until - samples_, 0, static_cast<std::int64_t>(sounding_.size())));
  write_samples(sounding_.data(), heard);
  sounding_.clear();
}

bool WavWriter::close(std::string &error) {
  if (!file_) return true;
  flush_sounding(samples_ + static_cast<std::int64_t>(sounding_.size()));
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * kBlockAlign);
  std::uint8_t header[kHeaderBytes];
  make_header(header, data_bytes);
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, file_) != sizeof header)
    fail();
  if (std::fclose(file_) != 0) fail();
  // With the pointer null, a later play or close does nothing, including the close in the
  // destructor.
  file_ = nullptr;
  if (failed_) error = "cannot write " + path_ + ": " + std::strerror(errno_);
  return !failed_;
}

} // namespace host
