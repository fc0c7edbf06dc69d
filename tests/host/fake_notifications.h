// A private D-Bus session bus (dbus-daemon of its own, with a socket in a test folder) and
// a stand-in for the desktop's notification service on it, which writes down every Notify
// call it gets (answering with ids 1, 2, ...) and every CloseNotification.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/program.h"

struct DBusConnection;

namespace hosttest {

class PrivateBus {
public:
  // Starts dbus-daemon listening on FOLDER/bus; address() is "" when it did not come up.
  explicit PrivateBus(const std::filesystem::path &folder);
  const std::string &address() const { return address_; }
  std::filesystem::path socket() const { return socket_; }

private:
  std::filesystem::path socket_;
  std::unique_ptr<Background> daemon_;
  std::string address_;
};

struct Notification {
  std::string app_name, app_icon, summary, body, desktop_entry;
  std::vector<std::string> actions; // keys and labels in turn
  int urgency = -1;
  int expire_timeout = 0;
};

class FakeNotificationService {
public:
  // Connects to the bus and owns org.freedesktop.Notifications; ready() says whether it does.
  explicit FakeNotificationService(const std::string &address);
  ~FakeNotificationService();
  FakeNotificationService(const FakeNotificationService &) = delete;
  FakeNotificationService &operator=(const FakeNotificationService &) = delete;

  bool ready() const { return connection_ != nullptr; }
  std::vector<Notification> received();
  std::vector<unsigned> closed(); // the ids of CloseNotification calls, in order
  // Waits up to timeout_s for at least n notifications.
  bool wait_for(std::size_t n, int timeout_s);
  // As a click on notification `id` does: the ActionInvoked signal with the action's key.
  void invoke_action(unsigned id, const std::string &key);

private:
  void serve();

  DBusConnection *connection_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Notification> received_;
  std::vector<unsigned> closed_;
  std::vector<std::pair<unsigned, std::string>> to_invoke_;
  std::thread thread_;
};

} // namespace hosttest
