// The --wav file: a PCM header whose sizes match the samples, notes as square waves of
// their length in timer ticks, rests and pauses as silence.
#include "platform/host/formats/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/host/devices/square_wave.h"
#include "tests/host/program.h"

namespace host {
namespace {

std::uint32_t le32(const std::string &b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string &b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}
std::vector<std::int16_t> samples_of(const std::string &b) {
  std::vector<std::int16_t> s;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    s.push_back(static_cast<std::int16_t>(le16(b, i)));
  return s;
}

sound::Event note(int hz, int ticks, std::int64_t at_ms) {
  return sound::Event{sound::Event::Note, hz, ticks, at_ms};
}

std::string write(const std::vector<sound::Event> &events, std::int64_t origin_ms = 0) {
  hosttest::TempDir dir;
  const std::string path = (dir.path() / "out.wav").string();
  WavWriter w;
  std::string error;
  EXPECT_TRUE(w.open(path, origin_ms, error)) << error;
  for (const sound::Event &e : events)
    w.play(e);
  EXPECT_TRUE(w.close(error)) << error;
  return hosttest::read_text(path);
}

TEST(WavWriter, HeaderDescribes16BitMonoPcmAndTheDataSize) {
  const std::string b = write({note(440, 18, 0)});
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);        // fmt chunk size
  EXPECT_EQ(le16(b, 20), 1);          // PCM
  EXPECT_EQ(le16(b, 22), 1);          // mono
  EXPECT_EQ(le32(b, 24), 22050u);     // sample rate
  EXPECT_EQ(le32(b, 28), 22050u * 2); // bytes per second
  EXPECT_EQ(le16(b, 32), 2);          // block align
  EXPECT_EQ(le16(b, 34), 16);         // bits per sample
  EXPECT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le32(b, 40), b.size() - 44);
}

TEST(WavWriter, NoteLastsItsTicksAsASquareWave) {
  // 18.2 ticks are one second; 91 ticks five seconds.
  for (int ticks : {1, 18, 91}) {
    const auto s = samples_of(write({note(441, ticks, 0)}));
    EXPECT_EQ(static_cast<double>(s.size()), std::round(ticks * 22050 / 18.2)) << ticks;
  }
  // 441 Hz at 22050 samples a second: 25 samples high, 25 low.
  const auto s = samples_of(write({note(441, 18, 0)}));
  ASSERT_GE(s.size(), 100u);
  for (int i = 0; i < 25; ++i)
    EXPECT_GT(s[static_cast<std::size_t>(i)], 0) << i;
  for (int i = 25; i < 50; ++i)
    EXPECT_LT(s[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_GT(s[50], 0);
}

TEST(WavWriter, RestOf20000HzIsSilenceOfItsLength) {
  const auto s = samples_of(write({note(20000, 9, 0)}));
  EXPECT_EQ(static_cast<double>(s.size()), std::round(9 * 22050 / 18.2));
  for (std::int16_t v : s)
    ASSERT_EQ(v, 0);
}

TEST(WavWriter, SoundsSitOnTheTimelineWithSilenceBetween) {
  // Played at 1000 ms with the timeline starting at 500 ms: half a second of silence first.
  // The second note comes after the first has ended: silence between them.
  const int two_ticks = static_cast<int>(std::round(2 * 22050 / 18.2));
  const auto s = samples_of(write({note(441, 2, 1000), note(882, 2, 1500)}, 500));
  ASSERT_EQ(s.size(), static_cast<std::size_t>(2 * 11025 + two_ticks));
  for (int i = 0; i < 11025; ++i)
    ASSERT_EQ(s[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_NE(s[11025], 0);
  for (int i = 11025 + two_ticks; i < 2 * 11025; ++i)
    ASSERT_EQ(s[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_NE(s[2 * 11025], 0);
}

// One speaker: a sound that comes while another still sounds cuts it off where it starts,
// and a silence stops what sounds; nothing queues behind anything.
TEST(WavWriter, EachSoundReplacesTheOneSounding) {
  const sound::Event silence{sound::Event::Silence, 0, 0, 0};
  struct Case {
    const char *name;
    std::vector<sound::Event> events;
    std::size_t samples; // the file's length
    std::size_t second;  // where the second sound starts (its first sample is high)
  } cases[] = {
      // 18 ticks (about a second) cut after 100 ms by a note of 2 ticks.
      {"note cut by a note", {note(441, 18, 0), note(882, 2, 100)}, 2205 + 2423, 2205},
      // Two notes at the same moment: only the second is heard.
      {"same moment", {note(441, 18, 0), note(882, 2, 0)}, 2423, 0},
      // A bell replaces a note as well.
      {"note cut by the bell",
       {note(441, 18, 0), sound::Event{sound::Event::Bell, 0, 0, 50}},
       1102 + static_cast<std::size_t>(event_samples(sound::Event{sound::Event::Bell, 0, 0, 0})),
       1102},
  };
  for (const Case &c : cases) {
    const auto s = samples_of(write(c.events));
    EXPECT_EQ(s.size(), c.samples) << c.name;
    ASSERT_GT(s.size(), c.second) << c.name;
    EXPECT_GT(s[c.second], 0) << c.name;
  }
  // A silence at 360 ms ends the file there: the 12 ticks (659 ms) of the note are cut.
  sound::Event off = silence;
  off.at_ms = 360;
  const auto cut = samples_of(write({note(348, 12, 0), off}));
  EXPECT_EQ(cut.size(), 360u * 22050 / 1000);
  // Without one the last note sounds its whole length.
  EXPECT_EQ(samples_of(write({note(348, 12, 0)})).size(),
            static_cast<std::size_t>(std::round(12 * 22050 / 18.2)));
}

TEST(WavWriter, BellIsAudible) {
  const auto s = samples_of(write({sound::Event{sound::Event::Bell, 0, 0, 0}}));
  ASSERT_EQ(static_cast<std::int64_t>(s.size()),
            event_samples(sound::Event{sound::Event::Bell, 0, 0, 0}));
  ASSERT_FALSE(s.empty());
  EXPECT_NE(s[0], 0);
}

TEST(WavWriter, FileThatCannotBeCreatedIsAnError) {
  WavWriter w;
  std::string error;
  EXPECT_FALSE(w.open("/nonexistent-folder/x.wav", 0, error));
  EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos) << error;
}

} // namespace
} // namespace host
