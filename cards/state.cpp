/*
 * Defines shared card state and resets it, with the catalogue, to freshly constructed values.
 */
#include <type_traits>

#include "cards/browser.h"
#include "cards/cards.h"
#include "cards/catalogue.h"

namespace cards {

CardStoreState g_card_store;
BrowserState g_browser;

static_assert(std::is_trivially_copyable_v<CardStoreState>);
static_assert(std::is_trivially_copyable_v<BrowserState>);
static_assert(std::is_trivially_copyable_v<CardCatalogueState>);

// Assignment closes nothing, so open card files need close_card_files first.
void cards_reset() {
  g_card_store = CardStoreState{};
  g_browser = BrowserState{};
  g_card_catalogue = CardCatalogueState{};
  drop_requests();
}

} // namespace cards
