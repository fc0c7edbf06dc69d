/*
 * Folds titles through one shared 256-entry table, so built keys and titles compared directly
 * against a key sort alike.
 */
#include "layouts/title_key.h"

void build_title_key(const char *title, TitleKey key) {
  int i = 0;
  for (; i < card_files::kTextChars && title[i] != 0; ++i)
    key[i] = title_key_detail::kKeyOf[static_cast<std::uint8_t>(title[i])];
  // Lands at index 30 at the latest, the key's last byte; bytes behind it stay unset.
  key[i] = 0;
}

int compare_title_keys(const TitleKey a, const TitleKey b) {
  for (int i = 0; i < card_files::kTextBytes; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int title_key_detail::compare_title_to_key_by_table(const char *title, const TitleKey key,
                                                    int from) {
  for (int i = from; i < card_files::kTextChars; ++i) {
    const std::uint8_t a = kKeyOf[static_cast<std::uint8_t>(title[i])];
    if (a != key[i]) return a < key[i] ? -1 : 1;
    // Equal bytes that are both NUL end both texts.
    if (a == 0) return 0;
  }
  return key[card_files::kTextChars] == 0 ? 0 : -1;
}
