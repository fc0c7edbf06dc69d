// Desktop notifications on a real D-Bus session bus of the test's own, with a stand-in for
// the notification service: what reaches the service, and that a bus without the service,
// or no bus at all, changes nothing.
#include "platform/host/window/desktop_notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/host/fake_notifications.h"
#include "tests/host/program.h"

namespace host {
namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
  void set(const char *name, const std::optional<std::string> &value) {
    const char *old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      apply(it->first.c_str(), it->second);
  }

private:
  static void apply(const char *name, const std::optional<std::string> &value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class Notifications : public ::testing::Test {
protected:
  void SetUp() override {
    if (!hosttest::on_path("dbus-daemon"))
      GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    bus = std::make_unique<hosttest::PrivateBus>(dir.path());
    ASSERT_FALSE(bus->address().empty()) << hosttest::read_text(dir.path() / "bus.log");
  }
  hosttest::TempDir dir;
  std::unique_ptr<hosttest::PrivateBus> bus;
  Environment env;
};

TEST_F(Notifications, ReachTheServiceWithTheTextsMarkupEscaped) {
  hosttest::FakeNotificationService service(bus->address());
  ASSERT_TRUE(service.ready());
  env.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
  DesktopNotifier notifier;
  EXPECT_TRUE(notifier.notify("GEM Mirvo:  STANDARD", "Klokken er nu 10:16\nTandlæge & <b>"));
  EXPECT_TRUE(notifier.notify("Mirvo", ""));
  ASSERT_TRUE(service.wait_for(2, 10));
  const auto got = service.received();
  EXPECT_EQ(got[0].app_name, "Mirvo");
  EXPECT_EQ(got[0].app_icon, "mirvo");
  EXPECT_EQ(got[0].desktop_entry, "mirvo");
  EXPECT_EQ(got[0].summary, "GEM Mirvo:  STANDARD");
  EXPECT_EQ(got[0].body, "Klokken er nu 10:16\nTandlæge &amp; &lt;b&gt;");
  EXPECT_EQ(got[0].urgency, 2); // critical: it stays until seen
  EXPECT_EQ(got[0].expire_timeout, -1);
  EXPECT_EQ(got[1].summary, "Mirvo");
}

// An answered alert takes its notification back, once the service has told its id: only the
// last one, and only once.
TEST_F(Notifications, WithdrawClosesTheLastNotificationOnce) {
  hosttest::FakeNotificationService service(bus->address());
  ASSERT_TRUE(service.ready());
  env.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
  DesktopNotifier notifier;
  notifier.withdraw(); // nothing shown yet: nothing to close
  ASSERT_TRUE(notifier.notify("Mirvo", "first"));
  ASSERT_TRUE(notifier.notify("Mirvo", "second"));
  ASSERT_TRUE(service.wait_for(2, 10));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (service.closed().empty() && std::chrono::steady_clock::now() < until) {
    notifier.withdraw();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  notifier.withdraw();
  // The bus keeps one sender's messages in order: once a notification sent after that
  // withdraw has arrived, a second close would have arrived before it.
  ASSERT_TRUE(notifier.notify("Mirvo", "third"));
  ASSERT_TRUE(service.wait_for(3, 10));
  EXPECT_EQ(service.closed(), std::vector<unsigned>{2});
}

// The user's bus socket under XDG_RUNTIME_DIR serves when no address is given.
TEST_F(Notifications, TheRuntimeFoldersBusServesWithoutAnAddress) {
  hosttest::FakeNotificationService service(bus->address());
  ASSERT_TRUE(service.ready());
  env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  env.set("XDG_RUNTIME_DIR", dir.path().string());
  EXPECT_EQ(DesktopNotifier::session_bus_address(), bus->address());
  DesktopNotifier notifier;
  EXPECT_TRUE(notifier.notify("Mirvo", "Du bad om en alarm!"));
  ASSERT_TRUE(service.wait_for(1, 10));
  EXPECT_EQ(service.received()[0].body, "Du bad om en alarm!");
}

// A bus without the service: the message goes out and nothing waits for an answer; the
// next notification goes out as well.
TEST_F(Notifications, ABusWithoutTheServiceChangesNothing) {
  env.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
  DesktopNotifier notifier;
  EXPECT_TRUE(notifier.notify("Mirvo", "1"));
  EXPECT_TRUE(notifier.notify("Mirvo", "2"));
  // A service that comes later gets the notifications sent from then on.
  hosttest::FakeNotificationService service(bus->address());
  ASSERT_TRUE(service.ready());
  EXPECT_TRUE(notifier.notify("Mirvo", "3"));
  ASSERT_TRUE(service.wait_for(1, 10));
  EXPECT_EQ(service.received()[0].body, "3");
  notifier.withdraw(); // whatever has come back by now; never a wait
}

TEST(NotificationsWithoutABus, NothingIsSentAndNoBusIsStarted) {
  hosttest::TempDir dir;
  Environment env;
  // No address and no socket in the runtime folder: no bus at all.
  env.set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  env.set("XDG_RUNTIME_DIR", dir.path().string());
  EXPECT_EQ(DesktopNotifier::session_bus_address(), "");
  DesktopNotifier none;
  EXPECT_FALSE(none.notify("Mirvo", "x"));
  // An address where no bus listens.
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path() / "no-bus").string());
  DesktopNotifier nowhere;
  EXPECT_FALSE(nowhere.notify("Mirvo", "x"));
  EXPECT_FALSE(nowhere.notify("Mirvo", "y")); // tried once, not again
}

// Before SDL starts, the program settles the address every D-Bus client of it uses: the
// given one, the runtime folder's bus, or one that connects nowhere (libdbus would otherwise
// start a bus daemon for the X display that outlives the program).
TEST(SessionBusAddress, IsSettledBeforeAnyClientLooksForABus) {
  hosttest::TempDir dir;
  const std::string runtime_bus = "unix:path=" + (dir.path() / "bus").string();
  struct Case {
    std::optional<std::string> given;
    bool runtime_socket;
    std::string settled, used;
  } cases[] = {
      {std::nullopt, false, DesktopNotifier::kNoBus, ""},
      {std::string(), false, DesktopNotifier::kNoBus, ""},
      {std::nullopt, true, runtime_bus, runtime_bus},
      {"unix:path=/elsewhere", true, "unix:path=/elsewhere", "unix:path=/elsewhere"},
      {DesktopNotifier::kNoBus, true, DesktopNotifier::kNoBus, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given.value_or("(unset)") + (c.runtime_socket ? ", runtime bus" : ""));
    std::optional<hosttest::PrivateBus> bus;
    if (c.runtime_socket) {
      if (!hosttest::on_path("dbus-daemon")) continue;
      bus.emplace(dir.path());
      ASSERT_EQ(bus->address(), runtime_bus);
    }
    Environment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", c.given);
    env.set("XDG_RUNTIME_DIR", dir.path().string());
    DesktopNotifier::settle_session_bus_address();
    const char *settled = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(settled, c.settled);
    EXPECT_EQ(DesktopNotifier::session_bus_address(), c.used);
  }
  // With no bus, notifications are not tried: nothing is sent.
  Environment env;
  env.set("DBUS_SESSION_BUS_ADDRESS", std::string(DesktopNotifier::kNoBus));
  DesktopNotifier notifier;
  EXPECT_FALSE(notifier.notify("Mirvo", "x"));
}

} // namespace
} // namespace host
