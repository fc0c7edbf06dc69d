#include "calendar/calendar.h"
#include "cards/cards.h"
#include "resource/resource.h"
#include "shell/shell.h"

ShellState g_shell;
MenuBarState g_menu_bars;

static_assert(std::is_trivially_copyable_v<ShellState>);
static_assert(std::is_trivially_copyable_v<MenuBarState>);

void accessory_reset() {
  g_shell = ShellState{};
  g_menu_bars = MenuBarState{};
  resource_reset();
  cards_reset();
  calendar_reset();
}
