#include "platform/host/launch/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace host::end_signals {
namespace {

volatile sig_atomic_t g_caught = 0;
int g_pipe[2] = {-1, -1};

// Async-signal-safe: a flag and a write(2), errno kept as it was.
void on_signal(int) {
  const int saved = errno;
  g_caught = 1;
  const char byte = 1;
  ssize_t ignored = ::write(g_pipe[1], &byte, 1); // a full pipe has woken the reader already
  (void)ignored;
  errno = saved;
}

} // namespace

bool install() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call comes back with EINTR and the program looks again.
  // SA_RESETHAND: the second signal of a kind has its default action, in case the orderly
  // end itself cannot finish.
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(sig, &action, nullptr);
  return true;
}

bool caught() {
  return g_caught != 0;
}

int wake_fd() {
  return g_pipe[0];
}

} // namespace host::end_signals
