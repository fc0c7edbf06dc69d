// The busy observer: the one channel from below to above the DOS stand-in. Work that may go
// on for long without waiting for the user (every DOS call) reports that it is busy; the
// screen manager observes it, and its front end shows what was drawn meanwhile.
#pragma once

namespace idle {

using Hook = void (*)();
// The one observer (the screen manager installs it); nullptr removes it.
void set_while_busy(Hook hook);
// Called by work that may go on for long without a wait (every DOS call), often and
// cheaply: the observer decides when it is time to act.
void while_busy();

} // namespace idle
