// The real SDL window under Xvfb while the program works on its own: what it draws during a
// long purge is on the screen.
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gem/vdi.h"
#include "tests/host/program.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Result;
using hosttest::TempDir;

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes; // 3 per pixel
};

bool read_rgb(const std::string &path, Rgb &out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.bytes.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) != 0;
}

// Whether `part` appears anywhere in the area (x, y, w, h) of `shot`.
bool shows(const Rgb &shot, const Rgb &part, int x, int y, int w, int h) {
  for (int py = y; py + part.height <= std::min(y + h, shot.height); ++py)
    for (int px = x; px + part.width <= std::min(x + w, shot.width); ++px) {
      bool same = true;
      for (int row = 0; same && row < part.height; ++row) {
        const auto *a = &part.bytes[static_cast<std::size_t>(row * part.width * 3)];
        const auto *b = &shot.bytes[static_cast<std::size_t>(((py + row) * shot.width + px) * 3)];
        same = std::equal(a, a + part.width * 3, b);
      }
      if (same) return true;
    }
  return false;
}

std::size_t files_in(const fs::path &folder) {
  std::size_t n = 0;
  for (const auto &entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++n;
  }
  return n;
}

class WindowAtWork : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *tool : {"Xvfb", "xdotool", "import"})
      if (!hosttest::on_path(tool))
        GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, imagemagick)";
    if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  }

  // An X server of our own, on a display it picks; false when it does not come up.
  bool start_display() {
    xvfb_ = std::make_unique<hosttest::Background>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, dir.path() / "xvfb.log", true);
    const std::string display = xvfb_->read_line(20);
    if (display.empty()) return false;
    env = {{"DISPLAY", ":" + display}};
    return true;
  }

  int xdotool(const std::vector<std::string> &args, std::string *out = nullptr) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Result r = hosttest::run(argv, env, 30);
    if (out) *out = r.out;
    return r.status;
  }

  // The id and the screen position of the window named "Mirvo".
  bool find_window(std::string &id, int &x, int &y) {
    if (xdotool({"search", "--sync", "--onlyvisible", "--name", "^Mirvo$"}, &id) != 0) return false;
    id = id.substr(0, id.find('\n'));
    std::string geometry;
    if (xdotool({"getwindowgeometry", "--shell", id}, &geometry) != 0) return false;
    std::stringstream g(geometry);
    for (std::string line; std::getline(g, line);) {
      std::sscanf(line.c_str(), "X=%d", &x);
      std::sscanf(line.c_str(), "Y=%d", &y);
    }
    return true;
  }

  bool screenshot(Rgb &out) {
    const fs::path shot = dir.path() / "shot.png";
    const Result r = hosttest::run({"import", "-window", "root", shot.string()}, env, 20);
    return r.status == 0 && read_rgb(shot.string(), out);
  }

  TempDir dir;
  std::map<std::string, std::string> env;
  std::unique_ptr<hosttest::Background> xvfb_;
};

// 10,000 appointment files of the month four months back, on a disk that takes its time
// over each deletion (strace delays every unlink): the purge notice is in the window while
// the start deletes them, and gone once they are.
TEST_F(WindowAtWork, PurgeNoticeIsOnScreenDuringALongPurge) {
  if (!hosttest::on_path("strace")) GTEST_SKIP() << "strace is not installed (package strace)";
  if (hosttest::run({"strace", "-qq", "-o", "/dev/null", "true"}).status != 0)
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
  const fs::path drive = dir.make_drive("busy");
  const fs::path agendas = drive / "ZODIREDE" / "AGENDAS";
  // Started on 17 May 1990: the files of January 1990 go, "AB120190" and so on.
  for (int i = 0; i < 10000; ++i) {
    const std::string name =
        std::string{static_cast<char>('A' + i / 2600), static_cast<char>('A' + i / 100 % 26)} +
        (i % 100 < 10 ? "0" : "") + std::to_string(i % 100) + "0190";
    std::ofstream(agendas / name).put('x');
  }
  ASSERT_EQ(files_in(agendas), 10000u);
  Rgb notice; // the notice as drawn on the screen, its outline included
  ASSERT_TRUE(
      read_rgb(std::string(MIRVO_SOURCE_DIR) + "/tests/golden/trees/purge-notice-4.png", notice));
  ASSERT_TRUE(start_display()) << hosttest::read_text(dir.path() / "xvfb.log");

  std::map<std::string, std::string> program_env = env;
  program_env["ASAN_OPTIONS"] = "detect_leaks=0";
  // No session bus: SDL would start one of its own, which outlives the program.
  program_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (dir.path() / "no-bus").string();
  // The program's own thread deletes; the processes it may start are not traced.
  hosttest::Background mirvo({"strace", "-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                              "inject=unlink:delay_exit=300", hosttest::mirvo_binary(), "--scale",
                              "1", "--drive", "C=" + drive.string(), "--clock",
                              "1990-05-17 10:15:00"},
                             program_env, dir.path() / "mirvo.log");
  std::string id;
  int x = -1, y = -1;
  ASSERT_TRUE(find_window(id, x, y)) << hosttest::read_text(dir.path() / "mirvo.log");

  bool seen = false;
  std::size_t left_when_seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!seen && std::chrono::steady_clock::now() < until) {
    const std::size_t left = files_in(agendas);
    Rgb shot;
    if (screenshot(shot) && shows(shot, notice, x, y, vdi::kScreenW, vdi::kScreenH)) {
      seen = true;
      left_when_seen = left;
    }
    if (left == 0) break;
  }
  EXPECT_TRUE(seen) << "the purge notice never showed during the purge";
  EXPECT_GT(left_when_seen, 0u) << "seen only after the purge";

  // Once every file is gone, the notice goes too.
  while (files_in(agendas) > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(files_in(agendas), 0u);
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < until) {
    Rgb shot;
    gone = screenshot(shot) && !shows(shot, notice, x, y, vdi::kScreenW, vdi::kScreenH);
  }
  EXPECT_TRUE(gone) << "the notice stayed after the purge";

  // The program under strace ends by its own SIGTERM, as a window closed; strace then ends
  // with its status.
  std::string pid;
  ASSERT_EQ(xdotool({"getwindowpid", id}, &pid), 0);
  ASSERT_EQ(hosttest::run({"kill", "-TERM", pid.substr(0, pid.find('\n'))}).status, 0);
  const auto stop_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mirvo.running() && std::chrono::steady_clock::now() < stop_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(mirvo.stop(5), 0) << hosttest::read_text(dir.path() / "mirvo.log");
}

} // namespace
