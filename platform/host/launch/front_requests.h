// A second start of Mirvo on a data folder that a running Mirvo holds brings the running
// one's window to the front. The running program listens on a Unix socket named after the
// data folder in the user's runtime folder ($XDG_RUNTIME_DIR, which only the user can
// enter); the second one connects and asks. Without a private runtime folder the name is
// in the abstract namespace, which every user of the machine can reach: then the asker
// never waits long (connecting does not wait at all), and the listener leaves its socket
// alone for a moment after each connection it refuses, so that a stranger's flood costs it
// nothing. Both ends check that the other runs as the same user, and the only thing a
// request can do is raise the window.
#pragma once

#include <filesystem>
#include <string>

namespace host::front_requests {

// Starts listening for requests about `folder`; the socket (non-blocking), or -1, with
// `why` (when given) saying why, when it cannot be had.
int listen(const std::filesystem::path &folder, std::string *why = nullptr);
// Takes one waiting connection on the listening socket: when it is a request of this user
// to come to the front, the connection, to be answered once the window is in front (so
// that the asker's own window comes up above it); otherwise -1.
int take(int listening);
// How long the listening socket is to be left alone now, in milliseconds (0: not at all):
// a while after each connection take() refused.
int pause_ms();
// Answers a request taken: the window is in front. Closes the connection.
void answer(int connection);
// Asks the Mirvo that listens for `folder` to come to the front; true when it took it.
// Never waits for more than about two seconds in all.
bool ask(const std::filesystem::path &folder);
// Removes the socket's name for `folder` from the runtime folder (at the end of the run).
void stop_listening(const std::filesystem::path &folder);

} // namespace host::front_requests
