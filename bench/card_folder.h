// A drive C: on a fresh host folder with one card file of N cards in title order, written
// directly in the card-file layout: the fixture of the card benchmarks, native and in the
// browser build.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/browser.h"
#include "cards/cards.h"
#include "cards/storage.h"
#include "platform/dos/drives.h"

using namespace cards;

namespace bench {

namespace fs = std::filesystem;

inline std::string title_of(int i) {
  char t[16];
  std::snprintf(t, sizeof t, "Kort %05d", i);
  return t;
}

// A card file of `cards` cards in title order, data records 0 .. cards - 1.
inline void write_card_file(const fs::path &folder, int cards) {
  std::vector<std::uint8_t> ndx(static_cast<std::size_t>(cards + 1) * 33, 0);
  ndx[0] = static_cast<std::uint8_t>(cards & 0xFF);
  ndx[1] = static_cast<std::uint8_t>(cards >> 8);
  for (int i = 1; i <= cards; ++i) {
    std::string t = title_of(i);
    std::memcpy(&ndx[static_cast<std::size_t>(i) * 33], t.c_str(), t.size());
    ndx[static_cast<std::size_t>(i) * 33 + 31] = static_cast<std::uint8_t>((i - 1) & 0xFF);
    ndx[static_cast<std::size_t>(i) * 33 + 32] = static_cast<std::uint8_t>((i - 1) >> 8);
  }
  std::ofstream(folder / "STANDARD.NDX", std::ios::binary)
      .write(reinterpret_cast<const char *>(ndx.data()), static_cast<std::streamsize>(ndx.size()));
  std::vector<char> dta(static_cast<std::size_t>(cards) * 217, 0);
  std::ofstream(folder / "STANDARD.DTA", std::ios::binary)
      .write(dta.data(), static_cast<std::streamsize>(dta.size()));
}

// DOS with C: on a fresh folder holding one card file of `cards` cards.
struct CardFolder {
  fs::path root;
  fs::path kartotek;
  explicit CardFolder(int cards) {
    root = fs::temp_directory_path() /
           ("mirvo-bench-cards-" + std::to_string(::getpid()) + "-" + std::to_string(cards));
    fs::remove_all(root);
    kartotek = root / "ZODIREDE" / "KARTOTEK";
    fs::create_directories(kartotek);
    write_card_file(kartotek, cards);
    dos::reset();
    dos::map_drive('C', root);
    dos::set_current_drive('C');
    cards_reset();
    g_card_store.directory[0] = 'C';
    open_card_files();
  }
  ~CardFolder() {
    close_card_files();
    dos::reset();
    fs::remove_all(root);
  }
};

} // namespace bench
