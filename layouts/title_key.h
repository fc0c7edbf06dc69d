// The title key: the form of a title that the index's order compares.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "layouts/card_files.h"

// A key holds at most 30 mapped bytes and its NUL.
using TitleKey = std::uint8_t[card_files::kTextBytes];

// Maps a title byte by byte up to its NUL (at most 30 bytes): a-z to A-Z, æ/Æ to 0x5B,
// ø/Ø to 0x5C, å/Å to 0x5D, every other byte unchanged; so Danish letters follow Z.
void build_title_key(const char *title, TitleKey key);
// Negative, 0 or positive as a sorts before, with or after b (unsigned bytes; a key that
// ends where the other goes on is the smaller).
int compare_title_keys(const TitleKey a, const TitleKey b);
// compare_title_keys of the title's key and `key`, in one pass that stops at the first
// difference: the search and the insertion compare every entry of the index so. `title`
// is a title field: its first 30 bytes are read whether or not a NUL comes before.
inline int compare_title_to_key(const char *title, const TitleKey key);

// The index's insert rule: a new card goes before the first entry whose key is equal to or
// greater than its own, so that among equal titles the card added last stands first.
inline bool new_card_goes_before(const char *entry_title, const TitleKey new_key);
inline bool new_card_goes_before_key(const TitleKey entry_key, const TitleKey new_key) {
  return compare_title_keys(entry_key, new_key) >= 0;
}

namespace title_key_detail {

constexpr std::uint8_t key_byte(std::uint8_t b) {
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

inline constexpr auto kKeyOf = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = key_byte(static_cast<std::uint8_t>(b));
  return t;
}();

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Eight title bytes at `at` against the key's: -1 or 1 when they decide the order, 0 when
// they are equal, 2 when they hold a NUL or a byte from 0x80 up (the caller compares
// through the table then). Without either, their key is the bytes with a-z upper-cased,
// done on all eight at once, and the first byte that differs from the key's decides:
// it lies before or at the key's NUL, so what follows that NUL does not count.
[[gnu::always_inline]] inline int compare_eight(const char *title, const TitleKey key, int at) {
  std::uint64_t t, k;
  std::memcpy(&t, title + at, 8);
  std::memcpy(&k, key + at, 8);
  // With every byte below 0x80 (no carries), x + 0x7F keeps the high bit clear only for NUL.
  if (((t | ~(t + 0x7F * kOnes)) & kHighs) != 0) return 2;
  // x + 0x1F reaches 0x80 from 'a' on, x + 0x05 from '{' on.
  const std::uint64_t lower = (t + 0x1F * kOnes) & ~(t + 0x05 * kOnes) & kHighs;
  const std::uint64_t m = t - (lower >> 2);
  if (m == k) return 0;
  return __builtin_bswap64(m) < __builtin_bswap64(k) ? -1 : 1;
}

// The same comparison byte by byte through the table, from byte `from` on (the bytes
// before it are equal and not NUL).
int compare_title_to_key_by_table(const char *title, const TitleKey key, int from);

} // namespace title_key_detail

[[gnu::always_inline]] inline int compare_title_to_key(const char *title, const TitleKey key) {
  using namespace title_key_detail;
  static_assert(std::endian::native == std::endian::little);
  // Bytes 0-7, 8-15, 16-23 and 22-29 (the last two overlap; 22 and 23 compare equal again);
  // a title that ends within them goes through the table.
  int at = 0, r = compare_eight(title, key, at);
  if (r == 0) r = compare_eight(title, key, at = 8);
  if (r == 0) r = compare_eight(title, key, at = 16);
  if (r == 0) r = compare_eight(title, key, at = 22);
  if (r == 2) return compare_title_to_key_by_table(title, key, at);
  if (r != 0) return r;
  // All 30 bytes equal: the title's key ends there, and a longer key sorts after it.
  return key[card_files::kTextChars] == 0 ? 0 : -1;
}

inline bool new_card_goes_before(const char *entry_title, const TitleKey new_key) {
  return compare_title_to_key(entry_title, new_key) >= 0;
}
