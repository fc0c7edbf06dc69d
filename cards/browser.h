// The card browser window: the stack of titles, the pulled-out card and its lines.
#pragma once

#include "platform/gem/aes.h"

// Objects of the card window form.
inline constexpr WORD kWarningBox = 2;
inline constexpr WORD kCurrentSlot = 10;
inline constexpr WORD kCurrentSlotEdge = 12;
inline constexpr WORD kPulledTitle = 27;
inline constexpr WORD kPulledBody = 28;
inline constexpr WORD kFirstLine = 29; // lines 1 to 7 are objects 29 to 35
inline constexpr WORD kLastLine = 35;
inline constexpr int kPlaces = 11;
// Title rows of the places -5 to +5.
inline constexpr WORD kPlaceRows[kPlaces] = {26, 25, 24, 23, 22, 11, 21, 20, 19, 18, 17};

// Objects of the card menu bar's "  Kort  " menu.
inline constexpr WORD kCardMenuNew = 32;
inline constexpr WORD kCardMenuDelete = 33;
inline constexpr WORD kCardMenuSearch = 35;

// Makes current the first card whose title key is not smaller than the text's, or the
// last card; with report set, an inexact result asks for the warning box.
void position_by_title(const char *text, WORD report);
