// A second start of Mirvo on a data folder that a running Mirvo holds brings the running
// one's window to the front. The running program listens on a Unix socket in the
// abstract namespace (no file anywhere), named after the user and the data folder; the
// second one connects and asks. Both ends check that the other runs as the same user, and
// the only thing a request can do is raise the window.
#pragma once

#include <filesystem>

namespace host::front_requests {

// Starts listening for requests about `folder`; the socket (non-blocking), or -1 when it
// cannot be had (another program holds the name: then no request reaches this one).
int listen(const std::filesystem::path &folder);
// Takes one waiting connection on the listening socket: when it is a request of this user
// to come to the front, the connection, to be answered once the window is in front (so
// that the asker's own window comes up above it); otherwise -1.
int take(int listening);
// Answers a request taken: the window is in front. Closes the connection.
void answer(int connection);
// Asks the Mirvo that listens for `folder` to come to the front; true when it took it.
bool ask(const std::filesystem::path &folder);

} // namespace host::front_requests
