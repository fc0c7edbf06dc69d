/*
 * Holds the state shared by both tools and resets it, window handles and menu-bar flags together.
 */
#include <type_traits>

#include "shell/shell.h"

namespace shell {

ShellState g_shell;
MenuBarState g_menu_bars;

static_assert(std::is_trivially_copyable_v<ShellState>);
static_assert(std::is_trivially_copyable_v<MenuBarState>);

void shell_reset() {
  g_shell = ShellState{};
  g_menu_bars = MenuBarState{};
}

} // namespace shell
