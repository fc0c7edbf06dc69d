/*
 * Lets one process ask another to raise its window, over a Unix stream socket whose address both
 * derive from the same data folder. The listening side calls listen(), then take() for a waiting
 * connection, and answer() once the window is up; ask() connects, sends the request and waits for
 * that answer. A refused connection sets a pause, held in one variable of the process without a
 * lock, which pause_ms() reports to the caller.
 */
#include "platform/host/launch/front_requests.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace host::front_requests {
namespace {

// Both ends compare these texts exactly, so a changed text stops old and new programs from
// understanding each other.
constexpr char kRequest[] = "front\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kTimeoutMs = 1000;
constexpr int kRefusalPauseMs = 100;

// The steady clock keeps time limits and the pause right when the system's date is changed.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t g_paused_until_ms = 0;

// length is the exact size handed to bind and connect. In an abstract name every byte within it
// counts, so spare bytes would make a different name.
struct Address {
  sockaddr_un addr{};
  socklen_t length = 0;
  std::string path; // the socket's file; empty for an abstract name
};

// A hash of the folder's canonical path (FNV-1a), which keeps the name short whatever the
// path.
std::uint64_t folder_hash(const std::filesystem::path &folder) {
  // Resolving links and ".." gives two spellings of one folder the same hash; otherwise the two
  // programs would miss each other. If that fails, the path is hashed as given.
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  const std::string path = ec ? folder.string() : canonical.string();
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// $XDG_RUNTIME_DIR when it is what the standard makes it: an absolute path to a folder of
// this user that no one else may enter.
std::string private_runtime_folder() {
  const char *dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || dir[0] != '/') return {};
  struct stat st {};
  // lstat refuses a symbolic link in place of the folder. Mode 0700 passes, while 0750 leaves 050
  // after the mask and is refused.
  if (::lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}

Address address_of(const std::filesystem::path &folder) {
  Address a;
  a.addr.sun_family = AF_UNIX;
  // The longest name is the abstract one: 12 characters, up to 10 digits of user id, a dash and 16
  // hex digits, 39 in all. It is never cut short, which the memcpy of n bytes below relies on.
  char name[64];
  const std::string runtime = private_runtime_folder();
  if (!runtime.empty()) {
    std::snprintf(name, sizeof name, "/mirvo-front-%016llx",
                  static_cast<unsigned long long>(folder_hash(folder)));
    a.path = runtime + name;
    if (a.path.size() < sizeof a.addr.sun_path) {
      std::memcpy(a.addr.sun_path, a.path.c_str(), a.path.size() + 1);
      a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + a.path.size() + 1);
      return a;
    }
    a.path.clear(); // too long for a socket's name: the abstract one
  }
  const int n =
      std::snprintf(name, sizeof name, "mirvo-front-%u-%016llx", static_cast<unsigned>(::getuid()),
                    static_cast<unsigned long long>(folder_hash(folder)));
  a.addr.sun_path[0] = '\0'; // the abstract namespace
  std::memcpy(a.addr.sun_path + 1, name, static_cast<std::size_t>(n));
  a.length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(n));
  return a;
}

// Asks the kernel who the peer is, so the answer does not depend on anything the peer sends.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Reads exactly `expected` within the time limit.
bool receive(int fd, const char *expected) {
  const std::size_t want = std::strlen(expected);
  std::string got;
  // The deadline is fixed before the loop, so a peer that sends a byte at a time cannot stretch
  // it. "fro" followed by "nt\n" is accepted; extra bytes in the same read make the comparison
  // fail.
  const std::int64_t deadline = now_ms() + kTimeoutMs;
  while (got.size() < want) {
    const std::int64_t left = deadline - now_ms();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[16];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got == expected;
}

// Tries once, and a partial send counts as failure. MSG_NOSIGNAL turns a vanished peer into an
// error instead of a SIGPIPE that would end the program.
bool send_all(int fd, const char *text) {
  const std::size_t n = std::strlen(text);
  return ::send(fd, text, n, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(n);
}

} // namespace

int listen(const std::filesystem::path &folder, std::string *why) {
  auto failed = [&](const std::string &reason, int fd) {
    // Reads errno before close, which could change it.
    if (why) *why = reason + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  };
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failed("no socket", -1);
  const Address a = address_of(folder);
  if (!a.path.empty()) {
    // Only this user can have put anything there: a name that no one listens on any more
    // (left by a Mirvo that was killed) is taken over.
    struct stat st {};
    if (::lstat(a.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // Only ECONNREFUSED shows that the file has no listener. Any other result, such as a full
      // queue, leaves the file in place, and bind then fails.
      const bool refused =
          probe >= 0 &&
          ::connect(probe, reinterpret_cast<const sockaddr *>(&a.addr), a.length) != 0 &&
          errno == ECONNREFUSED;
      if (probe >= 0) ::close(probe);
      if (refused) ::unlink(a.path.c_str());
    }
  }
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&a.addr), a.length) != 0)
    return failed(a.path.empty() ? "another program holds the name" : "cannot make " + a.path, fd);
  if (::listen(fd, 4) != 0) return failed("cannot listen", fd);
  return fd;
}

int take(int listening) {
  const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  // The user is checked first, so a stranger is dropped without waiting up to a second for a
  // request.
  if (same_user(fd) && receive(fd, kRequest)) return fd;
  ::close(fd);
  g_paused_until_ms = now_ms() + kRefusalPauseMs;
  return -1;
}

int pause_ms() {
  // After a refusal at 5000 ms the pause runs to 5100, so a call at 5040 gives 60 and one at 5100
  // gives 0.
  const std::int64_t left = g_paused_until_ms - now_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

void answer(int connection) {
  // A failed take() may be passed straight on. The result of the send is ignored: an asker that
  // gets no answer gives up by itself.
  if (connection < 0) return;
  send_all(connection, kAnswer);
  ::close(connection);
}

bool ask(const std::filesystem::path &folder) {
  // Connecting does not wait: a listener whose queue is full (another user's, squatting
  // an abstract name) refuses at once.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const Address a = address_of(folder);
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&a.addr), a.length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // poll only tells that the attempt has ended; SO_ERROR tells whether it succeeded.
    connected = ::poll(&p, 1, kTimeoutMs) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  const bool taken = connected && same_user(fd) && send_all(fd, kRequest) && receive(fd, kAnswer);
  ::close(fd);
  return taken;
}

void stop_listening(const std::filesystem::path &folder) {
  // An abstract name goes away with its socket, so only a file needs removing. The file is removed
  // whoever listens on it, so this is for the process whose listen() succeeded.
  const Address a = address_of(folder);
  struct stat st {};
  if (!a.path.empty() && ::lstat(a.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    ::unlink(a.path.c_str());
}

} // namespace host::front_requests
