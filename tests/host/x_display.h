// An X server of a test's own for the real-window tests: Xvfb on a display it picks, a
// window manager on it, real input through xdotool and screenshots of the whole screen.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/program.h"
#include "tests/host/screenshots.h"

namespace hosttest {

class XDisplay {
public:
  // Starts Xvfb (1024x768, 24 bits, no TCP), its output in `log`; up() tells whether it
  // named its display within 20 s.
  explicit XDisplay(const std::filesystem::path &log);
  bool up() const { return !env_.empty(); }
  // The environment of a program on this display: its DISPLAY.
  const std::map<std::string, std::string> &env() const { return env_; }

  // A window manager (openbox), ready when wmctrl can talk to it; nullptr when none is
  // installed or it does not come up.
  std::unique_ptr<Background> start_wm(const std::filesystem::path &log) const;
  // xdotool with `args`, in a UTF-8 locale (it reads text to type in the locale's encoding,
  // and a bare root shell has none); its exit status, its output in `out`.
  int xdotool(const std::vector<std::string> &args, std::string *out = nullptr) const;
  // The whole screen, written to `shot` (a PNG) and read back; false when none was had.
  bool screenshot(const std::filesystem::path &shot, Rgb &out) const;

private:
  std::unique_ptr<Background> xvfb_;
  std::map<std::string, std::string> env_;
};

} // namespace hosttest
