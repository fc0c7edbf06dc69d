// A headless script as an input: read by the script parser and, when it reads, run against
// the program on an empty drive as `mirvo --headless` runs it. Screenshot lines are left out
// (they write where the script says, by design), and so are scripts that would wait for more
// than a day of virtual time or run more than a few hundred lines, which only take long.
#include <cstdio>

#include "accessory/accessory.h"
#include "accessory/trees.h"
#include "platform/core/clock.h"
#include "platform/dos/drives.h"
#include "platform/gem/aes.h"
#include "platform/host/script/script_parser.h"
#include "platform/host/script/script_runner.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 4096) return 0;
  host::Script script;
  std::string error;
  if (!host::parse_script(std::string_view(reinterpret_cast<const char *>(data), size), script,
                          error))
    return 0;
  std::erase_if(script.lines,
                [](const host::ScriptLine &l) { return l.command == host::ScriptCommand::Shot; });
  std::int64_t waited = 0;
  for (const host::ScriptLine &l : script.lines)
    if (l.command == host::ScriptCommand::Wait && !l.numbers.empty())
      waited += std::max<std::int64_t>(0, std::min<std::int64_t>(l.numbers[0], 1LL << 40));
  if (waited > 24LL * 3600 * 1000 || script.lines.size() > 300) return 0;

  const std::filesystem::path drive = fuzz::private_folders().drive;
  static std::FILE *null_out = std::fopen("/dev/null", "w");
  {
    mclock::use_virtual_time({1990, 5, 17, 10, 15, 0, 0});
    dos::reset();
    dos::map_drive('C', drive);
    dos::set_current_drive('C');
    host::ScriptRunner runner(std::move(script), "fuzz", null_out, null_out);
    sound::set_sink(&runner);
    gem::Options options;
    gem::start(options, &runner);
    install_tree_names();
    try {
      accessory_reset();
      accessory_main();
    } catch (const gem::Shutdown &) {
      runner.program_ended();
    }
    sound::set_sink(nullptr);
    gem::start(options, nullptr);
  }
  fuzz::check_drive_folder(drive);
  fuzz::empty_drive_folder(drive);
  fuzz::check_nothing_left();
  return 0;
}
