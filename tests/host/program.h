// Running the real mirvo program from a test: its exit status and what it printed, and
// the temporary folders that serve as its drives.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hosttest {

struct Result {
  int status = -1; // exit status; 128 + signal when a signal ended it
  std::string out, err;
};

// An environment variable given this value is left out of the program's environment.
inline constexpr const char *kUnset = "\x01unset";

// Runs a program to its end (killed after timeout_s), with extra environment variables.
Result run(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {},
           int timeout_s = 60);

// A program left running (Xvfb, the window); stopped with SIGTERM, then SIGKILL, at the end.
// With pass_fd3 the program gets the write end of a pipe as fd 3 (Xvfb -displayfd 3).
class Background {
public:
  Background(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
             const std::filesystem::path &log, bool pass_fd3 = false);
  ~Background();
  Background(const Background &) = delete;
  Background &operator=(const Background &) = delete;
  bool running();
  // SIGTERM, then the exit status (128 + signal when a signal ended it; -1 when it had to
  // be killed after timeout_s).
  int stop(int timeout_s = 10);
  // The same with another signal (0: none, only the wait for the program's own end).
  int end_with(int signal, int timeout_s = 10);
  // Reads a line from the fd 3 pipe, waiting up to timeout_s; "" when none came.
  std::string read_line(int timeout_s);

private:
  int pid_ = -1;
  int status_ = -1;
  bool reaped_ = false;
  int read_fd_ = -1;
};

// The path of the mirvo program built beside the tests.
std::string mirvo_binary();
// True when the program is found on PATH.
bool on_path(const std::string &program);

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  // A drive folder with the accessory's two data directories, as an installation has.
  std::filesystem::path make_drive(const std::string &name) const;
  std::filesystem::path write(const std::string &name, const std::string &content) const;

private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path &file);

} // namespace hosttest
