// The accessory itself: start-up, the event loop, GEM's messages and the state reset. It
// sits on top of both tools and drives them through their small interfaces.
#pragma once

#include <cstdint>

#include "platform/gem/aes.h"

// The window kinds (wind_create's gadgets) of the two tools' windows.
inline constexpr WORD kCardWindowKind =
    NAME | CLOSER | MOVER | UPARROW | DNARROW | VSLIDE | LFARROW | RTARROW | HSLIDE;
inline constexpr WORD kCalendarWindowKind = NAME | CLOSER | MOVER;

// Start-up, then event_loop; never returns (a GEM shutdown unwinds it).
[[noreturn]] void accessory_main();
[[noreturn]] void event_loop();
// Start-up alone (steps 1 to 16), for tests that then run passes themselves.
void accessory_startup();
// One pass of the event loop.
void event_pass();
std::uint32_t minute_timeout();

void handle_message();
// What is being typed kept without ending it, while the program waits for the user: the
// card line written when no dialog or alert is up, the day page stored when it is the form
// that is up (the browser page that goes out of sight).
void accessory_keep_work();
void dispatch_menu();

// Every part's state back to its start value (tests; the launcher before start-up).
void accessory_reset();
