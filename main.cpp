// mirvo: the launcher. It reads the command line, sets up the clock, the DOS drives, the
// front end (a window, or the headless script runner) and the GEM screen, then starts the
// accessory, which runs until the program ends.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "accessory/accessory.h"
#include "accessory/trees.h"
#include "calendar/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/core/terminal_text.h"
#include "platform/dos/drives.h"
#include "platform/gem/screen.h"
#include "platform/host/formats/wav_writer.h"
#include "platform/host/launch/command_line.h"
#include "platform/host/launch/end_signals.h"
#include "platform/host/launch/front_requests.h"
#include "platform/host/launch/launch_files.h"
#include "platform/host/launch/render_trees.h"
#include "platform/host/script/script_parser.h"
#include "platform/host/script/script_runner.h"
#include "platform/host/window/desktop_notifier.h"
#include "platform/host/window/sdl_front_end.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;

// Messages name files and quote what they hold (a script's line, another program's lock):
// they go out escaped.
int fail(int status, const std::string &message) {
  std::fprintf(stderr, "mirvo: %s\n", terminal_text::escaped_lines(message).c_str());
  return status;
}

// Plays every sound on more than one sink (the speaker and the WAV file).
class SoundTee final : public sound::Sink {
public:
  void add(sound::Sink *sink) {
    if (sink) sinks_.push_back(sink);
  }
  void play(const sound::Event &event) override {
    for (sound::Sink *s : sinks_)
      s->play(event);
  }

private:
  std::vector<sound::Sink *> sinks_;
};

// The program cannot start on its data folder. Started from the program menu there is no
// terminal to read: the message also shows in a window of its own when there is a display.
int cannot_start(const std::string &message, bool raised = false) {
  fail(kExitFailed, message);
  const std::string text = "Mirvo cannot start: " + message + "." +
                           (raised ? "\n\nThe Mirvo that uses it is in front now." : "");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Mirvo",
                           terminal_text::escaped_lines(text).c_str(), nullptr);
  return kExitFailed;
}

// Another Mirvo holds the data folder: the running one is asked to come to the front.
int second_start(const std::filesystem::path &folder, const std::string &message) {
  return cannot_start(message, host::front_requests::ask(folder));
}

// The window's title: "Mirvo", and the data folder when it is not the default one, so that
// two Mirvos on two folders can be told apart.
std::string window_title(const std::filesystem::path &data_folder) {
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::weakly_canonical(data_folder, ec);
  const std::filesystem::path standard =
      std::filesystem::weakly_canonical(dos::default_data_folder_path(), ec);
  if (data_folder.empty() || shown == standard) return "Mirvo";
  std::string text = shown.string();
  const char *home = std::getenv("HOME");
  const std::string prefix = home && *home ? std::string(home) : std::string();
  if (!prefix.empty() && prefix != "/" && text.rfind(prefix + "/", 0) == 0)
    text = "~" + text.substr(prefix.size());
  return "Mirvo (" + text + ")";
}

mclock::DateTime host_local_now() {
  mclock::use_host_time();
  return mclock::dos_now();
}

} // namespace

int main(int argc, char **argv) {
  host::LaunchOptions options;
  std::string error;
  switch (host::parse_command_line(argc, argv, options, error)) {
    case host::CommandLine::Help:
      std::fputs(host::kUsage, stdout);
      return kExitOk;
    case host::CommandLine::Version:
      std::puts(host::kVersion);
      return kExitOk;
    case host::CommandLine::Error:
      std::fprintf(stderr, "mirvo: %s\nTry 'mirvo --help' for the options.\n",
                   terminal_text::escaped(error).c_str());
      return kExitUsage;
    case host::CommandLine::Run:
      break;
  }

  if (!options.render_trees.empty())
    return render_trees(accessory_trees(), options.render_trees, options.planes);
  // Before SDL starts (window and sound): the session bus, or none, for every D-Bus client.
  host::DesktopNotifier::settle_session_bus_address();

  // Everything the command line names is read before anything starts.
  unsigned char scramble_key[calendar::kScrambleKeyBytes];
  if (!options.scramble_key.empty()) {
    std::string bytes;
    if (!host::read_key_file(options.scramble_key, calendar::kScrambleKeyBytes, bytes, error))
      return fail(kExitUsage, error);
    std::memcpy(scramble_key, bytes.data(), calendar::kScrambleKeyBytes);
  }
  host::Script script;
  if (options.headless) {
    std::string source;
    if (!host::read_bounded_file(options.script, kMaxScriptBytes, source, error))
      return fail(kExitUsage, "--script: " + error);
    if (source.size() > kMaxScriptBytes)
      return fail(kExitUsage, "--script " + options.script + ": a script has at most " +
                                  std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MB");
    if (!host::parse_script(source, script, error))
      return fail(kExitFailed, options.script + ": " + error);
  }

  // The clock: virtual for a script, so that waits cost nothing; the host's otherwise,
  // with --clock moving only the DOS clock.
  if (options.headless) {
    mclock::use_virtual_time(options.clock ? *options.clock : host_local_now());
  } else {
    mclock::use_host_time();
    if (options.clock) mclock::set_dos_now(*options.clock);
  }

  // The drives, each locked against a second program on the same folder.
  try {
    dos::reset();
    if (options.drives.empty()) options.drives.push_back({'C', dos::default_data_folder()});
    std::vector<std::filesystem::path> locked; // a folder may serve two letters
    for (const host::DriveOption &d : options.drives) {
      const std::filesystem::path folder = std::filesystem::weakly_canonical(d.folder);
      if (std::find(locked.begin(), locked.end(), folder) == locked.end()) {
        if (!dos::lock_drive(d.folder, error)) {
          if (options.headless) return fail(kExitFailed, error);
          return second_start(d.folder, error);
        }
        locked.push_back(folder);
      }
      dos::map_drive(d.letter, d.folder);
    }
    dos::set_current_drive(options.current_drive);
    // The accessory keeps its files in two folders of the current drive: a folder new to
    // Mirvo gets them now, rather than an alert at each first use.
    for (const host::DriveOption &d : options.drives) {
      if (std::toupper(static_cast<unsigned char>(d.letter)) !=
          std::toupper(static_cast<unsigned char>(options.current_drive)))
        continue;
      const std::vector<std::string> made = dos::make_data_directories(d.folder, error);
      if (!made.empty()) {
        std::string names;
        for (const std::string &m : made)
          names += (names.empty() ? "" : " and ") + m;
        std::fprintf(stderr, "mirvo: made %s in %s for the card files and agendas\n", names.c_str(),
                     terminal_text::escaped(d.folder.string()).c_str());
      }
      // Without its folders the program could only refuse every use: it does not start.
      if (!error.empty()) {
        if (options.headless) return fail(kExitFailed, error);
        return cannot_start(error);
      }
      for (const std::string &note : dos::case_twins(d.folder))
        fail(kExitOk, note);
      break;
    }
  } catch (const std::exception &e) {
    return fail(kExitFailed, std::string("cannot set up the drives: ") + e.what());
  }

  // From here on SIGTERM, SIGINT and SIGHUP end the program the orderly way (before, with
  // nothing to keep yet, they end it at once; so does a second start's message window).
  host::end_signals::install();

  // The front end and the sound.
  std::unique_ptr<host::ScriptRunner> runner;
  std::unique_ptr<host::SdlFrontEnd> window;
  std::filesystem::path raise_folder; // the data folder a second start can raise us for
  gem::FrontEnd *front_end = nullptr;
  SoundTee sounds;
  host::WavWriter wav;
  if (!options.wav.empty() && !wav.open(options.wav, mclock::now_ms(), error))
    return fail(kExitUsage, "--wav: " + error);
  if (options.headless) {
    runner =
        std::make_unique<host::ScriptRunner>(std::move(script), options.script, stdout, stderr);
    sounds.add(runner.get());
    if (!options.wav.empty()) sounds.add(&wav);
    front_end = runner.get();
  } else {
    // A second start on the data folder brings this window to the front.
    std::filesystem::path data_folder;
    for (const host::DriveOption &d : options.drives)
      if (std::toupper(static_cast<unsigned char>(d.letter)) ==
          std::toupper(static_cast<unsigned char>(options.current_drive)))
        data_folder = d.folder;
    std::string why;
    const int requests = data_folder.empty() ? -1 : host::front_requests::listen(data_folder, &why);
    if (!data_folder.empty() && requests < 0)
      fail(kExitOk, "a second start cannot bring this window to the front (" + why + ")");
    if (requests >= 0) raise_folder = data_folder;
    window = host::SdlFrontEnd::open(options.scale, error, requests, window_title(data_folder));
    if (!window) return fail(kExitFailed, error);
    sounds.add(&window->audio());
    if (!options.wav.empty()) sounds.add(&wav);
    front_end = window.get();
  }
  sound::set_sink(&sounds);

  int status = kExitOk;
  try {
    gem::Options gem_options;
    gem_options.planes = options.planes;
    gem_options.max_windows = options.max_windows;
    gem::start(gem_options, front_end);
    install_tree_names();
    accessory_reset();
    if (!options.scramble_key.empty()) calendar::set_scramble_key(scramble_key);
    accessory_main();
  } catch (const gem::Shutdown &) {
    status = runner ? runner->program_ended() : kExitOk;
  } catch (const std::exception &e) {
    status = fail(kExitFailed, std::string("stopped: ") + e.what());
  }
  sound::set_sink(nullptr);
  if (!options.wav.empty() && !wav.close(error)) status = fail(kExitFailed, "--wav: " + error);
  // What the run printed must have reached its file (a full disk is no success).
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    status = fail(kExitFailed, "the output could not be written");
  window.reset();
  if (!raise_folder.empty()) host::front_requests::stop_listening(raise_folder);
  dos::unlock_drives();
  return status;
}
