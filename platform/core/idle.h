// Work that must be done before the program waits for its user: the DOS stand-in puts
// what it holds back on the host, so that nothing written sits in memory while the
// program stands still (a kill or a power cut then loses nothing already written).
// And work done while the program is busy: the front end shows what was drawn meanwhile.
#pragma once

namespace idle {

using Hook = void (*)();
// The one hook (the DOS stand-in installs its flush); nullptr removes it.
void set_before_wait(Hook hook);
// Called by every wait of the screen manager before it blocks.
void before_wait();

// The one busy hook (the screen manager installs it); nullptr removes it.
void set_while_busy(Hook hook);
// Called by work that may go on for long without a wait (every DOS call), often and
// cheaply: the hook decides when it is time to act.
void while_busy();

} // namespace idle
