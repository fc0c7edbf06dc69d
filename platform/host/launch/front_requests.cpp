#include "platform/host/launch/front_requests.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace host::front_requests {
namespace {

constexpr char kRequest[] = "front\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kTimeoutMs = 1000;

// The socket's name: the user and a hash of the folder's canonical path (FNV-1a), which
// keeps the name short whatever the path.
sockaddr_un address_of(const std::filesystem::path &folder, socklen_t &length) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  const std::string path = ec ? folder.string() : canonical.string();
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char name[64];
  const int n =
      std::snprintf(name, sizeof name, "mirvo-front-%u-%016llx", static_cast<unsigned>(::getuid()),
                    static_cast<unsigned long long>(hash));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  addr.sun_path[0] = '\0'; // the abstract namespace
  std::memcpy(addr.sun_path + 1, name, static_cast<std::size_t>(n));
  length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(n));
  return addr;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Reads exactly `expected` within the time limit.
bool receive(int fd, const char *expected) {
  const std::size_t want = std::strlen(expected);
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kTimeoutMs) <= 0) return false;
    char buffer[16];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got == expected;
}

bool send_all(int fd, const char *text) {
  const std::size_t n = std::strlen(text);
  return ::send(fd, text, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
}

} // namespace

int listen(const std::filesystem::path &folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  socklen_t length = 0;
  const sockaddr_un addr = address_of(folder, length);
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), length) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int take(int listening) {
  const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (same_user(fd) && receive(fd, kRequest)) return fd;
  ::close(fd);
  return -1;
}

void answer(int connection) {
  if (connection < 0) return;
  send_all(connection, kAnswer);
  ::close(connection);
}

bool ask(const std::filesystem::path &folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t length = 0;
  const sockaddr_un addr = address_of(folder, length);
  const bool taken = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), length) == 0 &&
                     same_user(fd) && send_all(fd, kRequest) && receive(fd, kAnswer);
  ::close(fd);
  return taken;
}

} // namespace host::front_requests
