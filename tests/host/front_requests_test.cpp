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

#include <chrono>
#include <future>
#include <thread>

#include "tests/host/program.h"

namespace host {
namespace {

TEST(FrontRequests, ASecondStartReachesTheProgramOfItsOwnFolderOnly) {
  hosttest::TempDir dir;
  const auto mine = dir.make_drive("mine"), other = dir.make_drive("other");
  const int listening = front_requests::listen(mine);
  ASSERT_GE(listening, 0);
  EXPECT_LT(front_requests::listen(mine), 0) << "two programs listening for one folder";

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

} // namespace
} // namespace host
