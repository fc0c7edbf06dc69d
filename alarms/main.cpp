// mirvo-alarms: the alarm service of a Mirvo data drive (README "Alarms").
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <SDL2/SDL.h>

#include "alarms/alarm_service.h"
#include "platform/core/clock.h"
#include "platform/core/terminal_text.h"
#include "platform/dos/drives.h"
#include "platform/host/launch/command_line.h"
#include "platform/host/launch/launch_files.h"
#include "platform/host/window/desktop_notifier.h"

#ifndef MIRVO_VERSION
// Used when the build defines no version. It must be a string literal, because --version joins it
// to the program's name at compile time.
#define MIRVO_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: mirvo-alarms [--drive DIR] [--mirvo PROGRAM] [--scramble-key FILE]\n"
    "                    [--clock \"YYYY-MM-DD HH:MM:SS\"] [--once] [--no-tune]\n"
    "\n"
    "Announces the alarms of a Mirvo data drive while no Mirvo runs on it: today's slot\n"
    "alarms and reminders of every agenda in use, and the daily alarm, each at its minute\n"
    "with a desktop notification and the program's tune, marked given as Mirvo marks them.\n"
    "While a Mirvo has the drive it stays silent; Mirvo announces them then.\n"
    "\n"
    "  --drive DIR          the folder of drive C: (default: $XDG_DATA_HOME/mirvo/C,\n"
    "                       else ~/.local/share/mirvo/C)\n"
    "  --mirvo PROGRAM      what a click on a notification starts (default: mirvo)\n"
    "  --scramble-key FILE  the agenda files' 58-byte field scramble key\n"
    "  --clock \"...\"        the date and time to start from (the host's clock is not touched)\n"
    "  --once               announces what is due now, then ends\n"
    "  --no-tune            notifications without the tune\n"
    "  --help, --version\n";

// Prints the message and hands back 2, so main can return the call directly. A missing data folder
// ends with 1 instead. The message may hold text from the command line, so it is escaped for the
// terminal.
int usage_error(const std::string &message) {
  std::fprintf(stderr, "mirvo-alarms: %s\nTry 'mirvo-alarms --help'.\n",
               terminal_text::escaped(message).c_str());
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  alarms::ServiceOptions options;
  std::string drive, key_file, clock;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. It
    // does not look at what it takes: "--drive --once" makes "--once" the folder. False when the
    // option stands last.
    auto value = [&](std::string &into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::puts("mirvo-alarms " MIRVO_VERSION);
      return 0;
    } else if (a == "--once") {
      options.once = true;
    } else if (a == "--no-tune") {
      options.tunes = false;
    } else if (a == "--drive" || a == "--mirvo" || a == "--scramble-key" || a == "--clock") {
      // The value lands in v first, then in the variable the option's name picks; when an option
      // is repeated, the last one stays.
      std::string v;
      if (!value(v)) return usage_error(a + " needs a value");
      (a == "--drive"          ? drive
       : a == "--mirvo"        ? options.mirvo
       : a == "--scramble-key" ? key_file
                               : clock) = v;
    } else {
      return usage_error("unknown option " + a);
    }
  }
  std::string error;
  if (!key_file.empty()) {
    std::string bytes;
    // The copy below takes exactly the key's size from bytes, so it may run only after the reader,
    // told that size, has succeeded. Without the option the standard key from ServiceOptions
    // stays.
    if (!host::read_key_file(key_file, options.key.size(), bytes, error)) return usage_error(error);
    std::memcpy(options.key.data(), bytes.data(), options.key.size());
  }
  mclock::use_host_time();
  // Set on top of the host's time chosen above; with no --clock that time is used as it is.
  if (!clock.empty()) {
    const auto when = host::parse_clock(clock);
    if (!when) return usage_error("--clock: give a date and time as \"YYYY-MM-DD HH:MM:SS\"");
    mclock::set_dos_now(*when);
  }
  try {
    options.drive = drive.empty() ? dos::default_data_folder_path() : std::filesystem::path(drive);
    // Throws when the folder does not exist, which the catch turns into status 1. The result is
    // absolute, so the path later passed to a started Mirvo does not hang on the working
    // directory.
    options.drive = std::filesystem::canonical(options.drive);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mirvo-alarms: no data folder: %s\n",
                 terminal_text::escaped(e.what()).c_str());
    return 1;
  }
  // The service reads and watches this folder, so it ends here when the folder is not there.
  if (!std::filesystem::is_directory(options.drive / "ZODIREDE" / "AGENDAS")) {
    std::fprintf(stderr, "mirvo-alarms: %s has no ZODIREDE/AGENDAS (start Mirvo on it once)\n",
                 terminal_text::escaped(options.drive.string()).c_str());
    return 1;
  }
  // One bus for every D-Bus client, as in the program; none started of our own.
  host::DesktopNotifier::settle_session_bus_address();
  // SDL would otherwise catch SIGINT and SIGTERM itself; run_service needs both for its own
  // handler, which ends its loop. The hint has to be set before SDL starts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const int status = alarms::run_service(options);
  // By now run_service has returned and its audio object is gone, so SDL is shut down last.
  SDL_Quit();
  return status;
}
