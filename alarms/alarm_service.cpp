// The alarm service: today's alarms from the drive, marking them given, and the wait
// between due times.
//
// [SECTION] index: The drive's files / Today's alarms / Marking / Announcing / The wait
//
// The files are read and written through the DOS stand-in, as the program reads and writes
// them: the same names, the same confinement to the drive, the same record codecs.
#include "alarms/alarm_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <thread>
#include <tuple>

#include "layouts/alarm_rules.h"
#include "platform/core/charset.h"
#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/core/terminal_text.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/host/window/desktop_notifier.h"
#include "platform/host/window/sdl_audio.h"

namespace alarms {
namespace {

using namespace calfile;

// [SECTION] The drive's files

constexpr char kAgendaFolder[] = "C:\\ZODIREDE\\AGENDAS\\";

// "C:\ZODIREDE\AGENDAS\AA99MMYY", or the settings file for agenda 0.
std::string agenda_file(int agenda_number, int year, int month) {
  char name[32];
  if (agenda_number == 0)
    std::snprintf(name, sizeof name, "00000100");
  else
    std::snprintf(name, sizeof name, "%02d99%02d%02d", agenda_number % 100, month % 100,
                  (year % 100 + 100) % 100);
  return std::string(kAgendaFolder) + name;
}

// The settings record as the calendar reads it: the defaults when the file is missing or
// short.
SettingsRecord read_settings() {
  SettingsRecord record;
  const std::string path = agenda_file(0, 0, 0);
  const dos::Result opened = dos::dos_open(path.c_str(), 0);
  if (opened.failed) return record;
  std::uint8_t bytes[kSettingsBytes] = {};
  const dos::Result read = dos::dos_read(opened.value, kSettingsBytes, bytes);
  const bool whole = !read.failed && read.value == kSettingsBytes;
  dos::dos_close(opened.value);
  if (whole) record = decode_settings(bytes);
  if (record.entries[0].in_use == 0) record.entries[0].in_use = 1; // as the calendar reads it
  return record;
}

// One day's record of an agenda file and the slot it is in (-1: the day has no page).
struct Page {
  DayRecord record = empty_day_record();
  int slot = -1;
};

Page read_page(const ServiceOptions &o, int agenda_number, int year, int month, int day) {
  Page page;
  const std::string path = agenda_file(agenda_number, year, month);
  const dos::Result opened = dos::dos_open(path.c_str(), 0);
  if (opened.failed) return page;
  const std::uint16_t handle = opened.value;
  std::uint8_t directory[kDirectoryBytes] = {};
  const dos::Result directory_read = dos::dos_read(handle, kDirectoryBytes, directory);
  if (!directory_read.failed) {
    const SlotDirectory slots =
        decode_directory(std::span<const std::uint8_t>(directory, directory_read.value));
    for (int s = 0; s < kDirectoryEntries && page.slot < 0; ++s)
      if (slots.day[s] == day) page.slot = s;
  }
  if (page.slot >= 0) {
    std::uint8_t bytes[kRecordBytes] = {};
    const bool moved = !dos::dos_seek(handle, slot_offset(page.slot)).failed;
    const dos::Result read =
        moved ? dos::dos_read(handle, kRecordBytes, bytes) : dos::Result{0, true};
    if (read.failed)
      page.slot = -1;
    else
      decode_day_record(std::span<const std::uint8_t>(bytes, read.value), o.key.data(),
                        page.record);
  }
  dos::dos_close(handle);
  return page;
}

// A field of a record as a text: its bytes up to the NUL (a full field has none).
std::string field_text(const char *field, int bytes) {
  return std::string(field, ::strnlen(field, static_cast<std::size_t>(bytes)));
}

std::uint16_t today_stamp(int month, int day) {
  return static_cast<std::uint16_t>(month * 256 + day);
}

// [SECTION] Today's alarms

void collect(const ServiceOptions &o, const SettingsRecord &settings, int year, int month, int day,
             std::uint16_t now, Today &today) {
  char alert[alarm_rules::kAlertBytes];
  for (int i = 0; i < kCatalogueEntries; ++i) {
    if (settings.entries[i].in_use == 0) continue;
    const Page page = read_page(o, i + 1, year, month, day);
    if (page.slot < 0) continue;
    const DayRecord &r = page.record;
    for (int j = 0; j < kAlarmsPerDay; ++j) {
      if (r.given[j] != 0) continue;
      const char *field = j < kSlotsPerDay ? r.alarms[j] : r.reminders[j - kSlotsPerDay];
      const std::uint16_t time = alarm_rules::time_of_text(field);
      if (time == alarm_rules::kNoTime) continue;
      if (j < kSlotsPerDay) {
        const std::string slot = field_text(r.slot_times[j], kTimeFieldBytes);
        const std::string text = field_text(r.appointments[j], kAppointmentFieldBytes);
        // The alert shows the time it comes at: the alarm's own, or now when it is late.
        alarm_rules::slot_alarm_alert(alert, settings.entries[i].name, std::max(time, now),
                                      slot.c_str(), text.c_str());
      } else {
        alarm_rules::reminder_alert(alert, settings.entries[i].name);
      }
      today.pending.push_back(DueAlarm{i, j, time, alert});
    }
  }
  const bool given = alarm_rules::daily_alarm_given(
      settings.given, settings.date_stamp, settings.alarm_time, now, today_stamp(month, day));
  if (settings.enabled != 0 && !given) {
    // The daily alarm's alert names the current agenda: the first, when no Mirvo runs.
    alarm_rules::daily_alarm_alert(alert, settings.entries[0].name,
                                   std::max(settings.alarm_time, now));
    today.pending.push_back(DueAlarm{-1, 0, settings.alarm_time, alert});
  }
}

// [SECTION] Marking

// The drive's lock for one short piece of work; busy() while a Mirvo holds it.
class HeldLock {
public:
  explicit HeldLock(const std::filesystem::path &drive) : fd_(dos::hold_drive_lock(drive)) {}
  ~HeldLock() { dos::release_drive_lock(fd_); }
  HeldLock(const HeldLock &) = delete;
  HeldLock &operator=(const HeldLock &) = delete;
  bool busy() const { return fd_ == dos::kLockBusy; }

private:
  int fd_;
};

bool mark_slot(const ServiceOptions &o, const DueAlarm &a, int year, int month, int day) {
  Page page = read_page(o, a.agenda + 1, year, month, day);
  if (page.slot < 0 || page.record.given[a.alarm] != 0) return false;
  const char *field = a.alarm < kSlotsPerDay ? page.record.alarms[a.alarm]
                                             : page.record.reminders[a.alarm - kSlotsPerDay];
  if (alarm_rules::time_of_text(field) != a.time) return false;
  page.record.given[a.alarm] = alarm_rules::kGivenMark;
  // The whole record in one write at its slot, as the calendar stores a page.
  std::uint8_t bytes[kRecordBytes];
  encode_day_record(page.record, o.key.data(), bytes);
  const std::string path = agenda_file(a.agenda + 1, year, month);
  const dos::Result opened = dos::dos_open(path.c_str(), 2);
  if (opened.failed) return true; // a read-only file: announced once while the service runs
  const std::uint16_t handle = opened.value;
  if (!dos::dos_seek(handle, slot_offset(page.slot)).failed)
    static_cast<void>(dos::dos_write(handle, kRecordBytes, bytes));
  dos::dos_close(handle);
  return true;
}

bool mark_daily(int month, int day, std::uint16_t now, std::uint16_t time) {
  SettingsRecord settings = read_settings();
  if (settings.enabled == 0 || settings.alarm_time != time ||
      alarm_rules::daily_alarm_given(settings.given, settings.date_stamp, settings.alarm_time, now,
                                     today_stamp(month, day)))
    return false;
  settings.given = 1;
  settings.date_stamp = today_stamp(month, day);
  std::uint8_t bytes[kSettingsBytes];
  encode_settings(settings, bytes);
  // Overwritten in place with one write, as the calendar writes it.
  const std::string path = agenda_file(0, 0, 0);
  dos::Result opened = dos::dos_open(path.c_str(), 2);
  if (opened.error() == dos::ERROR_FILE_NOT_FOUND) opened = dos::dos_create(path.c_str(), 0);
  if (opened.failed) return true;
  static_cast<void>(dos::dos_write(opened.value, kSettingsBytes, bytes));
  dos::dos_close(opened.value);
  return true;
}

} // namespace

Today read_today(const ServiceOptions &o, int year, int month, int day, std::uint16_t now) {
  Today today;
  HeldLock lock(o.drive);
  if (lock.busy()) return today;
  today.read = true;
  collect(o, read_settings(), year, month, day, now, today);
  return today;
}

bool mark_given(const ServiceOptions &o, const DueAlarm &a, int year, int month, int day,
                std::uint16_t now) {
  HeldLock lock(o.drive);
  if (lock.busy()) return false;
  return a.agenda < 0 ? mark_daily(month, day, now, a.time) : mark_slot(o, a, year, month, day);
}

void notification_text(const std::string &alert, std::string &summary, std::string &body) {
  summary.clear();
  body.clear();
  // The text between the alert's second "[" and its "]", line by line.
  const auto open = alert.find('[', 1);
  const auto close = open == std::string::npos ? open : alert.find(']', open);
  const std::string text =
      open == std::string::npos ? alert : alert.substr(open + 1, close - open - 1);
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto bar = std::min(text.find('|', start), text.size());
    std::string line = charset::to_utf8(text.substr(start, bar - start));
    start = bar + 1;
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    if (summary.empty())
      summary = line;
    else
      body += (body.empty() ? "" : "\n") + line;
  }
  if (summary.empty()) summary = "Mirvo";
}

namespace {

// [SECTION] Announcing

volatile sig_atomic_t g_end = 0;
int g_wake_pipe[2] = {-1, -1};

void on_end_signal(int) {
  g_end = 1;
  const char byte = 1;
  ssize_t ignored = ::write(g_wake_pipe[1], &byte, 1);
  (void)ignored;
}

void play_tune(host::SdlAudio &audio, const alarm_rules::TuneNote *tune) {
  const alarm_rules::TuneNote *note = tune;
  for (; note->frequency != 0 && g_end == 0; ++note) {
    audio.play(sound::Event{sound::Event::Note, note->frequency, note->ticks, 0});
    std::this_thread::sleep_for(
        std::chrono::milliseconds((note->ticks & 0xFF) * alarm_rules::kTuneWaitPerTickMs));
  }
  audio.play(sound::Event{sound::Event::Silence, 0, 0, 0});
  audio.release(); // no sound device kept open between alarms
}

// Starts Mirvo on the drive, on its own (the service does not wait for it).
void start_mirvo(const ServiceOptions &o) {
  const std::string drive = "C=" + o.drive.string();
  const pid_t child = ::fork();
  if (child != 0) return;
  ::setsid();
  const char *argv[] = {o.mirvo.c_str(), "--drive", drive.c_str(), nullptr};
  ::execvp(argv[0], const_cast<char *const *>(argv));
  ::_exit(127);
}

struct Clock {
  int year, month, day;
  std::uint16_t now; // hour * 256 + minute
  int second;
};

Clock read_clock() {
  const mclock::DateTime t = mclock::dos_now();
  return Clock{t.year, t.month, t.day, static_cast<std::uint16_t>(t.hour * 256 + t.minute),
               t.second};
}

void say(const std::string &line) {
  std::printf("mirvo-alarms: %s\n", terminal_text::escaped(line).c_str());
  std::fflush(stdout);
}

} // namespace

// [SECTION] The wait

int run_service(const ServiceOptions &o) {
  if (::pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction end {};
  end.sa_handler = on_end_signal;
  ::sigaction(SIGTERM, &end, nullptr);
  ::sigaction(SIGINT, &end, nullptr);
  struct sigaction children {};
  children.sa_handler = SIG_IGN;
  children.sa_flags = SA_NOCLDWAIT; // a Mirvo it started is nobody's to wait for
  ::sigaction(SIGCHLD, &children, nullptr);

  dos::reset();
  dos::map_drive('C', o.drive);
  dos::set_current_drive('C');

  // The agenda folder's files and the drive folder's lock file (its close is a Mirvo ending).
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const auto agendas = o.drive / "ZODIREDE" / "AGENDAS";
  if (watch >= 0) {
    ::inotify_add_watch(watch, agendas.c_str(),
                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE);
    ::inotify_add_watch(watch, o.drive.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  }
  auto drain = [&] {
    char buffer[4096];
    while (watch >= 0 && ::read(watch, buffer, sizeof buffer) > 0) {
    }
  };

  host::DesktopNotifier notifier;
  host::SdlAudio audio;
  std::set<unsigned> ours;                                 // the ids of our notifications
  std::set<std::tuple<int, int, std::uint16_t>> announced; // today's, that could not be marked
  int announced_day = 0;
  bool was_silent = false;
  std::int64_t retry_at_ms = -1; // when a notification could not be given: try again then

  while (g_end == 0) {
    Clock c = read_clock();
    if (announced_day != c.day) {
      announced.clear();
      announced_day = c.day;
    }
    Today today = read_today(o, c.year, c.month, c.day, c.now);
    if (!today.read && !was_silent) say("a Mirvo has the drive; it announces the alarms");
    if (today.read && was_silent) say("no Mirvo has the drive; announcing the alarms");
    was_silent = !today.read;
    std::uint16_t next = alarm_rules::kNoTime;
    bool stalled = false;
    for (const DueAlarm &a : today.pending) {
      if (announced.count({a.agenda, a.alarm, a.time})) continue;
      if (!alarm_rules::is_due(a.time, 0, c.now)) {
        next = std::min(next, a.time);
        continue;
      }
      if (stalled || g_end != 0) continue;
      std::string summary, body;
      notification_text(a.alert, summary, body);
      const unsigned id =
          notifier.deliver(summary, body, {{"default", "Åbn Mirvo"}, {"open", "Åbn Mirvo"}}, 3000);
      if (id == 0) {
        // No bus or no notification service: the alarm stays to come, for a later try or
        // for Mirvo.
        stalled = true;
        say("no notification service; the alarm waits");
        continue;
      }
      ours.insert(id);
      if (!mark_given(o, a, c.year, c.month, c.day, c.now)) continue;
      announced.insert({a.agenda, a.alarm, a.time});
      say(summary + " | " + body);
      if (o.tunes)
        play_tune(audio, a.agenda < 0 ? alarm_rules::kAlarmTune : alarm_rules::kAppointmentTune);
    }
    drain(); // what our own reads and writes made the folders say
    if (o.once) break;

    // The wait: the next due minute, the next day, a retry, a change to the files, an action
    // or a signal. A clock that jumps is met within the cap.
    const std::int64_t now_ms = mclock::to_ms(mclock::dos_now());
    std::int64_t wait_ms = 5 * 60 * 1000;
    if (next != alarm_rules::kNoTime && today.read) {
      const int minutes = (next >> 8) * 60 + (next & 0xFF) - ((c.now >> 8) * 60 + (c.now & 0xFF));
      wait_ms = std::min<std::int64_t>(wait_ms, minutes * 60000LL - c.second * 1000LL);
    }
    const int to_midnight = 24 * 3600 - ((c.now >> 8) * 3600 + (c.now & 0xFF) * 60 + c.second);
    wait_ms = std::min<std::int64_t>(wait_ms, to_midnight * 1000LL + 1000);
    if (stalled) retry_at_ms = now_ms + 30000;
    if (retry_at_ms >= 0)
      wait_ms = std::min(wait_ms, std::max<std::int64_t>(retry_at_ms - now_ms, 0));
    wait_ms = std::max<std::int64_t>(wait_ms, 0);

    pollfd fds[3] = {
        {g_wake_pipe[0], POLLIN, 0}, {watch, POLLIN, 0}, {notifier.wait_fd(), POLLIN, 0}};
    const int n = ::poll(fds, 3, static_cast<int>(wait_ms));
    if (n == 0 && retry_at_ms >= 0 && mclock::to_ms(mclock::dos_now()) >= retry_at_ms)
      retry_at_ms = -1;
    if (fds[1].revents & POLLIN) {
      // A change settles: a page is written in a few calls.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      drain();
    }
    for (const auto &[id, key] : notifier.take_invoked_actions())
      if (ours.count(id) && (key == "default" || key == "open")) start_mirvo(o);
  }
  if (watch >= 0) ::close(watch);
  return 0;
}

} // namespace alarms
