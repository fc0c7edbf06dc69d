// SIGTERM (a logout), SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal closed) end
// the program the orderly way, as the window's close button does: the handler only notes
// the signal and writes a byte into a pipe, and the front end's wait turns that into a
// Quit event. A second signal of the same kind ends the program at once.
#pragma once

namespace host::end_signals {

// Installs the handlers (once; later calls do nothing). False when the pipe could not be
// made; the signals then keep their default action.
bool install();
// A signal has come since the start.
bool caught();
// The read end of the pipe, readable once a signal has come; -1 before install().
int wake_fd();

} // namespace host::end_signals
