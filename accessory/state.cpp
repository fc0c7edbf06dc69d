// The state reset of every part, and the hooks of the shared layers filled in.
#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "cards/cards.h"
#include "resource/resource.h"
#include "shell/shell.h"

using namespace shell;

void accessory_reset() {
  shell_reset();
  g_shell_hooks.before_window_redraw = calendar::mark_today;
  resource_reset();
  cards::cards_reset();
  calendar::calendar_reset();
}
