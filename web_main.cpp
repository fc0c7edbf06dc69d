// mirvo in a browser (the launcher of the web build): the page passes its URL's settings as a
// command line (clock, planes, max-windows), loads drive C: from the browser's storage and runs the
// accessory in the canvas until the page goes.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "accessory/accessory.h"
#include "accessory/trees.h"
#include "platform/core/clock.h"
#include "platform/core/sound.h"
#include "platform/dos/drives.h"
#include "platform/gem/screen.h"
#include "platform/host/launch/command_line.h"
#include "platform/host/web/web_audio.h"
#include "platform/host/web/web_front_end.h"
#include "platform/host/web/web_storage.h"

EM_JS(void, mirvo_js_message, (const char *text, int fatal),
      { MirvoPage.message(UTF8ToString(text), fatal != 0); });
EM_JS(void, mirvo_js_started, (), { MirvoPage.started(); });
EM_JS(void, mirvo_js_ended, (), { document.body.dataset.state = 'ended'; });

namespace {

int fail(const std::string &message) {
  std::fprintf(stderr, "mirvo: %s\n", message.c_str());
  mirvo_js_message(message.c_str(), 1);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  host::LaunchOptions options;
  std::string error;
  if (host::parse_command_line(argc, argv, options, error) != host::CommandLine::Run)
    return fail(error.empty() ? "this page takes no such setting" : error);
  if (options.headless || !options.drives.empty() || !options.wav.empty() ||
      !options.render_trees.empty() || !options.scramble_key.empty())
    return fail("the page takes only the clock, planes and max-windows settings");

  // The browser's local time; a clock setting moves only the DOS clock, as in the window.
  mclock::use_host_time();
  if (options.clock) mclock::set_dos_now(*options.clock);

  std::string message;
  if (!web_storage::open(message)) return fail(message);
  if (!message.empty()) mirvo_js_message(message.c_str(), 0);
  try {
    ::setenv("XDG_DATA_HOME", web_storage::kDataHome, 1);
    dos::reset();
    // Made with ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS on first use.
    const std::filesystem::path drive = dos::default_data_folder();
    dos::map_drive('C', drive);
    dos::set_current_drive('C');
    // A drive stored without one of the two folders gets it back now.
    std::string error_made;
    dos::make_data_directories(drive, error_made);
    if (!error_made.empty()) mirvo_js_message(error_made.c_str(), 0);
  } catch (const std::exception &e) {
    return fail(std::string("cannot set up drive C: ") + e.what());
  }

  static host::WebFrontEnd front_end;
  // A page that goes out of sight keeps what is being typed, as the program's own wait does.
  host::WebFrontEnd::set_keep_hook(accessory_keep_work);
  static host::WebAudio audio;
  sound::set_sink(&audio);
  mirvo_js_started();
  try {
    gem::Options gem_options;
    gem_options.planes = options.planes;
    gem_options.max_windows = options.max_windows;
    gem::start(gem_options, &front_end);
    install_tree_names();
    accessory_reset();
    accessory_main();
  } catch (const gem::Shutdown &) {
  } catch (const std::exception &e) {
    fail(std::string("stopped: ") + e.what());
  }
  sound::set_sink(nullptr);
  dos::unlock_drives(); // what was held back reaches the drive
  web_storage::sync_if_changed();
  mirvo_js_ended();
  mirvo_js_message("Mirvo has ended. Reload the page to start it again.", 0);
  return 0;
}
