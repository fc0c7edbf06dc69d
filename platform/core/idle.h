// Work that must be done before the program waits for its user: the DOS stand-in puts
// what it holds back on the host, so that nothing written sits in memory while the
// program stands still (a kill or a power cut then loses nothing already written).
#pragma once

namespace idle {

using Hook = void (*)();
// The one hook (the DOS stand-in installs its flush); nullptr removes it.
void set_before_wait(Hook hook);
// Called by every wait of the screen manager before it blocks.
void before_wait();

} // namespace idle
