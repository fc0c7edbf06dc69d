// Requests to come to the front: a second start asks the program that holds its data
// folder, and only that one takes the request; a connection that does not ask properly
// raises nothing.
#include "platform/host/launch/front_requests.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "tests/host/program.h"

namespace host {
namespace {

// Sets an environment variable for one scope (nullptr: unset).
class Env {
public:
  Env(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

private:
  std::string name_, old_;
  bool had_ = false;
};

// A private runtime folder for the test's sockets, as the session manager makes one.
class RuntimeFolder {
public:
  explicit RuntimeFolder(const hosttest::TempDir &dir)
      : path_(dir.path() / "run"), env_("XDG_RUNTIME_DIR", make(path_)) {}
  const std::filesystem::path &path() const { return path_; }

private:
  static const char *make(const std::filesystem::path &p) {
    std::filesystem::create_directories(p);
    chmod(p.c_str(), 0700);
    return p.c_str();
  }
  std::filesystem::path path_;
  Env env_;
};

TEST(FrontRequests, ASecondStartReachesTheProgramOfItsOwnFolderOnly) {
  hosttest::TempDir dir;
  RuntimeFolder runtime(dir);
  const auto mine = dir.make_drive("mine"), other = dir.make_drive("other");
  const int listening = front_requests::listen(mine);
  ASSERT_GE(listening, 0);
  EXPECT_LT(front_requests::listen(mine), 0) << "two programs listening for one folder";
  // That second listener found the first one there by connecting to it: a connection that
  // asks nothing, refused.
  pollfd probe{listening, POLLIN, 0};
  ASSERT_EQ(poll(&probe, 1, 5000), 1);
  EXPECT_LT(front_requests::take(listening), 0);

  // The same folder under another spelling of its path is the same folder.
  auto asked =
      std::async(std::launch::async, [&] { return front_requests::ask(mine / "ZODIREDE" / ".."); });
  pollfd p{listening, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  const int request = front_requests::take(listening);
  EXPECT_GE(request, 0);
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the asker is answered before the window is in front";
  front_requests::answer(request);
  EXPECT_TRUE(asked.get());

  // Nobody listens for the other folder.
  EXPECT_FALSE(front_requests::ask(other));
  close(listening);
  EXPECT_FALSE(front_requests::ask(mine)) << "asked a program that has ended";
}

TEST(FrontRequests, AConnectionThatDoesNotAskRaisesNothing) {
  hosttest::TempDir dir;
  const auto folder = dir.make_drive("c");
  const int listening = front_requests::listen(folder);
  ASSERT_GE(listening, 0);
  // Connections that say the wrong thing, or nothing, on the program's own socket.
  struct Case {
    const char *what;
    std::string bytes;
  };
  for (const Case &c : {Case{"silence", ""}, Case{"another request", "quit\n"},
                        Case{"too much", "front\nfront\nfront\n"}}) {
    SCOPED_TRACE(c.what);
    auto raw = std::async(std::launch::async, [&] {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      socklen_t length = sizeof addr;
      getsockname(listening, reinterpret_cast<sockaddr *>(&addr), &length);
      const bool connected = connect(fd, reinterpret_cast<sockaddr *>(&addr), length) == 0;
      if (!c.bytes.empty()) send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      close(fd);
      return connected;
    });
    pollfd p{listening, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_LT(front_requests::take(listening), 0);
    EXPECT_TRUE(raw.get());
  }
  close(listening);
}

// Another user on the same machine reaches the socket (the abstract namespace has no
// permissions) but is not listened to.
TEST(FrontRequests, AnotherUsersRequestIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root, to ask as another user";
  hosttest::TempDir dir;
  const auto folder = dir.make_drive("c");
  const int listening = front_requests::listen(folder);
  ASSERT_GE(listening, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The request as user nobody, asking for the folder by the name root's program uses.
    sockaddr_un addr{};
    socklen_t length = sizeof addr;
    getsockname(listening, reinterpret_cast<sockaddr *>(&addr), &length);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), length) != 0) _exit(3);
    send(fd, "front\n", 6, MSG_NOSIGNAL);
    char answer[8];
    _exit(recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);
  }
  pollfd p{listening, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_LT(front_requests::take(listening), 0);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the stranger got an answer (or could not ask)";
  close(listening);
}

// A second real user of the machine, made for the test with useradd and removed after.
class Stranger {
public:
  Stranger() {
    if (getuid() != 0) {
      why_ = "needs root, to make a second user with useradd";
      return;
    }
    if (!hosttest::on_path("useradd") || !hosttest::on_path("userdel")) {
      why_ = "needs useradd and userdel (Debian's passwd)";
      return;
    }
    name_ = "mirvo-t" + std::to_string(getpid());
    const std::string add =
        "useradd --system --no-create-home --shell /usr/sbin/nologin " + name_ + " >/dev/null 2>&1";
    const passwd *pw = std::system(add.c_str()) == 0 ? getpwnam(name_.c_str()) : nullptr;
    if (!pw) {
      why_ = "useradd could not make the user " + name_;
      name_.clear();
      return;
    }
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
  ~Stranger() {
    if (!name_.empty() && std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str()) != 0)
      ADD_FAILURE() << "userdel " << name_ << " failed";
  }
  Stranger(const Stranger &) = delete;
  Stranger &operator=(const Stranger &) = delete;
  const std::string &why() const { return why_; }
  // Starts fn in a child process as the stranger; its process id. fn's result is the
  // child's exit status.
  pid_t start(const std::function<int()> &fn) const {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) _exit(99);
      _exit(fn());
    }
    return child;
  }

private:
  std::string why_, name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

int wait_status(pid_t child) {
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

sockaddr_un address_of(int fd, socklen_t &length) {
  sockaddr_un addr{};
  length = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
  return addr;
}

// Another user binds the name the program would listen on in the abstract namespace, with
// its queue full, before the program starts: the program listens all the same (in its
// runtime folder) and is raised; without a runtime folder it says it cannot be, and a
// second start is told at once instead of waiting for ever.
TEST(FrontRequests, AnotherUserCanNeitherSquatTheNameNorStallASecondStart) {
  Stranger stranger;
  if (!stranger.why().empty()) GTEST_SKIP() << stranger.why();
  hosttest::TempDir dir;
  const auto folder = dir.make_drive("c");
  socklen_t length = 0;
  sockaddr_un abstract{};
  {
    Env none("XDG_RUNTIME_DIR", nullptr);
    const int probe = front_requests::listen(folder);
    ASSERT_GE(probe, 0);
    abstract = address_of(probe, length);
    close(probe);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t squatter = stranger.start([&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr *>(&abstract), length) != 0 || listen(fd, 0) != 0)
      return 2;
    for (int i = 0; i < 4; ++i) { // the queue filled, never accepted
      const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(c, reinterpret_cast<sockaddr *>(&abstract), length);
    }
    (void)!write(ready[1], "r", 1);
    pause();
    return 0;
  });
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the stranger could not squat the name";
  {
    RuntimeFolder runtime(dir);
    const int listening = front_requests::listen(folder);
    EXPECT_GE(listening, 0) << "the squatted name stopped the program listening";
    if (listening >= 0) {
      auto asked = std::async(std::launch::async, [&] { return front_requests::ask(folder); });
      pollfd p{listening, POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 5000), 1);
      front_requests::answer(front_requests::take(listening));
      EXPECT_TRUE(asked.get());
      close(listening);
      front_requests::stop_listening(folder);
    }
  }
  {
    Env none("XDG_RUNTIME_DIR", nullptr);
    std::string why;
    EXPECT_LT(front_requests::listen(folder, &why), 0);
    EXPECT_NE(why, "");
    auto asked = std::async(std::launch::async, [&] { return front_requests::ask(folder); });
    const bool answered = asked.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "a second start waits for the stranger";
    kill(squatter, SIGKILL); // frees a start that waits
    EXPECT_FALSE(asked.get());
  }
  wait_status(squatter);
}

// Another user connects and hangs up as fast as it can: it cannot reach the socket in the
// runtime folder at all, and on an abstract name the listener, left alone for a while after
// each refusal, takes a few connections a second, not thousands.
TEST(FrontRequests, AnotherUsersFloodOfConnectionsCostsTheListenerNothing) {
  Stranger stranger;
  if (!stranger.why().empty()) GTEST_SKIP() << stranger.why();
  hosttest::TempDir dir;
  const auto folder = dir.make_drive("c");
  for (bool private_runtime : {true, false}) {
    SCOPED_TRACE(private_runtime ? "in the runtime folder" : "abstract name");
    std::optional<RuntimeFolder> runtime;
    std::optional<Env> none;
    if (private_runtime)
      runtime.emplace(dir);
    else
      none.emplace("XDG_RUNTIME_DIR", nullptr);
    const int listening = front_requests::listen(folder);
    ASSERT_GE(listening, 0);
    socklen_t length = 0;
    sockaddr_un addr = address_of(listening, length);
    constexpr int kFloodMs = 1500;
    const pid_t flood = stranger.start([&] {
      int reached = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFloodMs);
      while (std::chrono::steady_clock::now() < end) {
        const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(c, reinterpret_cast<sockaddr *>(&addr), length) == 0) ++reached;
        close(c);
      }
      return reached > 0 ? 1 : 0;
    });
    // The window's watcher, as it waits for requests.
    int taken = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFloodMs + 500);
    while (std::chrono::steady_clock::now() < end) {
      const int pause = front_requests::pause_ms();
      pollfd p{pause > 0 ? -1 : listening, POLLIN, 0};
      if (poll(&p, 1, pause > 0 ? pause : 50) == 1) {
        front_requests::take(listening);
        ++taken;
      }
    }
    const int reached = wait_status(flood);
    if (private_runtime) {
      EXPECT_EQ(reached, 0) << "the stranger reached the socket in the runtime folder";
      EXPECT_EQ(taken, 0);
    } else {
      EXPECT_LE(taken, kFloodMs / 100 + 10) << "connections taken during the flood";
    }
    close(listening);
    front_requests::stop_listening(folder);
  }
}

} // namespace
} // namespace host
