/*
 * Runs other programs for the tests, either to their end with the output collected or in the
 * background with a log, and makes the folders and files they work on. Both ways start the child
 * through spawn(), which sets up its environment and descriptors. run() empties two pipes until
 * both close and then collects the exit status. Background keeps the process id and remembers when
 * the child has been collected, so that its methods can be called in any order afterwards.
 */
#include "tests/host/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace hosttest {
namespace {

using Clock = std::chrono::steady_clock;

// A name in extra replaces the inherited one instead of standing beside it, and the value kUnset
// removes it altogether.
std::vector<std::string> environment_with(const std::map<std::string, std::string> &extra) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!extra.count(name)) env.push_back(entry);
  }
  for (const auto &[name, value] : extra)
    if (value != kUnset) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged while the result
// is used. The null at the end is what exec needs to find the end of the list.
std::vector<char *> c_strings(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (std::string &s : strings)
    out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// An exit with 3 gives 3, and an end by SIGTERM, signal 15, gives 143, as in a shell.
int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// fork and exec; in the child, fds maps child fd -> parent fd.
int spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
          const std::map<int, int> &fds) {
  // All memory is taken before the fork: another thread may hold the allocator's lock at that
  // moment, and in the child nobody would release it.
  std::vector<std::string> args = argv, envs = environment_with(env);
  std::vector<char *> cargs = c_strings(args), cenv = c_strings(envs);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The copy made by dup2 does not inherit close-on-exec, so it stays open in the new program
    // while the parent's own descriptors close.
    for (const auto &[child_fd, parent_fd] : fds)
      dup2(parent_fd, child_fd);
    for (int fd = 3; fd < 256; ++fd)
      if (!fds.count(fd)) close(fd);
    execvpe(cargs[0], cargs.data(), cenv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent. A program that
    // cannot be started therefore shows up as status 127.
    _exit(127);
  }
  return pid;
}

} // namespace

Result run(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
           int timeout_s) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int pid = spawn(argv, env, {{0, devnull}, {1, out_pipe[1]}, {2, err_pipe[1]}});
  close(devnull);
  // While the parent holds a write end, the pipe never reports its end and the loop below would
  // not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);

  Result r;
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  bool killed = false;
  while (open_fds > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // After the kill the loop goes on until both pipes close, so output written before the timeout
    // is still returned, with status -1.
    if (left <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (poll(fds, 2, left > 0 ? static_cast<int>(left) : 1000) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read as well, because the pipe may still hold data; only a read that returns
      // nothing closes it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe can keep its place in the array.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  r.status = killed ? -1 : decode_status(raw);
  return r;
}

Background::Background(const std::vector<std::string> &argv,
                       const std::map<std::string, std::string> &env,
                       const std::filesystem::path &log, bool pass_fd3) {
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Output and errors share one open file and so one position, which keeps them from writing over
  // each other.
  std::map<int, int> fds{{0, devnull}, {1, log_fd}, {2, log_fd}};
  int p[2] = {-1, -1};
  if (pass_fd3) {
    if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    fds[3] = p[1];
    read_fd_ = p[0];
  }
  pid_ = spawn(argv, env, fds);
  close(log_fd);
  close(devnull);
  // With the parent's write end closed, read_line can see that the child has ended.
  if (p[1] >= 0) close(p[1]);
}

Background::~Background() {
  stop(5);
  if (read_fd_ >= 0) close(read_fd_);
}

// A child can be collected only once, and its id may then be given to another process, so reaped_
// guards each later wait and kill.
bool Background::running() {
  if (reaped_) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = decode_status(raw);
    return false;
  }
  return true;
}

int Background::stop(int timeout_s) {
  return end_with(SIGTERM, timeout_s);
}

// Signal 0 sends nothing and just gives the child time to end by itself. If time runs out it is
// killed and the status is -1, not 137.
int Background::end_with(int signal, int timeout_s) {
  if (!running()) return status_;
  if (signal != 0) kill(pid_, signal);
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  while (Clock::now() < deadline) {
    if (!running()) return status_;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  reaped_ = true;
  status_ = -1;
  return status_;
}

// Reads one byte at a time so that nothing after the line break is lost to the next call. On a
// timeout or at the end of the pipe it returns what it has so far, so "" can also mean an empty
// line.
std::string Background::read_line(int timeout_s) {
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
  while (read_fd_ >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd{read_fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char c;
    if (read(read_fd_, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

std::string mirvo_binary() {
#ifdef MIRVO_BINARY
  return MIRVO_BINARY;
#else
  return "";
#endif
}

// Empty parts of PATH are skipped, and without a PATH nothing is found.
bool on_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mirvo-host-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the string itself, which is why path_ is set
  // from it afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With an error code the removal reports failure without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::make_drive(const std::string &name) const {
  const auto drive = path_ / name;
  std::filesystem::create_directories(drive / "ZODIREDE" / "KARTOTEK");
  std::filesystem::create_directories(drive / "ZODIREDE" / "AGENDAS");
  return drive;
}

std::filesystem::path TempDir::write(const std::string &name, const std::string &content) const {
  const auto file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

// A file that cannot be opened gives "", the same as an empty one.
std::string read_text(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace hosttest
