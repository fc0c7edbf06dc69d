// The VDI calls: the workstation's description, the bit-image transform and v_sound.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/sound.h"
#include "platform/gem/vdi.h"

namespace {

TEST(VdiCalls, WorkstationDescribesTheScreen) {
  for (int planes : {4, 1}) {
    vdi::reset_screen(planes);
    WORD work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    WORD work_out[57 + 1];
    for (WORD &w : work_out)
      w = 0x5A5A;
    WORD handle = 1;
    v_opnvwk(work_in, &handle, work_out);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(work_out[0], 639);
    EXPECT_EQ(work_out[1], 479);
    EXPECT_EQ(work_out[3], work_out[4]); // square pixels
    EXPECT_EQ(work_out[13], planes == 4 ? 16 : 2);
    EXPECT_EQ(work_out[35], planes == 4 ? 1 : 0);
    EXPECT_EQ(work_out[57], 0x5A5A); // exactly 57 words written
    WORD second = 1;
    v_opnvwk(work_in, &second, work_out);
    EXPECT_NE(second, handle); // each virtual workstation has its own handle
  }
}

TEST(VdiCalls, TransformSwapsTheBytesOfEveryWordAndFlipsTheForm) {
  std::uint16_t image[8] = {0x8001, 0x1234, 0xFF00, 0x00FF, 0xA55A, 0x0F0F, 0x0102, 0xBEEF};
  const std::uint16_t original[8] = {0x8001, 0x1234, 0xFF00, 0x00FF,
                                     0xA55A, 0x0F0F, 0x0102, 0xBEEF};
  MFDB m;
  m.fd_addr = image;
  m.fd_w = 32;
  m.fd_h = 3; // 2 words a line, 3 lines: the eighth word stays as it is
  m.fd_wdwidth = 2;
  m.fd_nplanes = 1;
  m.fd_stand = 0;
  vr_trnfm(1, &m, &m);
  EXPECT_EQ(m.fd_stand, 1);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(image[k], static_cast<std::uint16_t>((original[k] << 8) | (original[k] >> 8))) << k;
  EXPECT_EQ(image[6], 0x0102);
  EXPECT_EQ(image[7], 0xBEEF);
  // Leftmost pixel (bit 15 of the first standard word) is now the MSB of the first byte.
  EXPECT_EQ(reinterpret_cast<std::uint8_t *>(image)[0], 0x80);
  vr_trnfm(1, &m, &m); // and back
  EXPECT_EQ(m.fd_stand, 0);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(image[k], original[k]);

  // Into a separate destination: the source stays, the destination takes its shape.
  std::uint16_t out[8] = {};
  MFDB dst;
  dst.fd_addr = out;
  m.fd_stand = 1;
  vr_trnfm(1, &m, &dst);
  EXPECT_EQ(out[0], 0x0180);
  EXPECT_EQ(image[0], 0x8001);
  EXPECT_EQ(dst.fd_stand, 0);
  EXPECT_EQ(dst.fd_wdwidth, 2);
  EXPECT_EQ(dst.fd_h, 3);
}

TEST(VdiCalls, SoundIsANoteOfFrequencyAndTicks) {
  sound::clear_log();
  v_sound(1, 440, 9);
  v_sound(1, 20000, 3);
  ASSERT_EQ(sound::log().size(), 2u);
  EXPECT_EQ(sound::log()[0].kind, sound::Event::Note);
  EXPECT_EQ(sound::log()[0].freq_hz, 440);
  EXPECT_EQ(sound::log()[0].ticks, 9);
  EXPECT_EQ(sound::log()[1].freq_hz, 20000);
}

} // namespace
