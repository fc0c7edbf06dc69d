// The resource as the program stores it, and the live copy that the fix-up works on.
//
// The stored tables are made at compile time from the tree tables in tables.cpp and never
// change. resource_reset copies them into g_resource; resource_fixup then turns the live
// copy's indices into addresses. Only the resource itself and its tests look in here; every
// other part of the program reaches the trees through g_trees.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "platform/gem/gem_types.h"
#include "resource/resource.h"

namespace rsc {

inline constexpr int kImageWords = 64;        // the logo: 64 x 16 pixels, one plane
inline constexpr int kImages = 1;             // entries of the image table
inline constexpr int kStringPoolBytes = 6073; // every string's buffer, one after the other

// A TEDINFO as stored: string indices where the live record holds addresses.
struct StoredTedinfo {
  std::int16_t te_ptext = 0, te_ptmplt = 0, te_pvalid = 0;
  std::int16_t te_font = IBM, te_junk1 = 6, te_just = 0, te_color = 0, te_junk2 = 0;
  std::int16_t te_thickness = 0, te_txtlen = 0, te_tmplen = 0;
};

// A BITBLK as stored: bi_pdata is an index into the image table.
struct StoredBitblk {
  std::int16_t bi_pdata = 0;
  std::int16_t bi_wb = 0, bi_hl = 0, bi_x = 0, bi_y = 0, bi_color = 1;
};

// One entry of the image table: the image's number and its address.
struct ImageEntry {
  std::int32_t index = 0;
  std::int16_t *address = nullptr;
};

// The stored tables, in the order the resource keeps them. Object links (ob_next, ob_head,
// ob_tail) are indices within each tree; ob_spec holds a string, TEDINFO or BITBLK index, or
// the final packed value of a box; coordinates are characters in the low byte and a signed
// pixel offset in the high byte.
struct StoredResource {
  std::array<std::uint16_t, kResourceStrings> string_offset{}; // into string_pool
  std::array<std::uint16_t, kResourceStrings> string_bytes{};  // buffer size, NUL included
  std::array<char, kStringPoolBytes> string_pool{};            // initial buffer contents
  std::array<std::uint16_t, kImageWords> image{};              // GEM standard form
  std::array<std::int32_t, 1> free_strings{};                  // none: a single zero
  std::array<StoredBitblk, kResourceBitblks> bitblks{};
  std::array<StoredTedinfo, kResourceTedinfos> tedinfos{};
  std::array<OBJECT, kResourceObjects> objects{};
  std::array<std::int32_t, TREE_COUNT> tree_index{}; // each tree's root in objects
};

const StoredResource &stored_resource();

// The live resource: what the trees point into after the fix-up.
struct LiveResource {
  char string_pool[kStringPoolBytes] = {};
  char *strings[kResourceStrings] = {}; // the string address table
  std::int16_t image[kImageWords] = {};
  BITBLK bitblks[kResourceBitblks] = {};
  TEDINFO tedinfos[kResourceTedinfos] = {};
  OBJECT objects[kResourceObjects] = {};
  std::int32_t tree_index[TREE_COUNT] = {};
  ImageEntry images[kImages] = {};
};
static_assert(std::is_trivially_copyable_v<LiveResource>);

extern LiveResource g_resource;

} // namespace rsc
