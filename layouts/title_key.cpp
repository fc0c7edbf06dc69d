#include "layouts/title_key.h"

namespace {

std::uint8_t key_byte(std::uint8_t b) {
  if (b >= 0x61 && b <= 0x7A) return static_cast<std::uint8_t>(b - 0x20);
  switch (b) {
    case 0x91: // æ as typed
    case 0x92: // Æ
      return 0x5B;
    case 0x9B: // ø
    case 0x9D: // Ø
      return 0x5C;
    case 0x86: // å
    case 0x8F: // Å
      return 0x5D;
    default:
      return b;
  }
}

} // namespace

void build_title_key(const char *title, TitleKey key) {
  int i = 0;
  for (; i < card_files::kTextChars && title[i] != 0; ++i)
    key[i] = key_byte(static_cast<std::uint8_t>(title[i]));
  key[i] = 0;
}

int compare_title_keys(const TitleKey a, const TitleKey b) {
  for (int i = 0; i < card_files::kTextBytes; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}
