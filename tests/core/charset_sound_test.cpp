// The 8-bit character set and its UTF-8 conversions; the sound log and sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/core/sound.h"

namespace {

TEST(Charset, ProgramTextsBecomeTheirBytesAtCompileTime) {
  EXPECT_EQ(std::string(DK("Søg")), "S\x9Bg");
  EXPECT_EQ(std::string(DK("Lørsdag, ")), "L\x9Brsdag, ");
  EXPECT_EQ(std::string(DK("æøåÆØÅ")), "\xB4\x9B\x86\x92\x9D\x8F");
  EXPECT_EQ(std::string(DK("")), "");
}

TEST(Charset, BytesShowAsCodePage865) {
  struct Case {
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"Abc 09", "Abc 09"},
      {"\xB4\x91", "ææ"}, // the program's æ and the keyboard's
      {"\x9B\x9D\x86\x8F\x92", "øØåÅÆ"},
      {"\x80\x81\xE1\xFF", "Çüß\u00A0"},
      {"\xC4\xDB", "─█"},
      {"a\x01\x1F\x7F", "a\\x01\\x1F\\x7F"}, // control bytes stay readable
  };
  for (const auto &c : cases)
    EXPECT_EQ(charset::to_utf8(c.bytes), c.utf8) << c.utf8;
}

TEST(Charset, TypedCharactersGiveTheKeyboardsBytes) {
  struct Case {
    char32_t cp;
    int byte;
  };
  const Case cases[] = {
      {U'a', 'a'},  {U'~', '~'},  {U'æ', 0x91},  {U'å', 0x86}, {U'Æ', 0x92},
      {U'ø', 0x9B}, {U'Ø', 0x9D}, {U'Å', 0x8F},  {U'ü', 0x81}, {U'€', -1},
      {U'\n', -1},  {0x7F, -1},   {0x1F600, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(charset::typed_byte(c.cp), c.byte) << static_cast<unsigned>(c.cp);
  // Every byte from 0x80 that shows as a character types back as itself, except 0xB4,
  // which shows as æ and is typed as 0x91.
  for (int b = 0x80; b <= 0xFF; ++b) {
    char32_t cp = charset::display_code_point(static_cast<std::uint8_t>(b));
    EXPECT_EQ(charset::typed_byte(cp), b == 0xB4 ? 0x91 : b) << b;
  }
}

TEST(Charset, DecodingMalformedUtf8GivesReplacementAndMovesOn) {
  struct Case {
    std::string in;
    std::vector<char32_t> out;
  };
  const Case cases[] = {
      {"a\xC3\xB8"
       "b",
       {U'a', U'ø', U'b'}},
      {"\xE2\x82\xAC", {U'€'}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80", {0xFFFD}},        // a lone continuation byte
      {"\xC3", {0xFFFD}},        // cut short at the end
      {"\xC3(", {0xFFFD, U'('}}, // not followed by a continuation
  };
  for (const auto &c : cases) {
    std::vector<char32_t> got;
    std::size_t i = 0;
    while (i < c.in.size())
      got.push_back(charset::decode_utf8(c.in, i));
    EXPECT_EQ(got, c.out);
  }
}

class RecordingSink : public sound::Sink {
public:
  void play(const sound::Event &e) override { played.push_back(e); }
  std::vector<sound::Event> played;
};

TEST(Sound, EventsAreLoggedWithTheClockAndHandedToTheSink) {
  mclock::use_virtual_time({1990, 1, 1, 0, 0, 0, 0});
  sound::clear_log();
  RecordingSink sink;
  sound::set_sink(&sink);
  sound::note(440, 0x0109); // only the low byte of the duration counts
  mclock::advance_ms(250);
  sound::bell();
  sound::set_sink(nullptr);
  sound::note(20000, 3); // log only
  ASSERT_EQ(sound::log().size(), 3u);
  EXPECT_EQ(sound::log()[0].kind, sound::Event::Note);
  EXPECT_EQ(sound::log()[0].freq_hz, 440);
  EXPECT_EQ(sound::log()[0].ticks, 9);
  EXPECT_EQ(sound::log()[0].at_ms, 0);
  EXPECT_EQ(sound::log()[1].kind, sound::Event::Bell);
  EXPECT_EQ(sound::log()[1].at_ms, 250);
  ASSERT_EQ(sink.played.size(), 2u);
  EXPECT_EQ(sink.played[1].kind, sound::Event::Bell);
  sound::clear_log();
  EXPECT_TRUE(sound::log().empty());
  mclock::use_host_time();
}

} // namespace
