// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), for alerts that come while the
// window is out of sight. Without a session bus, or without the service on it, nothing
// happens: the program never starts a bus of its own and never waits for an answer.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DBusConnection;
struct DBusPendingCall;

namespace host {

class DesktopNotifier {
public:
  DesktopNotifier() = default;
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier &) = delete;
  DesktopNotifier &operator=(const DesktopNotifier &) = delete;

  // Sends one notification (UTF-8 texts; the body is escaped for the services that read
  // markup). False when there is no session bus to send it on.
  bool notify(const std::string &summary, const std::string &body);
  // Takes the last notification back (its alert was answered), if the service has said by
  // now which one it is; never waits for it.
  void withdraw();

  // For a program with no window of its own (the alarm service): sends a notification with
  // actions (key and label pairs; "default" is a click on it) and waits up to timeout_ms for
  // the service to take it. Gives its id, or 0 when no bus or no notification service took
  // it; the next call tries to reach the bus again.
  unsigned deliver(const std::string &summary, const std::string &body,
                   const std::vector<std::pair<std::string, std::string>> &actions, int timeout_ms);
  // The descriptor to wait on for what the bus sends (-1 without a connection), and the
  // actions invoked since the last call: the notification's id and the action's key.
  int wait_fd() const;
  std::vector<std::pair<unsigned, std::string>> take_invoked_actions();

  // The session bus address in use: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
  // $XDG_RUNTIME_DIR/bus when it exists, else "" (no bus; also for kNoBus).
  static std::string session_bus_address();
  // Sets DBUS_SESSION_BUS_ADDRESS, when it is not set, to the bus session_bus_address()
  // finds, or to kNoBus when there is none. Called before SDL starts: every D-Bus client
  // of the program then finds the same bus, and none of them (libdbus for an X display)
  // starts a bus daemon of its own that would outlive the program.
  static void settle_session_bus_address();
  // An address that connects nowhere and starts nothing.
  static constexpr const char *kNoBus = "disabled:";

private:
  bool connect();
  void take_answers(); // reads what came in without waiting; the Notify answer gives the id

  DBusConnection *connection_ = nullptr;
  DBusPendingCall *pending_ = nullptr; // the Notify call whose answer has not been read
  unsigned shown_id_ = 0;              // the service's id of the notification on show
  bool tried_ = false;
  bool listening_ = false; // subscribed to ActionInvoked
  std::vector<std::pair<unsigned, std::string>> invoked_;
};

// Text for a notification body: &, < and > written as markup entities.
std::string notification_markup_escaped(const std::string &text);

} // namespace host
