// mirvo-alarms on a drive the real program wrote, under a private D-Bus session bus with a
// notification service on it: the alarm typed into Mirvo is announced at its minute while
// no Mirvo runs, and marked given as Mirvo marks it, so that a restarted Mirvo does not
// announce it again; the service killed at every file system call of the marking leaves
// the day file as before or as after; the user unit passes systemd-analyze verify.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/host/fake_notifications.h"
#include "tests/host/program.h"
#include "tests/host/x_display.h"

namespace {

namespace fs = std::filesystem;

#ifdef MIRVO_ALARMS_BINARY
constexpr const char *kAlarms = MIRVO_ALARMS_BINARY;
#else
constexpr const char *kAlarms = "";
#endif

// 12 March 2025 is a Wednesday; its cell in the month grid is object 10 + 5 + 12.
constexpr const char *kTypeTheAlarm = "desk \"  Duzaveze\"\n"
                                      "click-object calendar-window-form 27\n"
                                      "click-object day-page-dialog 27\n" // the 14:00 line
                                      "type \"Tandlæge\"\n"
                                      "click-object day-page-dialog 41\n" // its alarm
                                      "type \"1400\"\n"
                                      "click-object day-page-dialog 47\n";
constexpr const char *kMonthFile = "01990325";

std::string bytes_of(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AlarmService : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::string(kAlarms).empty() || hosttest::mirvo_binary().empty())
      GTEST_SKIP() << "built without the programs";
    if (!hosttest::on_path("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon (package dbus)";
    bus_ = std::make_unique<hosttest::PrivateBus>(dir_.path());
    ASSERT_FALSE(bus_->address().empty()) << hosttest::read_text(dir_.path() / "bus.log");
    service_ = std::make_unique<hosttest::FakeNotificationService>(bus_->address());
    ASSERT_TRUE(service_->ready());
    drive_ = dir_.make_drive("C");
  }

  hosttest::Result mirvo(const std::string &script, const char *clock) {
    const fs::path file = dir_.write("script-" + std::to_string(++scripts_) + ".txt", script);
    return hosttest::run(
        {hosttest::mirvo_binary(), "--headless", "--script", file.string(), "--drive",
         "C=" + drive_.string(), "--clock", clock},
        {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  }
  std::map<std::string, std::string> service_env() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ASAN_OPTIONS", "detect_leaks=0"}};
  }
  fs::path month_file() const { return drive_ / "ZODIREDE" / "AGENDAS" / kMonthFile; }

  hosttest::TempDir dir_;
  std::unique_ptr<hosttest::PrivateBus> bus_;
  std::unique_ptr<hosttest::FakeNotificationService> service_;
  fs::path drive_;
  int scripts_ = 0;
};

TEST_F(AlarmService, AnnouncesAtItsMinuteMarksItGivenAndMirvoDoesNotRepeatIt) {
  ASSERT_EQ(mirvo(kTypeTheAlarm, "2025-03-12 13:50:00").status, 0);
  const std::string typed = bytes_of(month_file());
  ASSERT_FALSE(typed.empty());

  const auto started = std::chrono::steady_clock::now();
  hosttest::Background alarms({kAlarms, "--drive", drive_.string(), "--clock",
                               "2025-03-12 13:59:57", "--mirvo", "/bin/true"},
                              service_env(), dir_.path() / "alarms.log");
  ASSERT_TRUE(service_->wait_for(1, 30)) << hosttest::read_text(dir_.path() / "alarms.log");
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 2.0) << "announced before its minute";
  const hosttest::Notification n = service_->received()[0];
  EXPECT_EQ(n.summary, "GEM Mirvo:  STANDARD");
  EXPECT_EQ(n.body, "Klokken er nu 14:00\nDu har en aftale kl. 14:00\nTandlæge");
  EXPECT_EQ(n.app_name, "Mirvo");
  EXPECT_EQ(n.desktop_entry, "mirvo");

  // The mark is in the day file: the record changed, and only in its given flags.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bytes_of(month_file()) == typed && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string marked = bytes_of(month_file());
  ASSERT_EQ(marked.size(), typed.size());
  EXPECT_NE(marked.substr(64, 14), typed.substr(64, 14));
  EXPECT_EQ(marked.substr(78), typed.substr(78));

  // A Mirvo started meanwhile (the service waits) and later the same day says nothing of it.
  const hosttest::Result later = mirvo("wait 61s\n", "2025-03-12 14:05:00");
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out.find("Tandl"), std::string::npos) << later.out;
  EXPECT_EQ(alarms.end_with(SIGTERM, 20), 0);
  EXPECT_EQ(service_->received().size(), 1u) << "announced twice";
}

// A click on the notification starts Mirvo on the drive.
TEST_F(AlarmService, AClickOnTheNotificationStartsMirvoOnTheDrive) {
  ASSERT_EQ(mirvo(kTypeTheAlarm, "2025-03-12 13:50:00").status, 0);
  const fs::path started = dir_.path() / "started.txt";
  const fs::path program =
      dir_.write("fake-mirvo", "#!/bin/sh\necho \"$@\" > " + started.string() + "\n");
  fs::permissions(program, fs::perms::owner_all);
  hosttest::Background alarms({kAlarms, "--drive", drive_.string(), "--clock",
                               "2025-03-12 14:00:30", "--mirvo", program.string(), "--no-tune"},
                              service_env(), dir_.path() / "alarms.log");
  ASSERT_TRUE(service_->wait_for(1, 30)) << hosttest::read_text(dir_.path() / "alarms.log");
  const hosttest::Notification n = service_->received()[0];
  EXPECT_EQ(n.actions, (std::vector<std::string>{"default", "Åbn Mirvo", "open", "Åbn Mirvo"}));
  service_->invoke_action(1, "default");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hosttest::read_text(started).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(hosttest::read_text(started), "--drive C=" + drive_.string() + "\n");
  EXPECT_EQ(alarms.end_with(SIGTERM, 20), 0);
}

// Without a notification service the alarm is not marked: it waits for one, or for Mirvo.
TEST_F(AlarmService, WithoutANotificationServiceTheAlarmStaysToCome) {
  ASSERT_EQ(mirvo(kTypeTheAlarm, "2025-03-12 13:50:00").status, 0);
  const std::string typed = bytes_of(month_file());
  service_.reset(); // the bus has no notification service now
  const hosttest::Result once = hosttest::run({kAlarms, "--drive", drive_.string(), "--clock",
                                               "2025-03-12 14:00:30", "--once", "--no-tune"},
                                              service_env(), 60);
  EXPECT_EQ(once.status, 0) << once.err;
  EXPECT_NE(once.out.find("no notification service"), std::string::npos) << once.out;
  EXPECT_EQ(bytes_of(month_file()), typed);
  const hosttest::Result later = mirvo("wait 61s\nauto-answer 1\n", "2025-03-12 14:05:00");
  EXPECT_NE(later.out.find("Tandl"), std::string::npos) << "Mirvo did not announce it";
}

// The service killed by the kernel at each file system call of marking the alarm: the day
// file is as before or as after, never anything else.
TEST_F(AlarmService, KilledAtEveryCallOfTheMarkingTheDayFileIsBeforeOrAfter) {
  if (!hosttest::on_path("strace")) GTEST_SKIP() << "strace is not installed (package strace)";
  ASSERT_EQ(mirvo(kTypeTheAlarm, "2025-03-12 13:50:00").status, 0);
  const fs::path base = dir_.path() / "base";
  fs::copy(drive_, base, fs::copy_options::recursive);
  const std::string before = bytes_of(month_file());
  auto once = [&](const fs::path &drive, const std::vector<std::string> &strace) {
    std::vector<std::string> argv = strace;
    for (const std::string &a :
         {std::string(kAlarms), std::string("--drive"), drive.string(), std::string("--clock"),
          std::string("2025-03-12 14:00:30"), std::string("--once"), std::string("--no-tune")})
      argv.push_back(a);
    return hosttest::run(argv, service_env(), 60);
  };
  auto fresh = [&](int n) {
    const fs::path d = dir_.path() / ("drive-" + std::to_string(n));
    fs::remove_all(d);
    fs::copy(base, d, fs::copy_options::recursive);
    return d;
  };
  const fs::path traced = fresh(0);
  const fs::path trace = dir_.path() / "trace.txt";
  ASSERT_EQ(once(traced, {"strace", "-f", "-o", trace.string()}).status, 0);
  const std::string after = bytes_of(traced / "ZODIREDE" / "AGENDAS" / kMonthFile);
  ASSERT_NE(after, before);

  // The calls from the lock taken for the mark to the line that says the alarm was given.
  const std::set<std::string> file_calls = {
      "openat",   "openat2", "open",       "close",     "read",      "pread64",    "write",
      "pwrite64", "lseek",   "newfstatat", "fstat",     "statx",     "getdents64", "renameat2",
      "unlinkat", "mkdirat", "flock",      "ftruncate", "utimensat", "fsync"};
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  int lock_opens = 0;
  bool marking = false;
  std::istringstream lines(hosttest::read_text(trace));
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find_first_not_of(' ', line.find(' ')); // "PID  call(...)"
    const auto paren = line.find('(', start);
    if (start == std::string::npos || paren == std::string::npos) continue;
    const std::string name = line.substr(start, paren - start);
    const int number = ++seen[name];
    if (name == "openat" && line.find(".mirvo-lock") != std::string::npos && ++lock_opens == 2)
      marking = true;
    if (!marking) continue;
    if (name == "write" && line.find("mirvo-alarms: ") != std::string::npos) break;
    if (file_calls.count(name)) calls.emplace_back(name, number);
  }
  ASSERT_GT(calls.size(), 4u);

  int as_before = 0, as_after = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto &[call, when] = calls[i];
    SCOPED_TRACE(call + " #" + std::to_string(when));
    const fs::path d = fresh(static_cast<int>(i) + 1);
    once(d, {"strace", "-f", "-o", "/dev/null", "-e",
             "inject=" + call + ":signal=KILL:when=" + std::to_string(when)});
    const std::string now = bytes_of(d / "ZODIREDE" / "AGENDAS" / kMonthFile);
    EXPECT_TRUE(now == before || now == after) << "the day file is damaged";
    (now == before ? as_before : as_after) += 1;
  }
  EXPECT_GT(as_before, 0);
  std::printf("%zu kill points: %d as before, %d as after\n", calls.size(), as_before, as_after);
}

// While Mirvo runs on the drive (the real window, under Xvfb) the service is silent at the
// alarm's minute: Mirvo announces it.
TEST_F(AlarmService, IsSilentWhileMirvoRuns) {
  if (!hosttest::on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  ASSERT_EQ(mirvo(kTypeTheAlarm, "2025-03-12 13:50:00").status, 0);
  const hosttest::XDisplay x(dir_.path() / "xvfb.log");
  ASSERT_TRUE(x.up()) << hosttest::read_text(dir_.path() / "xvfb.log");
  hosttest::Background window({hosttest::mirvo_binary(), "--scale", "1", "--drive",
                               "C=" + drive_.string(), "--clock", "2025-03-12 13:59:58"},
                              {{"DISPLAY", x.env().at("DISPLAY")},
                               {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                               {"SDL_AUDIODRIVER", "dummy"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                              dir_.path() / "window.log");
  // The window has the drive once its lock file names it.
  const fs::path lock = drive_ / ".mirvo-lock";
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hosttest::read_text(lock).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(hosttest::read_text(lock).empty())
      << hosttest::read_text(dir_.path() / "window.log");

  const fs::path log = dir_.path() / "alarms.log";
  hosttest::Background alarms(
      {kAlarms, "--drive", drive_.string(), "--clock", "2025-03-12 13:59:58", "--no-tune"},
      service_env(), log);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hosttest::read_text(log).find("a Mirvo has the drive") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(hosttest::read_text(log).find("a Mirvo has the drive"), std::string::npos)
      << hosttest::read_text(log);
  // Past the minute on both clocks, and a little more: nothing from the service.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_TRUE(service_->received().empty()) << service_->received()[0].body;
  EXPECT_TRUE(window.running());
  EXPECT_EQ(alarms.end_with(SIGTERM, 20), 0);
}

TEST(AlarmServiceUnit, PassesSystemdAnalyzeVerify) {
#ifndef MIRVO_ALARMS_UNIT
  GTEST_SKIP() << "built without the unit";
#else
  if (!hosttest::on_path("systemd-analyze")) GTEST_SKIP() << "no systemd-analyze (package systemd)";
  hosttest::TempDir dir;
  // The unit as installed names the installed program; here, the one just built.
  std::string unit = hosttest::read_text(MIRVO_ALARMS_UNIT);
  const auto exec = unit.find("ExecStart=");
  ASSERT_NE(exec, std::string::npos);
  unit.replace(exec, unit.find('\n', exec) - exec, std::string("ExecStart=") + kAlarms);
  const fs::path file = dir.write("mirvo-alarms.service", unit);
  const hosttest::Result r = hosttest::run({"systemd-analyze", "--user", "verify", file.string()},
                                           {{"XDG_RUNTIME_DIR", dir.path().string()}}, 60);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find(file.filename().string()), std::string::npos) << r.err;
#endif
}

} // namespace
