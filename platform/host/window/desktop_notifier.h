// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), for alerts that come while the
// window is out of sight. Without a session bus, or without the service on it, nothing
// happens: the program never starts a bus of its own and never waits for an answer.
#pragma once

#include <string>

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
};

// Text for a notification body: &, < and > written as markup entities.
std::string notification_markup_escaped(const std::string &text);

} // namespace host
