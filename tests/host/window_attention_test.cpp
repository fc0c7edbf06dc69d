// The real SDL window under Xvfb while the program works on its own: what it draws during a
// long purge is on the screen, and an alarm that comes while another window covers it
// brings it to the front, asks for attention and sends a desktop notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gem/vdi.h"
#include "tests/host/fake_notifications.h"
#include "tests/host/program.h"
#include "tests/host/screenshots.h"
#include "tests/host/x_display.h"

namespace {

namespace fs = std::filesystem;
using hosttest::differing_pixels;
using hosttest::read_rgb;
using hosttest::Result;
using hosttest::Rgb;
using hosttest::shows;
using hosttest::TempDir;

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
    display_ = std::make_unique<hosttest::XDisplay>(dir.path() / "xvfb.log");
    env = display_->env();
    return display_->up();
  }

  int xdotool(const std::vector<std::string> &args, std::string *out = nullptr) {
    return display_->xdotool(args, out);
  }

  // The id and the screen position of a window named "Mirvo" (not `other`).
  bool find_window(std::string &id, int &x, int &y, const std::string &other = "") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    id.clear();
    while (id.empty() && std::chrono::steady_clock::now() < until) {
      std::string found;
      if (xdotool({"search", "--onlyvisible", "--name", "^Mirvo( |$)"}, &found) == 0) {
        std::stringstream ids(found);
        for (std::string line; std::getline(ids, line);)
          if (!line.empty() && line != other) id = line;
      }
      if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (id.empty()) return false;
    std::string geometry;
    if (xdotool({"getwindowgeometry", "--shell", id}, &geometry) != 0) return false;
    std::stringstream g(geometry);
    for (std::string line; std::getline(g, line);) {
      std::sscanf(line.c_str(), "X=%d", &x);
      std::sscanf(line.c_str(), "Y=%d", &y);
    }
    return true;
  }

  bool screenshot(Rgb &out) { return display_->screenshot(dir.path() / "shot.png", out); }

  // The environment of a program in the window: this display, and a session bus address
  // (one that does not exist when none is given, so that SDL starts no bus of its own).
  std::map<std::string, std::string> program_env(const std::string &bus = "") const {
    std::map<std::string, std::string> e = env;
    e["ASAN_OPTIONS"] = "detect_leaks=0"; // X's libraries keep memory to the end
    e["DBUS_SESSION_BUS_ADDRESS"] =
        bus.empty() ? "unix:path=" + (dir.path() / "no-bus").string() : bus;
    return e;
  }

  // An appointment at 8:00 on 17 May 1990 whose alarm is set for 10:16, typed in as a user
  // does; `window_drive` is a copy of that drive for the window, `expected` the alarm's
  // alert as the headless runner shows it when started at 10:15:50.
  void alarm_at_1016(fs::path &window_drive, Rgb &expected) {
    const fs::path setup = dir.make_drive("setup");
    const Result typed = hosttest::run(
        {hosttest::mirvo_binary(), "--headless", "--script",
         dir.write("setup.script", "desk \"  Duzaveze\"\n"
                                   "click-object calendar-window-form 28\n" // 17 May
                                   "type \"Tandlæge\"\n"
                                   "click-object day-page-dialog 35\n" // its alarm field
                                   "type \"1016\"\n"
                                   "click-object day-page-dialog 47\n")
             .string(),
         "--drive", "C=" + setup.string(), "--clock", "1990-05-17 09:00:00"});
    ASSERT_EQ(typed.status, 0) << typed.err;
    window_drive = dir.path() / "window";
    fs::copy(setup, window_drive, fs::copy_options::recursive);
    // The alert, 11 s before the alarm and 4 s after it.
    const fs::path expected_png = dir.path() / "alarm.png";
    const Result headless = hosttest::run(
        {hosttest::mirvo_binary(), "--headless", "--script",
         dir.write("alarm.script", "wait 15s\nshot " + expected_png.string() + "\nanswer-alert 1\n")
             .string(),
         "--drive", "C=" + setup.string(), "--clock", "1990-05-17 10:15:50"});
    ASSERT_EQ(headless.status, 0) << headless.err;
    ASSERT_NE(headless.out.find("Tandlæge"), std::string::npos) << headless.out;
    ASSERT_TRUE(read_rgb(expected_png.string(), expected));
  }

  // Screenshots until the window at (x, y) shows `expected` (with `same` false: until it no
  // longer does) or `seconds` have passed; the pixels that differ in the last one.
  long wait_for(const Rgb &expected, int x, int y, int seconds, bool same = true) {
    long differ = -1;
    Rgb shot;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto done = [&] { return same ? differ == 0 : differ > 0; };
    while (!done() && std::chrono::steady_clock::now() < until) {
      if (screenshot(shot)) differ = differing_pixels(expected, shot, x, y);
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return differ;
  }

  TempDir dir;
  std::map<std::string, std::string> env;
  std::unique_ptr<hosttest::XDisplay> display_;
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
  // Started on 17 May 1990: the files of January 1990 go to the archive, "00000190" to
  // "99990190".
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d0190", i);
    std::ofstream(agendas / name).put('x');
  }
  ASSERT_EQ(files_in(agendas), 10000u);
  Rgb notice; // the notice as drawn on the screen, its outline included
  ASSERT_TRUE(
      read_rgb(std::string(MIRVO_SOURCE_DIR) + "/tests/golden/trees/purge-notice-4.png", notice));
  ASSERT_TRUE(start_display()) << hosttest::read_text(dir.path() / "xvfb.log");

  // The program's own thread moves the files; the processes it may start are not traced.
  hosttest::Background mirvo({"strace", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat2",
                              "-e", "inject=rename,renameat2:delay_exit=300",
                              hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + drive.string(), "--clock", "1990-05-17 10:15:00"},
                             program_env(), dir.path() / "mirvo.log");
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
  EXPECT_EQ(files_in(drive / "ZODIREDE" / "ARKIV"), 10000u) << "not all went to the archive";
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

// The pointer passes over the menu bar on its way out of the window, as it does on the way to
// another program above it: the drop-down it opened closes once the pointer has left, and the
// alarm comes when it is due instead of waiting for the user to come back and click.
TEST_F(WindowAtWork, AMenuThePointerOpenedOnItsWayOutHoldsNoAlarm) {
  fs::path window_drive;
  Rgb expected;
  ASSERT_NO_FATAL_FAILURE(alarm_at_1016(window_drive, expected));
  ASSERT_TRUE(start_display()) << hosttest::read_text(dir.path() / "xvfb.log");
  hosttest::Background mirvo({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + window_drive.string(), "--clock", "1990-05-17 10:15:50"},
                             program_env(), dir.path() / "mirvo.log");
  std::string id;
  int x = -1, y = -1;
  ASSERT_TRUE(find_window(id, x, y)) << hosttest::read_text(dir.path() / "mirvo.log");
  // Into the window, onto the Desk title (its menu drops, seen on the screen), then out
  // above the window.
  // The window as drawn at the start: two screenshots alike.
  Rgb before, again;
  const auto settled_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    before = again;
    ASSERT_TRUE(screenshot(again));
  } while (again.bytes != before.bytes && std::chrono::steady_clock::now() < settled_by);
  ASSERT_EQ(xdotool({"mousemove", std::to_string(x + 300), std::to_string(y + 200)}), 0);
  ASSERT_EQ(xdotool({"mousemove", std::to_string(x + 40), std::to_string(y + 9)}), 0);
  const Rgb closed = hosttest::crop(before, x, y, vdi::kScreenW, vdi::kScreenH);
  EXPECT_GT(wait_for(closed, x, y, 20, false), 0) << "the Desk menu did not drop";
  ASSERT_EQ(xdotool({"mousemove", std::to_string(x + 40), std::to_string(std::max(0, y - 20))}), 0);
  EXPECT_EQ(wait_for(expected, x, y, 60), 0) << "the alarm did not show";
  EXPECT_EQ(mirvo.stop(20), 0) << hosttest::read_text(dir.path() / "mirvo.log");
}

// Without a session bus (none named, none in the runtime folder) the window starts no bus
// daemon of its own, which would outlive it: the program is all that runs.
TEST_F(WindowAtWork, WithoutASessionBusNothingElseIsStarted) {
  if (!hosttest::on_path("strace")) GTEST_SKIP() << "strace is not installed (package strace)";
  ASSERT_TRUE(start_display()) << hosttest::read_text(dir.path() / "xvfb.log");
  std::map<std::string, std::string> e = program_env();
  e["DBUS_SESSION_BUS_ADDRESS"] = hosttest::kUnset;
  const fs::path runtime = dir.path() / "runtime";
  fs::create_directories(runtime);
  e["XDG_RUNTIME_DIR"] = runtime.string();
  const fs::path trace = dir.path() / "exec.trace";
  hosttest::Background mirvo({"strace", "-f", "-qq", "-e", "trace=execve", "-o", trace.string(),
                              hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + dir.make_drive("drive").string()},
                             e, dir.path() / "mirvo.log");
  std::string id;
  int x = -1, y = -1;
  ASSERT_TRUE(find_window(id, x, y)) << hosttest::read_text(dir.path() / "mirvo.log");
  ASSERT_EQ(xdotool({"mousemove", std::to_string(x + 300), std::to_string(y + 200)}), 0);
  ASSERT_EQ(xdotool({"key", "ctrl+q"}), 0);
  EXPECT_EQ(mirvo.end_with(0, 30), 0) << hosttest::read_text(dir.path() / "mirvo.log");
  std::vector<std::string> started;
  std::istringstream lines(hosttest::read_text(trace));
  for (std::string line; std::getline(lines, line);)
    if (line.find("execve(") != std::string::npos && line.find("= 0") != std::string::npos)
      started.push_back(line);
  ASSERT_EQ(started.size(), 1u) << hosttest::read_text(trace);
  EXPECT_NE(started[0].find(hosttest::mirvo_binary()), std::string::npos) << started[0];
}

// An appointment at 8:00 whose alarm is set for 10:16, and the window out of sight: covered
// by another Mirvo window, which has the keyboard, or unmapped as a window manager does when
// it minimises a window. When the alarm comes, the window is in front again with the alarm's
// alert (as the headless runner draws it), it asks the window manager for attention (the
// urgency hint), and the notification service gets the alert's text, which it is told to
// take back once the alert has been answered.
class AlarmOutOfSight : public WindowAtWork, public ::testing::WithParamInterface<std::string> {};

TEST_P(AlarmOutOfSight, BringsTheWindowToTheFrontAndNotifies) {
  for (const char *tool : {"dbus-daemon", "xprop"})
    if (!hosttest::on_path(tool))
      GTEST_SKIP() << tool << " is not installed (packages dbus-daemon, x11-utils)";
  fs::path window_drive;
  Rgb expected;
  ASSERT_NO_FATAL_FAILURE(alarm_at_1016(window_drive, expected));

  ASSERT_TRUE(start_display()) << hosttest::read_text(dir.path() / "xvfb.log");
  hosttest::PrivateBus bus(dir.path());
  ASSERT_FALSE(bus.address().empty()) << hosttest::read_text(dir.path() / "bus.log");
  hosttest::FakeNotificationService service(bus.address());
  ASSERT_TRUE(service.ready());

  hosttest::Background mirvo({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                              "C=" + window_drive.string(), "--clock", "1990-05-17 10:15:50"},
                             program_env(bus.address()), dir.path() / "mirvo.log");
  std::string id;
  int x = -1, y = -1;
  ASSERT_TRUE(find_window(id, x, y)) << hosttest::read_text(dir.path() / "mirvo.log");
  std::unique_ptr<hosttest::Background> cover;
  if (GetParam() == "covered") {
    // The other window opens in the same place, over it, and takes the keyboard.
    cover = std::make_unique<hosttest::Background>(
        std::vector<std::string>{hosttest::mirvo_binary(), "--scale", "1", "--drive",
                                 "C=" + dir.make_drive("cover").string()},
        program_env(), dir.path() / "cover.log");
    std::string cover_id;
    int cx = -1, cy = -1;
    ASSERT_TRUE(find_window(cover_id, cx, cy, id)) << hosttest::read_text(dir.path() / "cover.log");
    ASSERT_EQ(cx, x);
    ASSERT_EQ(cy, y);
    ASSERT_EQ(xdotool({"windowfocus", cover_id}), 0);
  } else {
    ASSERT_EQ(xdotool({"windowunmap", "--sync", id}), 0);
  }
  Rgb shot;
  ASSERT_TRUE(screenshot(shot));
  EXPECT_GT(differing_pixels(expected, shot, x, y), 0) << "still in sight";
  EXPECT_TRUE(service.received().empty());

  // The alarm: 10:16, a second after the full minute, then the tune.
  EXPECT_EQ(wait_for(expected, x, y, 60), 0)
      << "the window with the alarm did not come to the front";

  ASSERT_TRUE(service.wait_for(1, 10)) << "no notification";
  const auto got = service.received();
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].app_name, "Mirvo");
  EXPECT_EQ(got[0].summary, "GEM Mirvo:  STANDARD");
  EXPECT_EQ(got[0].body, "Klokken er nu 10:16\nDu har en aftale kl.  8:00\nTandlæge");

  // The urgency hint (bit 8 of WM_HINTS' flags) asks the window manager for attention
  // until the window has the keyboard; mapped again without a window manager, it may
  // already have it.
  const Result xprop = hosttest::run(
      {"xprop", "-id", id, "-notype", "-f", "WM_HINTS", "32c", " $0\n", "WM_HINTS"}, env);
  long flags = -1;
  std::sscanf(xprop.out.c_str(), "WM_HINTS %ld", &flags);
  std::string focus;
  xdotool({"getwindowfocus"}, &focus);
  const bool focused = focus.substr(0, focus.find('\n')) == id;
  const bool urgent = flags >= 0 && (flags & 0x100) != 0;
  if (GetParam() == "covered") {
    EXPECT_TRUE(urgent) << xprop.out;
  } else {
    EXPECT_TRUE(urgent || focused) << xprop.out << "focus: " << focus;
  }

  if (cover) {
    EXPECT_EQ(cover->stop(20), 0) << hosttest::read_text(dir.path() / "cover.log");
  }
  // Ending the program answers the alert, which takes the notification back.
  EXPECT_TRUE(service.closed().empty());
  EXPECT_EQ(mirvo.stop(20), 0) << hosttest::read_text(dir.path() / "mirvo.log");
  const auto closed_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (service.closed().empty() && std::chrono::steady_clock::now() < closed_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(service.closed(), std::vector<unsigned>{1});
}

INSTANTIATE_TEST_SUITE_P(Window, AlarmOutOfSight, ::testing::Values("covered", "unmapped"),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });

} // namespace
