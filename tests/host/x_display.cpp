/*
 * Runs separate programs around one virtual X server: the constructor starts it and stores the
 * display it reports, and the other methods hand that environment to the tools they launch.
 */
#include "tests/host/x_display.h"

#include <chrono>
#include <thread>

namespace hosttest {

XDisplay::XDisplay(const std::filesystem::path &log)
    : xvfb_(std::make_unique<Background>(std::vector<std::string>{"Xvfb", "-displayfd", "3",
                                                                  "-screen", "0", "1024x768x24",
                                                                  "-nolisten", "tcp"},
                                         std::map<std::string, std::string>{}, log, true)) {
  // Xvfb writes the number it picked to descriptor 3, so "5" becomes ":5"; without a line env_
  // stays empty and up() is false.
  const std::string display = xvfb_->read_line(20);
  if (!display.empty()) env_ = {{"DISPLAY", ":" + display}};
}

std::unique_ptr<Background> XDisplay::start_wm(const std::filesystem::path &log) const {
  if (!on_path("openbox") || !on_path("wmctrl")) return nullptr;
  auto wm = std::make_unique<Background>(std::vector<std::string>{"openbox"}, env_, log);
  // A hundred tries 100 ms apart, so about 10 s plus the time wmctrl itself takes.
  for (int i = 0; i < 100; ++i) {
    if (run({"wmctrl", "-m"}, env_, 10).status == 0) return wm;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

int XDisplay::xdotool(const std::vector<std::string> &args, std::string *out) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // A copy keeps the locale out of env(); LC_ALL overrides LANG and the other LC_ variables.
  std::map<std::string, std::string> utf8_env = env_;
  utf8_env["LC_ALL"] = "C.UTF-8";
  const Result r = run(argv, utf8_env, 30);
  if (out) *out = r.out;
  return r.status;
}

bool XDisplay::screenshot(const std::filesystem::path &shot, Rgb &out) const {
  return run({"import", "-window", "root", shot.string()}, env_, 20).status == 0 &&
         read_rgb(shot.string(), out);
}

} // namespace hosttest
