// mirvo_web_icon, the tool that makes the web app's icons: a small hand-made picture scaled
// into plain and maskable squares pixel for pixel, the program's own icon at the sizes the
// site uses, and the command lines and pictures it refuses.
#include <png.h>

#include <cstring>

#include "platform/host/formats/png.h"
#include "tests/tools/tools_fixture.h"

namespace {

using namespace tools_test;

// Runs the icon tool as a program on PNG files in a scratch folder and judges it by exit status,
// error text and the pixels it wrote. Pictures are read back through libpng as RGBA and packed
// into one number per pixel, red in the top byte, so a pixel compares with a constant such as
// 0x102030FF. Expected colours come from the input PNG read the same way, so no palette is
// repeated here. Size checks come before pixel loops, because `at` does not check its range.
struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels; // RGBA, row by row
  std::uint32_t at(int x, int y) const {
    const std::uint8_t *p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  }
};

// A file libpng cannot open fails the test but still returns, as a 0 x 0 picture, so the callers'
// size assertions on an icon stop them before they index its pixels.
Rgba read_rgba(const fs::path &file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Rgba out;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    ADD_FAILURE() << file << ": " << image.message;
    return out;
  }
  // The format must be set before the buffer is sized: PNG_IMAGE_SIZE counts bytes from it, four
  // per pixel for RGBA.
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    ADD_FAILURE() << file << ": " << image.message;
  return out;
}

Ran make_icon(const std::vector<std::string> &args, const TempDir &scratch) {
  std::vector<std::string> argv{MIRVO_WEB_ICON};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, scratch.path());
}

// Four columns and two rows of eight colours.
fs::path small_picture(const TempDir &scratch) {
  IndexedImage picture;
  picture.width = 4;
  picture.height = 2;
  // Every pixel has its own index, so a swapped row or a shifted column cannot pass unnoticed.
  picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const fs::path file = scratch.path() / "small.png";
  EXPECT_TRUE(write_png(file.string(), picture));
  return file;
}

TEST(WebIcon, ScalesByWholePixelsIntoTheMiddleOfTheSquare) {
  TempDir scratch;
  const fs::path in = small_picture(scratch);
  const Rgba source = read_rgba(in);
  struct Case {
    std::vector<std::string> options;
    int size, scale, left, top;
    std::uint32_t ground; // RGBA around the picture
  };
  // 4 x 2 into 16 (and 17): four times, rows 0-3 and 12-15 clear. Maskable into 40: the
  // picture's corners within the circle of diameter 32, 7 times (28 x 14, diagonal 31.3).
  for (const Case &c : {Case{{}, 16, 4, 0, 4, 0x00000000}, Case{{}, 17, 4, 0, 4, 0x00000000},
                        Case{{"--maskable", "102030"}, 40, 7, 6, 13, 0x102030FF}}) {
    // Each case writes over the same file; the status assertion keeps a failed run from being
    // judged by the icon before it.
    const fs::path out = scratch.path() / "icon.png";
    std::vector<std::string> args{in.string(), out.string(), std::to_string(c.size)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Ran r = make_icon(args, scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const Rgba icon = read_rgba(out);
    ASSERT_EQ(icon.width, c.size);
    ASSERT_EQ(icon.height, c.size);
    int wrong = 0;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) {
        // The sign is tested before dividing, since -1 / 4 is 0 in C++ and would take ground for
        // the first column. In the 40 case, (20,20) gives sx 14 and sy 7, source pixel (2,1).
        const int sx = x - c.left, sy = y - c.top;
        const bool inside = sx >= 0 && sy >= 0 && sx < 4 * c.scale && sy < 2 * c.scale;
        const std::uint32_t want = inside ? source.at(sx / c.scale, sy / c.scale) : c.ground;
        // Only the first three wrong pixels are printed, but all are counted.
        if (icon.at(x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "size " << c.size << " at " << x << "," << y << ": " << std::hex
                        << icon.at(x, y) << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0) << "size " << c.size;
  }
}

TEST(WebIcon, TheProgramsIconAtTheSitesSizesWithTheMaskableOneInsideItsSafeCircle) {
  TempDir scratch;
  const fs::path in = MIRVO_SOURCE_DIR "/data/icons/hicolor/64x64/apps/mirvo.png";
  const Rgba source = read_rgba(in);
  for (int size : {192, 512}) {
    const fs::path out = scratch.path() / ("icon-" + std::to_string(size) + ".png");
    ASSERT_EQ(make_icon({in.string(), out.string(), std::to_string(size)}, scratch).status, 0);
    const Rgba icon = read_rgba(out);
    ASSERT_EQ(icon.width, size);
    const int scale = size / 64;
    // Samples the middle of a block: at 192 the scale is 3 and (5,25) is read at (16,76); at 512
    // it is 8 and the place is (44,204).
    for (auto [x, y] : {std::pair{0, 0}, {5, 25}, {63, 63}, {30, 44}})
      EXPECT_EQ(icon.at(x * scale + scale / 2, y * scale + scale / 2), source.at(x, y)) << size;
  }
  const fs::path out = scratch.path() / "maskable.png";
  ASSERT_EQ(make_icon({in.string(), out.string(), "512", "--maskable", "555555"}, scratch).status,
            0);
  const Rgba icon = read_rgba(out);
  ASSERT_EQ(icon.width, 512);
  int outside = 0, drawn = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      if (icon.at(x, y) == 0x555555FF) continue;
      ++drawn;
      // Measured from the pixel's centre; the middle of 512 pixels falls between 255 and 256. The
      // radius 204.8 is 0.8 * 512 / 2.
      const double dx = x + 0.5 - 256, dy = y + 0.5 - 256;
      if (dx * dx + dy * dy > 204.8 * 204.8) ++outside;
    }
  EXPECT_EQ(outside, 0);
  // Without a lower bound, an icon of bare ground would pass the circle check.
  EXPECT_GT(drawn, 200 * 200); // four times: 256 x 256, the card's white most of it
}

TEST(WebIcon, RefusesWhatItCannotMakeAndLeavesNoFile) {
  TempDir scratch;
  const fs::path small = small_picture(scratch);
  const fs::path text = scratch.path() / "not-a-picture.png";
  write_text(text, "hello, not a PNG\n");
  const fs::path out = scratch.path() / "out.png";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *said;
  };
  // Status 1 goes with a file that fails, 2 with a bad command line. "12px" starts with a number
  // but has text left over, 8 and 5000 lie outside 16 to 4096, and "12345" is a digit short.
  for (const Case &c : std::vector<Case>{
           {{text.string(), out.string(), "64"}, 1, "not-a-picture.png"},
           {{(scratch.path() / "none.png").string(), out.string(), "64"}, 1, "none.png"},
           {{small.string(), (scratch.path() / "no-folder" / "x.png").string(), "64"}, 1, "x.png"},
           {{small.string(), out.string(), "abc"}, 2, "usage"},
           {{small.string(), out.string(), "12px"}, 2, "usage"},
           {{small.string(), out.string(), "8"}, 2, "usage"},
           {{small.string(), out.string(), "5000"}, 2, "usage"},
           {{small.string(), out.string(), "64", "--maskable", "zz0000"}, 2, "usage"},
           {{small.string(), out.string(), "64", "--maskable", "12345"}, 2, "usage"},
           {{small.string(), out.string(), "64", "--round", "123456"}, 2, "usage"},
           {{small.string(), out.string()}, 2, "usage"},
       }) {
    Ran r = make_icon(c.args, scratch);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.args.back();
  }
  // A picture larger than the square, or too large for a maskable one, is not cut.
  const fs::path icon = MIRVO_SOURCE_DIR "/data/icons/hicolor/64x64/apps/mirvo.png";
  // 48 / 64 gives scale 0. At 64 the maskable circle is 51.2 across, while the picture's diagonal
  // is 90.5 even at scale 1.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{icon.string(), out.string(), "48"},
        {icon.string(), out.string(), "64", "--maskable", "000000"}}) {
    Ran r = make_icon(args, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("do not fit"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

} // namespace
