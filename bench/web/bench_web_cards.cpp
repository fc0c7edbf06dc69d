// A card add at 100, 1000 and 32767 cards in the browser build (WebAssembly on the page's
// in-memory file system, run by node), timed as bench_cards times it natively: the title
// after every other, so the whole index is read first and written anew; the card is taken
// out again untimed. Prints min and median of each row in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/card_folder.h"
#include "cards/editing.h"

using namespace cards;

int main() {
  for (int cards : {100, 1000, 32767}) {
    bench::CardFolder folder(cards == 32767 ? cards - 1 : cards);
    std::vector<double> us;
    const int rounds = cards == 32767 ? 30 : 200;
    for (int i = 0; i < rounds; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      insert_card("Kort 99999");
      us.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      remove_card(g_browser.current_card);
    }
    std::sort(us.begin(), us.end());
    std::printf("add_card/%d  min %.0f us  median %.0f us  (%d rounds)\n", cards, us.front(),
                us[us.size() / 2], rounds);
  }
  return 0;
}
