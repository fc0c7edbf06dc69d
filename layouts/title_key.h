// The title key: the form of a title that the index's order compares.
#pragma once

#include <cstdint>

#include "layouts/card_files.h"

// A key holds at most 30 mapped bytes and its NUL.
using TitleKey = std::uint8_t[card_files::kTextBytes];

// Maps a title byte by byte up to its NUL (at most 30 bytes): a-z to A-Z, æ/Æ to 0x5B,
// ø/Ø to 0x5C, å/Å to 0x5D, every other byte unchanged; so Danish letters follow Z.
void build_title_key(const char *title, TitleKey key);
// Negative, 0 or positive as a sorts before, with or after b (unsigned bytes; a key that
// ends where the other goes on is the smaller).
int compare_title_keys(const TitleKey a, const TitleKey b);
