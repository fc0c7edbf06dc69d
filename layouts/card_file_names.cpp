/*
 * Scans a catalogue name byte by byte and rejects it at the first byte outside the permitted set.
 */
#include "layouts/card_file_names.h"

#include <cstdint>
#include <cstring>

#include "layouts/card_files.h"

int card_file_name_chars_ok(const char *name, bool inner_blanks) {
  int length = 0;
  // Reading may go one byte past the limit, so a nine-character name fails the length test below.
  for (; length <= card_files::kSlotNameChars && name[length] != 0; ++length) {
    auto c = static_cast<std::uint8_t>(name[length]);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c >= 0x80 || std::strchr("_-$#&!@%()^{}~'", c) != nullptr ||
              (c == ' ' && inner_blanks && length > 0);
    if (!ok) return 0;
  }
  return length >= 1 && length <= card_files::kSlotNameChars ? 1 : 0;
}
