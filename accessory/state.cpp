// The state reset of every part.
#include "accessory/accessory.h"
#include "calendar/calendar.h"
#include "cards/cards.h"
#include "resource/resource.h"
#include "shell/shell.h"

using namespace shell;

void accessory_reset() {
  shell_reset();
  resource_reset();
  cards::cards_reset();
  calendar::calendar_reset();
}
