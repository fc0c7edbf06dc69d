/*
 * Shows desktop notifications over the D-Bus session bus and reads back what became of them. Two
 * paths share one private connection, opened on first use. The quick one sends without waiting,
 * picks up the notification's id later and can withdraw it again. The other blocks for the id,
 * keeps the notification up until it is seen, and gathers the actions clicked on it for the caller
 * to match by that id.
 */
#include "platform/host/window/desktop_notifier.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <dbus/dbus.h>

namespace host {
namespace {

// Serves both as the bus name of the service and as the interface of its methods and signals.
constexpr const char *kService = "org.freedesktop.Notifications";
constexpr const char *kPath = "/org/freedesktop/Notifications";

// One entry of the hints dictionary: a string key and a variant of one basic value.
void append_hint(DBusMessageIter &dict, const char *key, int type, const void *value) {
  // A variant needs the signature of its content as a string: the type code and an end mark, so a
  // byte gives "y".
  const char signature[2] = {static_cast<char>(type), 0};
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  // libdbus takes the address of the value, so a string hint passes the address of its char
  // pointer, not the pointer itself.
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&dict, &entry);
}

using Actions = std::vector<std::pair<std::string, std::string>>;

// The Notify call: Mirvo's name and icon, the summary, the body (markup escaped), the
// actions (key, label), an urgency that keeps an alarm until it is seen, the desktop entry,
// and the timeout (-1: as the service sees fit, 0: never). Null when it cannot be made.
DBusMessage *notify_call(const std::string &summary, const std::string &body,
                         const Actions &actions, dbus_int32_t expire_timeout) {
  DBusMessage *m = dbus_message_new_method_call(kService, kPath, kService, "Notify");
  if (!m) return nullptr;
  const char *app_name = "Mirvo";
  // Zero replaces nothing: each call makes a notification of its own.
  const dbus_uint32_t replaces_id = 0;
  const char *app_icon = "mirvo";
  const char *summary_text = summary.c_str();
  // Held in a local because body_text points into it until the append below has copied the text.
  const std::string escaped = notification_markup_escaped(body);
  const char *body_text = escaped.c_str();
  DBusMessageIter args, list, hints;
  dbus_message_iter_init_append(m, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app_name);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces_id);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app_icon);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary_text);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body_text);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &list);
  // The array is flat: key and label alternate, so two actions make four strings.
  for (const auto &[key, label] : actions) {
    const char *k = key.c_str(), *l = label.c_str();
    dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &k);
    dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &l);
  }
  dbus_message_iter_close_container(&args, &list);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
  const unsigned char critical = 2;
  append_hint(hints, "urgency", DBUS_TYPE_BYTE, &critical);
  const char *desktop_entry = "mirvo";
  append_hint(hints, "desktop-entry", DBUS_TYPE_STRING, &desktop_entry);
  dbus_message_iter_close_container(&args, &hints);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire_timeout);
  return m;
}

} // namespace

// One pass over the input, so the ampersand of an entity just written is not escaped again. "a<b"
// grows from three characters to six.
std::string notification_markup_escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Empty means no bus. The kNoBus mark wins, then an address already set, then a socket named "bus"
// in the runtime folder: /run/user/1000 gives unix:path=/run/user/1000/bus.
std::string DesktopNotifier::session_bus_address() {
  const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && std::string(address) == kNoBus) return {};
  if (address && *address) return address;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + socket;
}

// Writes the search's result into the environment, the failure too, as kNoBus, which
// session_bus_address reads back as none. A second call therefore changes nothing. setenv must not
// run while another thread reads the environment.
void DesktopNotifier::settle_session_bus_address() {
  const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const std::string found = session_bus_address();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", found.empty() ? kNoBus : found.c_str(), 1);
}

DesktopNotifier::~DesktopNotifier() {
  // The pending call goes before the connection it was made on.
  if (pending_) {
    dbus_pending_call_cancel(pending_);
    dbus_pending_call_unref(pending_);
  }
  if (connection_) {
    // libdbus wants a private connection closed before its last reference is dropped.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
}

// A private connection of our own, opened once: the first notification finds out whether
// there is a bus at all.
bool DesktopNotifier::connect() {
  if (connection_) return true;
  // A failed attempt is remembered, so later calls of notify do not search again; deliver clears
  // the mark.
  if (tried_) return false;
  tried_ = true;
  const std::string address = session_bus_address();
  if (address.empty()) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection *c = dbus_connection_open_private(address.c_str(), &error);
  if (!c) {
    dbus_error_free(&error);
    return false;
  }
  // With this flag on, libdbus would end the whole process when the bus goes away.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // The bus accepts no other message before this greeting, which gives the connection its name.
  if (!dbus_bus_register(c, &error)) {
    dbus_error_free(&error);
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return false;
  }
  connection_ = c;
  return true;
}

// True means that the message was queued, not that anything was shown.
bool DesktopNotifier::notify(const std::string &summary, const std::string &body) {
  if (!connect()) return false;
  DBusMessage *m = notify_call(summary, body, {}, -1); // expires as the service sees fit
  if (!m) return false;
  // Sent without waiting for the answer (the notification's id, or the bus's "no such
  // service"): it is read when it has come, at the next notification or withdrawal.
  take_answers();
  // An answer still missing is given up, and the old id is forgotten: withdraw reaches the latest
  // notification only.
  if (pending_) {
    dbus_pending_call_cancel(pending_);
    dbus_pending_call_unref(pending_);
    pending_ = nullptr;
  }
  shown_id_ = 0;
  // On a lost connection this can succeed and still leave pending_ null, which take_answers allows
  // for.
  const bool sent = dbus_connection_send_with_reply(connection_, m, &pending_, 10000) != 0;
  dbus_message_unref(m);
  dbus_connection_flush(connection_);
  return sent;
}

void DesktopNotifier::take_answers() {
  if (!connection_) return;
  // A timeout of 0 reads what is there and does not block.
  dbus_connection_read_write(connection_, 0);
  // Each dispatch handles one message; the pending call completes when its reply is dispatched.
  while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  if (!pending_ || !dbus_pending_call_get_completed(pending_)) return;
  if (DBusMessage *reply = dbus_pending_call_steal_reply(pending_)) {
    dbus_uint32_t id = 0;
    // An error reply leaves the id at 0, so there is nothing to withdraw.
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID))
      shown_id_ = id;
    dbus_message_unref(reply);
  }
  dbus_pending_call_unref(pending_);
  pending_ = nullptr;
}

// Returns the id that take_invoked_actions reports with a click, or 0 on failure. It leaves
// shown_id_ alone, so withdraw does not close what is delivered here.
unsigned DesktopNotifier::deliver(const std::string &summary, const std::string &body,
                                  const std::vector<std::pair<std::string, std::string>> &actions,
                                  int timeout_ms) {
  // A connection that the bus has closed (its daemon ended) is given up, and one is looked
  // for anew: the bus may be back.
  if (connection_ && !dbus_connection_get_is_connected(connection_)) {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
    // The match rule belonged to the old connection; a new one needs its own.
    listening_ = false;
  }
  if (!connection_) tried_ = false;
  if (!connect()) return 0;
  if (!listening_) {
    // Asked for before the notification is sent, so that an early click is not missed. With a null
    // error libdbus does not wait for the bus to confirm the rule.
    dbus_bus_add_match(connection_,
                       "type='signal',interface='org.freedesktop.Notifications',"
                       "member='ActionInvoked'",
                       nullptr);
    listening_ = true;
  }
  DBusMessage *m = notify_call(summary, body, actions, 0); // stays until it is seen
  if (!m) return 0;
  DBusError error;
  dbus_error_init(&error);
  // Signals that arrive during this wait stay in libdbus's queue for take_invoked_actions.
  DBusMessage *reply =
      dbus_connection_send_with_reply_and_block(connection_, m, timeout_ms, &error);
  dbus_message_unref(m);
  dbus_uint32_t id = 0;
  if (reply) {
    if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) id = 0;
    dbus_message_unref(reply);
  }
  dbus_error_free(&error);
  return id;
}

// For polling. Ask again after deliver, which may have changed the connection, and empty the queue
// first: messages already read in no longer make the descriptor readable.
int DesktopNotifier::wait_fd() const {
  int fd = -1;
  if (connection_ && dbus_connection_get_unix_fd(connection_, &fd)) return fd;
  return -1;
}

std::vector<std::pair<unsigned, std::string>> DesktopNotifier::take_invoked_actions() {
  if (connection_) {
    dbus_connection_read_write(connection_, 0);
    while (DBusMessage *m = dbus_connection_pop_message(connection_)) {
      dbus_uint32_t id = 0;
      const char *key = nullptr;
      if (dbus_message_is_signal(m, kService, "ActionInvoked") &&
          dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &key,
                                DBUS_TYPE_INVALID))
        invoked_.emplace_back(id, key);
      dbus_message_unref(m);
    }
  }
  // Hands each click over once and leaves the list empty.
  return std::exchange(invoked_, {});
}

// Does nothing while the id is unknown, as when the service has not answered yet.
void DesktopNotifier::withdraw() {
  take_answers();
  if (shown_id_ == 0) return;
  DBusMessage *m = dbus_message_new_method_call(kService, kPath, kService, "CloseNotification");
  if (!m) return;
  const dbus_uint32_t id = shown_id_;
  dbus_message_append_args(m, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
  dbus_message_set_no_reply(m, TRUE);
  dbus_connection_send(connection_, m, nullptr);
  dbus_message_unref(m);
  dbus_connection_flush(connection_);
  shown_id_ = 0;
}

} // namespace host
