/*
 * Keeps two optional callbacks; setting one replaces the last, and calling an unset one does
 * nothing.
 */
#include "platform/core/idle.h"

namespace idle {
namespace {
Hook g_hook = nullptr;
Hook g_busy = nullptr;
} // namespace

void set_before_wait(Hook hook) {
  g_hook = hook;
}

void before_wait() {
  if (g_hook) g_hook();
}

void set_while_busy(Hook hook) {
  g_busy = hook;
}

void while_busy() {
  if (g_busy) g_busy();
}

} // namespace idle
