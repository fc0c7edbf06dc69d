// The program's command line: what each option means and how it is checked.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace host {

struct DriveOption {
  char letter = 'C';
  std::filesystem::path folder;
};

struct LaunchOptions {
  std::vector<DriveOption> drives; // empty: C: is the user's data folder
  char current_drive = 'C';
  int planes = 4;
  std::optional<mclock::DateTime> clock; // the DOS clock at start
  int max_windows = 7;
  int scale = 0; // 0: the largest that fits the display
  std::string wav;
  std::string render_trees;
  std::string scramble_key;
  bool headless = false;
  std::string script;
};

enum class CommandLine { Run, Help, Version, Error };

// Reads argv into options. Error: `error` says what is wrong, in one line. Both
// "--option VALUE" and "--option=VALUE" are accepted.
CommandLine parse_command_line(int argc, const char *const *argv, LaunchOptions &options,
                               std::string &error);

// "YYYY-MM-DD HH:MM:SS" within the DOS range (1980 to 2099), or nothing.
std::optional<mclock::DateTime> parse_clock(const std::string &text);

extern const char kUsage[];
extern const char kVersion[];

} // namespace host
