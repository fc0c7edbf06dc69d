#include "platform/core/idle.h"

namespace idle {
namespace {
Hook g_hook = nullptr;
}

void set_before_wait(Hook hook) {
  g_hook = hook;
}

void before_wait() {
  if (g_hook) g_hook();
}

} // namespace idle
