// mirvo-data sync killed by the kernel (strace's signal injection) at each file system call
// of one sync that changes everything a sync can change (both ways, deletions, new items, a
// conflict), then run again: at the kill the drive's agenda, its card file and every vdir
// item are each as before or as after the sync, and the sync run again ends exactly where an
// unbroken one does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "mirvo_data/read_ical.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

const std::set<std::string> kFileCalls = {
    "openat", "open",       "close",  "read",      "pread64",   "write",     "pwrite64",
    "lseek",  "newfstatat", "fstat",  "stat",      "lstat",     "statx",     "getdents64",
    "unlink", "unlinkat",   "rename", "renameat",  "renameat2", "ftruncate", "fsync",
    "mkdir",  "mkdirat",    "flock",  "fdatasync", "readlink"};

constexpr const char *kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

bool on_path(const std::string &program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A vdir as its items: file name -> text without the lines that differ from run to run.
std::map<std::string, std::string> items(const fs::path &vdir) {
  std::map<std::string, std::string> out;
  for (const auto &e : fs::directory_iterator(vdir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') continue;
    std::istringstream in(read_text(e.path()));
    std::string kept;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("UID:", 0) != 0 && line.rfind("DTSTAMP:", 0) != 0 &&
          line.rfind("REV:", 0) != 0)
        kept += line + "\n";
    out[name] = kept;
  }
  return out;
}

std::multiset<std::string> contents(const std::map<std::string, std::string> &m) {
  std::multiset<std::string> out;
  for (const auto &[name, text] : m)
    out.insert(text);
  return out;
}

struct World {
  fs::path root;
  fs::path drive() const { return root / "drive"; }
  fs::path cal() const { return root / "cal"; }
  fs::path book() const { return root / "book"; }
  // The pairs, and their vdirs as paired by this user (whose configuration lies beside the
  // world, where a copy of the world over it leaves it).
  void write_pairs() const {
    write_text(drive() / ".mirvo-sync" / "pairs", "agenda STANDARD\t" + cal().string() +
                                                      "\ncards STANDARD\t" + book().string() +
                                                      "\n");
    const fs::path config = root.parent_path() / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    fs::create_directories(config / "mirvo");
    write_text(config / "mirvo" / "sync-vdirs",
               fs::canonical(cal()).string() + "\n" + fs::canonical(book()).string() + "\n");
  }
  std::string agenda() const {
    return run_tool({"agenda", "STANDARD", "--drive", drive().string()}).out;
  }
  std::string cards() const {
    return run_tool({"cards", "STANDARD", "--drive", drive().string()}).out;
  }
};

// Every run starts from the same copy at the same place: the state of a pair names its vdir,
// and a sync with another vdir would pair rather than delete.
void copy_world(const fs::path &from, const fs::path &to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const char *part : {"drive", "cal", "book"})
    fs::copy(from / part, to / part, fs::copy_options::recursive);
}

std::vector<std::string> sync_args(const World &w) {
  return {MIRVO_DATA_BINARY, "sync", "--drive", w.drive().string()};
}

// The kill points are shared out over this many cases, which ctest runs side by side: case k
// stops at the calls whose position in the list is k modulo this number.
constexpr int kShares = 4;

class SyncKill : public ::testing::TestWithParam<int> {};

TEST_P(SyncKill, AtEveryFileSystemCallEachFileIsBeforeOrAfterAndTheNextSyncFinishes) {
  if (!on_path("strace")) GTEST_SKIP() << "strace is not installed (package strace)";
  const int share = GetParam();
  TempDir scratch;
  World base{scratch.path() / "base"};
  fs::create_directories(base.drive() / "ZODIREDE" / "KARTOTEK");
  fs::create_directories(base.drive() / "ZODIREDE" / "AGENDAS");
  fs::create_directories(base.cal());
  fs::create_directories(base.book());
  write_bytes(base.drive() / "ZODIREDE" / "AGENDAS" / "00000100", settings_file({"STANDARD"}));
  write_bytes(base.drive() / "ZODIREDE" / "KARTOTEK" / "INFOFILE", infofile({"STANDARD"}));

  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int y = 0, m = 0, d = 0;
  mirvo_data::civil_from_days(
      mirvo_data::days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + 40, y, m, d);
  char month_file[16];
  std::snprintf(month_file, sizeof month_file, "0199%02d%02d", m, y % 100);
  const fs::path agenda = base.drive() / "ZODIREDE" / "AGENDAS" / month_file;
  const fs::path kartotek = base.drive() / "ZODIREDE" / "KARTOTEK";
  auto put_agenda = [&](const std::vector<std::string> &lines, const std::string &note) {
    DaySpec p;
    p.day = 12;
    for (std::size_t s = 0; s < lines.size(); ++s)
      p.appointments[s] = lines[s];
    p.notes[0] = note;
    write_bytes(agenda, agenda_file({p}));
  };
  auto put_cards = [&](const std::vector<CardSpec> &cards, std::size_t records,
                       const std::vector<std::uint16_t> &free) {
    write_bytes(kartotek / "STANDARD.NDX", index_file(cards));
    write_bytes(kartotek / "STANDARD.DTA", data_file(cards, records));
    write_bytes(kartotek / "STANDARD.FRE", free_file(free));
  };
  put_agenda({"", "", "Alpha", "Beta", "Gamma", "Delta"}, "Note 1");
  put_cards({{"Berg", 3, {"11"}},
             {"Hansen", 0, {"22", "Vej 1"}},
             {"Jensen", 1, {"33"}},
             {"Olsen", 2, {"44"}}},
            4, {});
  base.write_pairs();
  Ran first = run_program(sync_args(base), scratch.path());
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  ASSERT_EQ(items(base.cal()).size(), 5u);
  ASSERT_EQ(items(base.book()).size(), 4u);

  // Both sides change: on the drive Alpha is edited, Beta deleted, Epsilon new, Hansen's line
  // edited, Olsen deleted and Nielsen new; in the vdirs Alpha is edited too (a conflict),
  // Gamma edited, Delta deleted, Foxtrot new, Jensen edited, Berg deleted and Pedersen new.
  put_agenda({"", "", "Alpha 2", "", "Gamma", "Delta", "", "Epsilon"}, "Note 1");
  put_cards({{"Berg", 3, {"11"}},
             {"Hansen", 4, {"22", "Vej 2"}},
             {"Jensen", 1, {"33"}},
             {"Nielsen", 2, {"55"}}},
            5, {0});
  auto edit = [&](const fs::path &vdir, const std::string &from, const std::string &to) {
    for (const auto &[name, text] : items(vdir))
      if (text.find(from) != std::string::npos) {
        std::string all = read_text(vdir / name);
        if (to.empty()) {
          fs::remove(vdir / name);
          return;
        }
        all.replace(all.find(from), from.size(), to);
        write_text(vdir / name, all);
        return;
      }
    FAIL() << from << " is in no item of " << vdir;
  };
  edit(base.cal(), "SUMMARY:Alpha", "SUMMARY:Alpha server");
  edit(base.cal(), "SUMMARY:Gamma", "SUMMARY:Gamma 2");
  edit(base.cal(), "SUMMARY:Delta", "");
  char day12[16];
  std::snprintf(day12, sizeof day12, "%04d%02d12", y, m);
  write_text(base.cal() / "fox.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:fox\r\n"
             "DTSTAMP:20240101T000000Z\r\nDTSTART:" +
                 std::string(day12) +
                 "T160000\r\nDURATION:PT1H\r\nSUMMARY:Foxtrot\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  edit(base.book(), "NOTE:33", "NOTE:33 00");
  edit(base.book(), "FN:Berg", "");
  write_text(base.book() / "ped.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ped\r\nFN:Pedersen\r\nTEL:66\r\nEND:VCARD\r\n");

  const std::string agenda_before = base.agenda(), cards_before = base.cards();
  const auto cal_before = items(base.cal()), book_before = items(base.book());
  const fs::path stash = scratch.path() / "stash";
  copy_world(base.root, stash);

  // An unbroken sync, and the one after it, which finds nothing left to do.
  const World &ref = base;
  copy_world(stash, ref.root);
  Ran once = run_program(sync_args(ref), scratch.path());
  ASSERT_EQ(once.status, 0) << once.out << once.err;
  const std::string agenda_after = ref.agenda(), cards_after = ref.cards();
  const auto cal_after = items(ref.cal()), book_after = items(ref.book());
  ASSERT_NE(agenda_after, agenda_before);
  ASSERT_NE(cards_after, cards_before);
  Ran twice = run_program(sync_args(ref), scratch.path());
  ASSERT_EQ(twice.status, 0) << twice.err;
  for (const char *pair : {"agenda STANDARD: ", "card file STANDARD: "})
    EXPECT_NE(twice.out.find(std::string(pair) + "0 to the vdir (0 new), 0 to the drive (0 new), "
                                                 "0 deleted in the vdir, 0 deleted on the drive"),
              std::string::npos)
        << twice.out;
  EXPECT_EQ(ref.agenda(), agenda_after);
  EXPECT_NE(agenda_after.find("Alpha 2"), std::string::npos) << agenda_after;
  EXPECT_NE(agenda_after.find("Alpha server"), std::string::npos) << agenda_after;

  // The calls of the sync from the lock on, from a traced run.
  const World &traced = base;
  copy_world(stash, traced.root);
  const fs::path trace = scratch.path() / "trace.txt";
  // A leak check at the end cannot trace a process that strace traces already.
  std::vector<std::string> args = {"env", kNoLeakCheck, "strace", "-o", trace.string()};
  for (const std::string &a : sync_args(traced))
    args.push_back(a);
  ASSERT_EQ(run_program(args, scratch.path()).status, 0);
  std::vector<std::pair<std::string, int>> calls;
  {
    std::map<std::string, int> seen;
    std::istringstream lines(read_text(trace));
    bool locked = false;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t paren = line.find('(');
      if (paren == std::string::npos || line.rfind("+++", 0) == 0) continue;
      const std::string name = line.substr(0, paren);
      const int number = ++seen[name];
      locked = locked || name == "flock";
      if (locked && kFileCalls.count(name)) calls.emplace_back(name, number);
    }
  }
  ASSERT_GT(calls.size(), 50u);

  int as_before = 0, as_after = 0;
  int stopped = 0;
  for (std::size_t i = static_cast<std::size_t>(share); i < calls.size(); i += kShares) {
    ++stopped;
    const auto &[call, when] = calls[i];
    const std::string at = call + " #" + std::to_string(when);
    SCOPED_TRACE("killed at " + at);
    const World &w = base;
    copy_world(stash, w.root);
    std::vector<std::string> kill = {"env",
                                     kNoLeakCheck,
                                     "strace",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=" + call,
                                     "-e",
                                     "inject=" + call +
                                         ":signal=KILL:when=" + std::to_string(when)};
    for (const std::string &a : sync_args(w))
      kill.push_back(a);
    Ran killed = run_program(kill, scratch.path());
    EXPECT_EQ(killed.status, 128 + 9) << at << " was not reached: " << killed.err;

    const std::string a = w.agenda(), c = w.cards();
    EXPECT_TRUE(a == agenda_before || a == agenda_after) << a;
    EXPECT_TRUE(c == cards_before || c == cards_after) << c;
    as_before += a == agenda_before && c == cards_before;
    as_after += a == agenda_after && c == cards_after;
    for (const auto &[vdir, before, after] : {std::tuple{w.cal(), &cal_before, &cal_after},
                                              std::tuple{w.book(), &book_before, &book_after}}) {
      const std::multiset<std::string> made = contents(*after);
      for (const auto &[name, text] : items(vdir)) {
        auto b = before->find(name);
        auto f = after->find(name);
        const bool ok = (b != before->end() && b->second == text) ||
                        (f != after->end() && f->second == text) ||
                        (b == before->end() && made.count(text));
        EXPECT_TRUE(ok) << name << " holds neither its text before nor after:\n" << text;
      }
    }

    Ran again = run_program(sync_args(w), scratch.path());
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(w.agenda(), agenda_after);
    EXPECT_EQ(w.cards(), cards_after);
    EXPECT_EQ(contents(items(w.cal())), contents(cal_after));
    EXPECT_EQ(contents(items(w.book())), contents(book_after));
    Ran check = run_tool({"check", "--drive", w.drive().string()});
    EXPECT_EQ(check.status, 0) << check.out;
    if (HasFailure()) break;
  }
  std::printf("[ figures  ] sync, share %d of %d: killed at %d of %zu calls: %d as before, %d as "
              "after\n",
              share + 1, kShares, stopped, calls.size(), as_before, as_after);
}

INSTANTIATE_TEST_SUITE_P(Shares, SyncKill, ::testing::Range(0, kShares),
                         [](const ::testing::TestParamInfo<int> &param) {
                           return std::to_string(param.param + 1) + "of" + std::to_string(kShares);
                         });

} // namespace
} // namespace tools_test
