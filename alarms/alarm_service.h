// mirvo-alarms: announces what falls due on a data drive while no Mirvo runs on it. Today's
// slot alarms and reminders of every agenda in use and the daily alarm are announced at the
// minute the program would announce them, each with a desktop notification carrying the
// alert's text (an action opens Mirvo) and the program's tune, and marked given in the
// agenda or settings file exactly as the program marks them, so that neither announces it
// again. While a Mirvo (or an import) holds the drive's lock the service is silent; it takes
// the lock only for its own short writes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "layouts/agenda_files.h"

namespace alarms {

struct ServiceOptions {
  std::filesystem::path drive; // the data folder (drive C:)
  std::string mirvo = "mirvo"; // what an invoked notification action starts
  bool once = false;           // announce what is due now, then end
  bool tunes = true;           // false: notifications without the tune
  std::array<std::uint8_t, calfile::kLongestScramble> key = calfile::kStandardScrambleKey;
};

// One alarm of today as the files hold it.
struct DueAlarm {
  int agenda = 0; // catalogue entry 0..5; -1 for the daily alarm
  int alarm = 0;  // 0..10 slot alarms, 11..13 reminders
  std::uint16_t time = 0;
  std::string alert; // the alert's text, in the program's 8-bit set
};

// What the drive holds for today: the alarms still to come (due or later).
struct Today {
  std::vector<DueAlarm> pending;
  bool read = false; // false when the drive's lock was held by a Mirvo
};

// Reads today's pages and the daily alarm as the calendar's start-up reads them.
Today read_today(const ServiceOptions &options, int year, int month, int day, std::uint16_t now);

// Marks one alarm given in its file, under the drive's lock, if it is still to come at the
// same time: true when it was (and is now marked, or could not be marked on a read-only
// file), false when a Mirvo holds the drive or the alarm has changed meanwhile.
bool mark_given(const ServiceOptions &options, const DueAlarm &alarm, int year, int month, int day,
                std::uint16_t now);

// The notification's summary and body of an alert: its first line, then the others (UTF-8).
void notification_text(const std::string &alert, std::string &summary, std::string &body);

// Runs until SIGTERM or SIGINT (or once). The exit status.
int run_service(const ServiceOptions &options);

} // namespace alarms
