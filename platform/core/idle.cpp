/*
 * Keeps one optional hook; while_busy() does nothing while it is null.
 */
#include "platform/core/idle.h"

namespace idle {
namespace {
Hook g_busy = nullptr;
} // namespace

void set_while_busy(Hook hook) {
  g_busy = hook;
}

void while_busy() {
  if (g_busy) g_busy();
}

} // namespace idle
