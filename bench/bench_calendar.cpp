// Calendar benchmarks: storing and loading a full day page, a day step of the day page
// dialog, calendar_setup with six agendas, and the raw host file calls that a load and a
// store make, measured in the same run for comparison.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "calendar/dates.h"
#include "calendar/objects.h"
#include "calendar/storage.h"
#include "calendar/window.h"
#include "resource/resource.h"
#include "shell/helpers.h"
#include "tests/support/harness.h"

using namespace shell;
using namespace calendar;

namespace {

// One started program for all benchmarks: 17 May 1990, six agendas in use. It is ended
// in main, before the program's static state goes away.
std::optional<harness::Session> g_bench_session;

harness::Session &session() {
  if (!g_bench_session) {
    harness::Options options;
    options.clock = {1990, 5, 17, 10, 15, 0, 0};
    g_bench_session.emplace(options);
    g_bench_session->start();
    g_bench_session->run([] {
      for (int i = 1; i < 6; ++i)
        g_storage.settings.entries[i].in_use = 1;
      write_settings();
    });
  }
  return *g_bench_session;
}

void fill_full_page() {
  OBJECT *page = g_trees.day_page_dialog;
  for (int i = 0; i < 6; ++i)
    obj_text_set(page, static_cast<WORD>(calobj::kFirstNote + i),
                 "En fuld notatlinje med nioghalvtreds tegn, helt ud til enden");
  for (int i = 0; i < 11; ++i) {
    obj_text_set(page, static_cast<WORD>(calobj::kFirstAppointment + i),
                 "Tredive tegn i aftalelinjen!!");
    obj_text_set(page, static_cast<WORD>(calobj::kFirstAlarm + i), "0755");
  }
  for (int i = 0; i < 3; ++i)
    obj_text_set(page, static_cast<WORD>(calobj::kFirstReminder + i), "1230");
}

void BM_StoreDayPage(benchmark::State &state) {
  session().run([&] {
    fill_full_page();
    for (auto _ : state)
      benchmark::DoNotOptimize(access_day_page(1990, 4, 17, 1, 0));
  });
}
BENCHMARK(BM_StoreDayPage)->UseRealTime();

void BM_LoadDayPage(benchmark::State &state) {
  session().run([&] {
    fill_full_page();
    access_day_page(1990, 4, 17, 1, 0);
    for (auto _ : state)
      benchmark::DoNotOptimize(access_day_page(1990, 4, 17, 1, 1));
  });
}
BENCHMARK(BM_LoadDayPage)->UseRealTime();

// Loading a day of a month that has no file, in an AGENDAS folder with 0 or 10,000 other
// files that have not changed for a while (the open that fails must not cost a reading of
// the folder).
void BM_LoadDayOfMonthWithoutFile(benchmark::State &state) {
  const auto agendas = session().drive() / "ZODIREDE" / "AGENDAS";
  const int others = static_cast<int>(state.range(0));
  for (int i = 0; i < others; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ZZ%06d", i);
    std::ofstream(agendas / name) << "x";
  }
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, agendas.c_str(), times, 0);
  session().run([&] {
    for (auto _ : state)
      benchmark::DoNotOptimize(access_day_page(1991, 0, 17, 1, 1));
  });
  for (int i = 0; i < others; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ZZ%06d", i);
    std::filesystem::remove(agendas / name);
  }
}
BENCHMARK(BM_LoadDayOfMonthWithoutFile)->Arg(0)->Arg(10000)->UseRealTime();

// What the day page dialog does between two form_do calls when the next day is chosen:
// store the page, step the day, lay the grid out, load the next page. Every day of May 1990
// holds a full page; the step goes round the month.
void BM_DayStep(benchmark::State &state) {
  session().run([&] {
    fill_full_page();
    for (WORD d = 1; d <= 31; ++d)
      access_day_page(1990, 4, d, 1, 0);
    WORD day = 1;
    g_dates.shown_year = 1990;
    g_dates.shown_month = 4;
    access_day_page(1990, 4, day, 1, 1);
    for (auto _ : state) {
      read_alarm_times(g_window.after);
      rearm_changed_alarms();
      access_day_page(g_dates.shown_year, g_dates.shown_month, day, 1, 0);
      if (++day > g_dates.month_length[g_dates.shown_month]) day = 1;
      layout_month_grid(g_dates.shown_year);
      access_day_page(g_dates.shown_year, g_dates.shown_month, day, 1, 1);
      read_alarm_times(g_window.before);
    }
  });
}
BENCHMARK(BM_DayStep)->UseRealTime();

void BM_CalendarSetupSixAgendas(benchmark::State &state) {
  session().run([&] {
    fill_full_page();
    for (WORD a = 1; a <= 6; ++a)
      access_day_page(1990, 4, 17, a, 0);
    for (auto _ : state)
      calendar_setup();
  });
}
BENCHMARK(BM_CalendarSetupSixAgendas)->UseRealTime();

// [SECTION] The same file calls straight on the host

std::string host_file() {
  return session().file("ZODIREDE\\AGENDAS\\01990590").string();
}

void BM_RawHostLoad(benchmark::State &state) {
  session().run([] {
    fill_full_page();
    access_day_page(1990, 4, 17, 1, 0);
  });
  std::string name = host_file();
  unsigned char directory[64], record[809];
  for (auto _ : state) {
    int fd = ::open(name.c_str(), O_RDWR);
    benchmark::DoNotOptimize(::read(fd, directory, sizeof directory));
    ::lseek(fd, 64, SEEK_SET);
    benchmark::DoNotOptimize(::read(fd, record, sizeof record));
    ::close(fd);
  }
}
BENCHMARK(BM_RawHostLoad)->UseRealTime();

void BM_RawHostStore(benchmark::State &state) {
  session().run([] {
    fill_full_page();
    access_day_page(1990, 4, 17, 1, 0);
  });
  std::string name = host_file();
  unsigned char directory[64], record[809];
  std::memset(record, 0x55, sizeof record);
  for (auto _ : state) {
    int fd = ::open(name.c_str(), O_RDWR);
    benchmark::DoNotOptimize(::read(fd, directory, sizeof directory));
    ::lseek(fd, 64, SEEK_SET);
    benchmark::DoNotOptimize(::write(fd, record, sizeof record));
    ::lseek(fd, 0, SEEK_SET);
    benchmark::DoNotOptimize(::write(fd, directory, sizeof directory));
    ::close(fd);
  }
}
BENCHMARK(BM_RawHostStore)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_bench_session.reset();
  return 0;
}
