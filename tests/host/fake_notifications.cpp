/*
 * Runs a D-Bus daemon for a test and a notification service on it, served by a background thread.
 * The bus gives out an address only after its daemon has reported that it listens; the service
 * connects to such an address, claims the notification name and only then starts its thread. From
 * there until the join that thread alone works the connection. The test's calls touch just the
 * lists behind the mutex: calls received come out as copies, and clicks go into a queue that the
 * thread empties on its next turn.
 */
#include "tests/host/fake_notifications.h"

#include <chrono>
#include <fstream>

#include <dbus/dbus.h>

namespace hosttest {
namespace fs = std::filesystem;

PrivateBus::PrivateBus(const fs::path &folder) : socket_(folder / "bus") {
  const fs::path config = folder / "bus.conf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the daemon is started and reads it. The open policy lets a test client own the notification
  // name.
  std::ofstream(config)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n  <type>session</type>\n"
         "  <listen>unix:path="
      << socket_.string()
      << "</listen>\n  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
         "  </policy>\n</busconfig>\n";
  // The daemon prints its address once it listens; the socket file alone shows up at the
  // bind, a moment before a connection is taken, which a loaded machine makes visible.
  daemon_ = std::make_unique<Background>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--nopidfile", "--print-address=3",
                               "--config-file=" + config.string()},
      std::map<std::string, std::string>{}, folder / "bus.log", true);
  // The printed line only proves that the daemon is up; the address itself is built from the
  // socket path. With any other line address_ stays empty.
  if (daemon_->read_line(10).rfind("unix:", 0) == 0) address_ = "unix:path=" + socket_.string();
}

namespace {

// Steps on even when the argument is not a string, and gives "" for it, so the arguments after it
// are still read from their own places. The result is a copy, as libdbus keeps the text inside the
// message.
std::string next_string(DBusMessageIter &it) {
  const char *s = "";
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&it, &s);
  dbus_message_iter_next(&it);
  return s;
}

// Reads the arguments in the fixed order of a Notify call. One that is missing or of another type
// leaves its field at the default, so a test sees urgency -1 when no such hint was sent.
Notification parse_notify(DBusMessage *m) {
  Notification n;
  DBusMessageIter it;
  if (!dbus_message_iter_init(m, &it)) return n;
  n.app_name = next_string(it);
  dbus_message_iter_next(&it); // replaces_id
  n.app_icon = next_string(it);
  n.summary = next_string(it);
  n.body = next_string(it);
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
    DBusMessageIter list;
    dbus_message_iter_recurse(&it, &list);
    // Only the inner iterator moves here; the outer one still stands on the array and is stepped
    // past it below.
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING)
      n.actions.push_back(next_string(list));
  }
  dbus_message_iter_next(&it); // actions
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter entry, value;
      dbus_message_iter_recurse(&dict, &entry);
      // Reading the key moves `entry` on to the variant, which has to be opened in turn to reach
      // the value.
      const std::string key = next_string(entry);
      dbus_message_iter_recurse(&entry, &value);
      if (key == "urgency" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BYTE) {
        unsigned char b = 0;
        dbus_message_iter_get_basic(&value, &b);
        n.urgency = b;
      } else if (key == "desktop-entry") {
        n.desktop_entry = next_string(value);
      }
      dbus_message_iter_next(&dict);
    }
  }
  dbus_message_iter_next(&it);
  if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_INT32) {
    dbus_int32_t t = 0;
    dbus_message_iter_get_basic(&it, &t);
    n.expire_timeout = t;
  }
  return n;
}

} // namespace

FakeNotificationService::FakeNotificationService(const std::string &address) {
  // Makes libdbus ready for use from several threads, before the connection that serve() will use
  // exists.
  dbus_threads_init_default();
  DBusError error;
  dbus_error_init(&error);
  // Private, because a shared connection may not be closed by its user, and the destructor closes
  // this one.
  DBusConnection *c = dbus_connection_open_private(address.c_str(), &error);
  if (!c) {
    dbus_error_free(&error);
    return;
  }
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // A private connection has to register with the bus before it can ask for a name. Without
  // queueing, a name already taken fails at once; connection_ then stays null, no thread starts
  // and ready() is false.
  if (!dbus_bus_register(c, &error) ||
      dbus_bus_request_name(c, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                            &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    dbus_error_free(&error);
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return;
  }
  // Set before the thread starts, as serve() reads it without a lock.
  connection_ = c;
  thread_ = std::thread([this] { serve(); });
}

// The thread has to be joined before the connection is closed, since serve() uses it up to its
// last turn.
FakeNotificationService::~FakeNotificationService() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (connection_) {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
}

void FakeNotificationService::serve() {
  dbus_uint32_t next_id = 1;
  while (!stop_) {
    // Waits at most 50 ms, which bounds how long a queued click or the stop flag goes unseen on a
    // quiet bus.
    dbus_connection_read_write(connection_, 50);
    std::vector<std::pair<unsigned, std::string>> invoke;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The queue is taken over under the lock and sent without it, so a test calling in is not
      // held up by the bus.
      invoke.swap(to_invoke_);
    }
    for (const auto &[id, key] : invoke) {
      DBusMessage *signal = dbus_message_new_signal(
          "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
      const dbus_uint32_t which = id;
      const char *k = key.c_str();
      dbus_message_append_args(signal, DBUS_TYPE_UINT32, &which, DBUS_TYPE_STRING, &k,
                               DBUS_TYPE_INVALID);
      dbus_connection_send(connection_, signal, nullptr);
      dbus_message_unref(signal);
      dbus_connection_flush(connection_);
    }
    while (DBusMessage *m = dbus_connection_pop_message(connection_)) {
      if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
        {
          // Recorded before the answer is sent: a client that has its id can count on received()
          // holding the call.
          std::lock_guard<std::mutex> lock(mutex_);
          received_.push_back(parse_notify(m));
        }
        if (!dbus_message_get_no_reply(m)) {
          DBusMessage *reply = dbus_message_new_method_return(m);
          dbus_message_append_args(reply, DBUS_TYPE_UINT32, &next_id, DBUS_TYPE_INVALID);
          dbus_connection_send(connection_, reply, nullptr);
          dbus_message_unref(reply);
        }
        // Counts calls that want no reply too, so the third Notify has id 3 even if the second was
        // not answered.
        ++next_id;
      } else if (dbus_message_is_method_call(m, "org.freedesktop.Notifications",
                                             "CloseNotification")) {
        dbus_uint32_t id = 0;
        if (dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
          std::lock_guard<std::mutex> lock(mutex_);
          closed_.push_back(id);
        }
      }
      dbus_message_unref(m);
    }
  }
}

std::vector<Notification> FakeNotificationService::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<unsigned> FakeNotificationService::closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

// Looks every 20 ms, and once more after the deadline, so a timeout of 0 still gives one look.
bool FakeNotificationService::wait_for(std::size_t n, int timeout_s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while (std::chrono::steady_clock::now() < until) {
    if (received().size() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return received().size() >= n;
}

// Only queues the click; the signal leaves on a later turn of serve(), possibly after this
// returns.
void FakeNotificationService::invoke_action(unsigned id, const std::string &key) {
  std::lock_guard<std::mutex> lock(mutex_);
  to_invoke_.emplace_back(id, key);
}

} // namespace hosttest
