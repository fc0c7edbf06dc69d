// The real program killed by the kernel (strace's signal injection) at each file system call
// of an operation, then started again for a further change: the user's data are as before or
// as after the operation, the further change works, and no file is left damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/program.h"
#include "tests/reliability/user_data.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace {

using hosttest::TempDir;
namespace fs = std::filesystem;

constexpr const char *kClock = "1990-05-17 10:15:00";

// The system calls that touch files, folders or descriptors.
const std::set<std::string> kFileCalls = {
    "openat", "open",       "close",   "read",     "pread64",   "write",     "pwrite64",
    "lseek",  "newfstatat", "fstat",   "stat",     "lstat",     "statx",     "getdents64",
    "unlink", "unlinkat",   "rename",  "renameat", "renameat2", "ftruncate", "utimensat",
    "fchmod", "mkdir",      "mkdirat", "flock",    "fallocate", "readlink"};

struct Scenario {
  const char *name;
  const char *id;     // the test case's name
  bool settings;      // the drive starts with the calendar's settings file
  std::string setup;  // run once to make the drive the scenario starts on
  std::string before; // steps before the operation, not stopped
  std::string open;   // the operation up to its last step (a dialog filled in, say)
  std::string commit; // the step that does it: stopped at each of its calls
  std::string later;  // after a restart: a further change that must work
};

const Scenario kScenarios[] = {
    {"the first add of a new card file", "FirstAddOfANewCardFile", true,
     "desk \"  Redozevu\"\nmenu \"Kort\" \"Nyt\"\ntype \"Anna\"\nkey Return\n",
     "desk \"  Redozevu\"\nmenu \"Filer\" \"Nyt\"\ntype \"KUNDER\"\nkey Return\n",
     "menu \"Kort\" \"Nyt\"\ntype \"Mette\"\n", "key Return\n",
     "desk \"  Redozevu\"\nmenu \"Filer\" \"KUNDER\"\nmenu \"Kort\" \"Nyt\"\ntype \"Bent\"\n"
     "key Return\nmenu \"Kort\" \"Slet\"\nclick-object card-title-dialog 2\n"},
    {"the first day page of a new month", "FirstDayPageOfANewMonth", true, "desk \"  Duzaveze\"\n",
     "desk \"  Duzaveze\"\n", "click-object calendar-window-form 28\ntype \"Tandlaege\"\n",
     "click-object day-page-dialog 47\n",
     "desk \"  Duzaveze\"\nclick-object calendar-window-form 29\ntype \"Frokost\"\n"
     "click-object day-page-dialog 47\n"},
    // On a drive without its settings file: the first agenda makes it.
    {"the first agenda", "FirstAgenda", false, "", "desk \"  Duzaveze\"\n",
     "menu \"Filer\" \"Nyt\"\ntype \"PRIVAT\"\n", "key Return\n",
     "desk \"  Duzaveze\"\nmenu \"Filer\" \"Nyt\"\ntype \"ARBEJDE\"\nkey Return\n"},
};

// The kill points of a scenario are shared out over this many cases, so that ctest runs them
// side by side: case k of a scenario stops at the calls whose position in the list is k modulo
// this number.
constexpr int kShares = 3;

struct KillCase {
  int scenario;
  int share;
};

void PrintTo(const KillCase &kc, std::ostream *os) {
  *os << kc.scenario << "/" << kc.share;
}

class RealKill : public ::testing::TestWithParam<KillCase> {
protected:
  void SetUp() override {
    if (!hosttest::on_path("strace")) GTEST_SKIP() << "strace is not installed (package strace)";
    if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  }

  // Runs the program on `drive` with `script`, under strace when `strace` is not empty.
  hosttest::Result run(const fs::path &drive, const std::string &script,
                       const std::vector<std::string> &strace = {}) {
    fs::path file = dir_.write("script-" + std::to_string(++scripts_) + ".txt", script);
    std::vector<std::string> argv = strace;
    for (const std::string &a :
         {hosttest::mirvo_binary(), std::string("--headless"), std::string("--script"),
          file.string(), std::string("--drive"), "C=" + drive.string(), std::string("--clock"),
          std::string(kClock)})
      argv.push_back(a);
    // A leak check at the end cannot trace a process that strace traces already.
    std::map<std::string, std::string> env;
    if (!strace.empty()) env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    return hosttest::run(argv, env, 60);
  }

  // A copy of `from` as a fresh drive.
  fs::path drive_from(const fs::path &from) {
    fs::path to = dir_.path() / ("drive-" + std::to_string(++drives_));
    fs::copy(from, to, fs::copy_options::recursive);
    return to;
  }

  // What the user keeps on `drive`, as a fresh start of the program finds it.
  static reliability::UserData user_data(const fs::path &drive) {
    reliability::SavedDrive saved;
    reliability::copy_folder(drive / "ZODIREDE", saved.folder());
    return reliability::data_after_fresh_start(saved);
  }

  TempDir dir_;
  int scripts_ = 0, drives_ = 0;
};

// The calendar's settings file with its first agenda, as the program writes it.
void write_settings_file(const fs::path &drive) {
  std::string bytes(80, '\0');
  const char names[6][9] = {"STANDARD", "AGENDA 2", "AGENDA 3", "AGENDA 4", "AGENDA 5", "AGENDA 6"};
  for (int i = 0; i < 6; ++i) {
    bytes.replace(static_cast<std::size_t>(8 + 12 * i), 8, names[i]);
    bytes[static_cast<std::size_t>(8 + 12 * i + 9)] = i == 0 ? 1 : 0;
  }
  std::ofstream(drive / "ZODIREDE" / "AGENDAS" / "00000100", std::ios::binary) << bytes;
}

// The calls between the two markers of a traced run, each as its name and its number among
// the calls of that name since the start (strace's "when").
std::vector<std::pair<std::string, int>> calls_between_markers(const std::string &trace,
                                                               const std::string &first,
                                                               const std::string &second) {
  std::vector<std::pair<std::string, int>> out;
  std::map<std::string, int> seen;
  std::istringstream lines(trace);
  enum { Before, InFirstMarker, Between } state = Before;
  std::string marker_fd;
  for (std::string line; std::getline(lines, line);) {
    std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0)
      continue;
    std::string name = line.substr(0, paren);
    int number = ++seen[name];
    if (state == Before && line.find(first) != std::string::npos) {
      marker_fd = line.substr(line.rfind("= ") + 2);
      state = InFirstMarker;
      continue;
    }
    if (state == InFirstMarker) {
      // The marker's own screenshot ends with the close of its file, and its line out.
      if (name == "close" && line.find("close(" + marker_fd + ")") == 0) state = Between;
      continue;
    }
    if (state == Between) {
      if (line.find(second) != std::string::npos) break;
      if (name == "write" && line.find("write(1,") == 0) continue;
      if (kFileCalls.count(name)) out.emplace_back(name, number);
    }
  }
  return out;
}

TEST_P(RealKill, AtEveryFileSystemCallTheUserKeepsBeforeOrAfterAndWorksOn) {
  const KillCase kc = GetParam();
  const Scenario &sc = kScenarios[kc.scenario];
  {
    SCOPED_TRACE(sc.name);
    fs::path base = dir_.make_drive("base");
    if (sc.settings) write_settings_file(base);
    if (!sc.setup.empty()) {
      ASSERT_EQ(run(base, sc.setup).status, 0);
    }
    const std::string mark1 = (dir_.path() / "MARK1.png").string();
    const std::string mark2 = (dir_.path() / "MARK2.png").string();
    const std::string script =
        sc.before + sc.open + "shot " + mark1 + "\n" + sc.commit + "shot " + mark2 + "\n";

    // The two outcomes the user may keep: without the operation, and with it; each
    // followed by the further change.
    fs::path without = drive_from(base), with = drive_from(base);
    ASSERT_EQ(run(without, sc.before).status, 0);
    ASSERT_EQ(run(without, sc.later).status, 0);
    hosttest::Result done = run(with, script);
    ASSERT_EQ(done.status, 0) << done.err;
    ASSERT_EQ(run(with, sc.later).status, 0);
    const reliability::UserData before = user_data(without), after = user_data(with);
    ASSERT_NE(before, after);
    ASSERT_TRUE(after.broken.empty()) << after.describe();

    // The calls of the operation, from a traced run.
    fs::path traced = drive_from(base);
    fs::path trace_file = dir_.path() / "trace.txt";
    ASSERT_EQ(run(traced, script, {"strace", "-o", trace_file.string()}).status, 0);
    auto calls = calls_between_markers(hosttest::read_text(trace_file), mark1, mark2);
    ASSERT_GT(calls.size(), 5u);

    int as_before = 0, as_after = 0, stopped = 0;
    for (std::size_t i = static_cast<std::size_t>(kc.share); i < calls.size(); i += kShares) {
      const auto &[call, when] = calls[i];
      ++stopped;
      const std::string at = call + " #" + std::to_string(when);
      fs::path drive = drive_from(base);
      hosttest::Result killed =
          run(drive, script,
              {"strace", "-o", "/dev/null", "-e", "trace=" + call, "-e",
               "inject=" + call + ":signal=KILL:when=" + std::to_string(when)});
      EXPECT_EQ(killed.status, 128 + 9) << at << " was not reached";
      hosttest::Result restarted = run(drive, sc.later);
      EXPECT_EQ(restarted.status, 0)
          << "killed at " << at << ", the further change: " << restarted.out << restarted.err;
      reliability::UserData kept = user_data(drive);
      EXPECT_TRUE(kept == before || kept == after) << "killed at " << at << "\n" << kept.describe();
      EXPECT_EQ(reliability::disk_invariants(drive), std::vector<std::string>{}) << at;
      as_before += kept == before;
      as_after += kept == after;
    }
    std::printf("[ figures  ] %-34s share %d of %d: killed at %d of %zu calls: %d as before, "
                "%d as after\n",
                sc.name, kc.share + 1, kShares, stopped, calls.size(), as_before, as_after);
  }
}

std::vector<KillCase> all_kill_cases() {
  std::vector<KillCase> out;
  for (int s = 0; s < static_cast<int>(std::size(kScenarios)); ++s)
    for (int k = 0; k < kShares; ++k)
      out.push_back({s, k});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RealKill, ::testing::ValuesIn(all_kill_cases()),
                         [](const ::testing::TestParamInfo<KillCase> &param) {
                           return std::string(kScenarios[param.param.scenario].id) + "_" +
                                  std::to_string(param.param.share + 1) + "of" +
                                  std::to_string(kShares);
                         });

} // namespace
