// The live resource: reset from the stored tables, and the fix-up that makes the trees usable.

#include "resource/resource.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/gem/aes.h"
#include "platform/gem/vdi.h"
#include "resource/resource_tables.h"

TreePointers g_trees;

namespace rsc {
LiveResource g_resource;
} // namespace rsc

namespace {

constexpr const char *kRoleNames[TREE_COUNT] = {
    "card-menu-bar",        "card-window-form",     "information-dialog",
    "card-title-dialog",    "calendar-menu-bar",    "day-page-dialog",
    "calendar-window-form", "new-file-name-dialog", "purge-notice",
};

OBJECT **tree_slot(int role) {
  switch (role) {
    case TREE_CARD_MENU_BAR:
      return &g_trees.card_menu_bar;
    case TREE_CARD_WINDOW_FORM:
      return &g_trees.card_window_form;
    case TREE_INFORMATION_DIALOG:
      return &g_trees.information_dialog;
    case TREE_CARD_TITLE_DIALOG:
      return &g_trees.card_title_dialog;
    case TREE_CALENDAR_MENU_BAR:
      return &g_trees.calendar_menu_bar;
    case TREE_DAY_PAGE_DIALOG:
      return &g_trees.day_page_dialog;
    case TREE_CALENDAR_WINDOW_FORM:
      return &g_trees.calendar_window_form;
    case TREE_NEW_FILE_NAME_DIALOG:
      return &g_trees.new_file_name_dialog;
    case TREE_PURGE_NOTICE:
      return &g_trees.purge_notice;
    default:
      return nullptr;
  }
}

// A stored index kept in a pointer field, and back.
template <typename T> T *index_as_pointer(std::int16_t index) {
  return reinterpret_cast<T *>(static_cast<std::uintptr_t>(index));
}
template <typename T> std::uintptr_t pointer_as_index(T *p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// te_color on a display of fewer than three planes, by its interior colour: red (2) turns
// into white text on solid black; dark blue (12) stays as stored; any other interior turns
// white and the text colour gains its lowest bit (red 2 -> 3, blue 4 -> 5, black stays 1).
std::int16_t monochrome_te_color(std::int16_t stored) {
  const auto c = static_cast<std::uint16_t>(stored);
  switch (c & 0x000F) {
    case 2:
      return static_cast<std::int16_t>((c & 0xF0F0) | 0x0071);
    case 12:
      return stored;
    default:
      return static_cast<std::int16_t>((c & 0xFFF0) | 0x0100);
  }
}

// How many times resource_reset has laid out the string table (the string index's key).
std::uint32_t g_string_table_layouts = 1;

} // namespace

OBJECT *tree_pointer(int role) {
  OBJECT **slot = tree_slot(role);
  return slot ? *slot : nullptr;
}

const char *tree_role_name(int role) {
  return role >= 0 && role < TREE_COUNT ? kRoleNames[role] : "";
}

void resource_reset() {
  using namespace rsc;
  ++g_string_table_layouts;
  const StoredResource &stored = stored_resource();
  LiveResource &live = g_resource;

  std::copy(stored.string_pool.begin(), stored.string_pool.end(), live.string_pool);
  for (int i = 0; i < kResourceStrings; ++i)
    live.strings[i] = live.string_pool + stored.string_offset[i];
  for (int i = 0; i < kImageWords; ++i)
    live.image[i] = static_cast<std::int16_t>(stored.image[i]); // the same 16 bits
  for (int i = 0; i < kResourceBitblks; ++i) {
    const StoredBitblk &s = stored.bitblks[i];
    live.bitblks[i] = BITBLK{
        index_as_pointer<std::int16_t>(s.bi_pdata), s.bi_wb, s.bi_hl, s.bi_x, s.bi_y, s.bi_color};
  }
  for (int i = 0; i < kResourceTedinfos; ++i) {
    const StoredTedinfo &s = stored.tedinfos[i];
    live.tedinfos[i] = TEDINFO{index_as_pointer<char>(s.te_ptext),
                               index_as_pointer<char>(s.te_ptmplt),
                               index_as_pointer<char>(s.te_pvalid),
                               s.te_font,
                               s.te_junk1,
                               s.te_just,
                               s.te_color,
                               s.te_junk2,
                               s.te_thickness,
                               s.te_txtlen,
                               s.te_tmplen};
  }
  std::copy(stored.objects.begin(), stored.objects.end(), live.objects);
  std::copy(stored.tree_index.begin(), stored.tree_index.end(), live.tree_index);
  live.images[0] = ImageEntry{0, live.image};
  g_trees = TreePointers{};
}

void resource_fixup(WORD colour_planes, WORD vdi_handle) {
  using namespace rsc;
  LiveResource &live = g_resource;
  const bool few_planes = colour_planes < 3;

  for (int t = 0; t < TREE_COUNT; ++t)
    *tree_slot(t) = &live.objects[live.tree_index[t]];

  // Array order, not tree order: every record is referenced by exactly one object, so each
  // index is turned into an address exactly once.
  for (int i = 0; i < kResourceObjects; ++i) {
    OBJECT &o = live.objects[i];
    const auto index = static_cast<std::uint16_t>(o.ob_spec);
    rsrc_obfix(live.objects, static_cast<WORD>(i));
    switch (o.ob_type) {
      case G_BOX:
      case G_IBOX:
      case G_BOXCHAR:
        if (few_planes) o.ob_spec &= ~std::uintptr_t{0x000F};
        o.ob_spec |= 0x0100;
        break;
      case G_TEXT:
      case G_BOXTEXT:
      case G_FTEXT:
      case G_FBOXTEXT: {
        TEDINFO &ted = live.tedinfos[index];
        o.ob_spec = reinterpret_cast<std::uintptr_t>(&ted);
        ted.te_ptext = live.strings[pointer_as_index(ted.te_ptext)];
        ted.te_ptmplt = live.strings[pointer_as_index(ted.te_ptmplt)];
        ted.te_pvalid = live.strings[pointer_as_index(ted.te_pvalid)];
        if (few_planes) ted.te_color = monochrome_te_color(ted.te_color);
        break;
      }
      case G_IMAGE: {
        BITBLK &blk = live.bitblks[index];
        o.ob_spec = reinterpret_cast<std::uintptr_t>(&blk);
        blk.bi_pdata = live.images[pointer_as_index(blk.bi_pdata)].address;
        break;
      }
      case G_BUTTON:
      case G_STRING:
      case G_TITLE:
        o.ob_spec = reinterpret_cast<std::uintptr_t>(live.strings[index]);
        break;
      default: // G_PROGDEF, G_ICON: nothing to fix
        break;
    }
  }

  transform_tree_images(g_trees.information_dialog, vdi_handle);
}

void transform_tree_images(OBJECT *tree, WORD vdi_handle) {
  for (int i = 0; i <= tree[ROOT].ob_tail; ++i)
    if (tree[i].ob_type == G_IMAGE) transform_image_object(tree, i, vdi_handle);
}

void transform_image_object(OBJECT *tree, int object, WORD vdi_handle) {
  const BITBLK *blk = ob_bitblk(tree[object]);
  transform_bitmap(blk->bi_pdata, blk->bi_wb * 8, blk->bi_wb / 2, blk->bi_hl, vdi_handle);
}

void transform_bitmap(void *bitmap, int width_px, int width_words, int height, WORD vdi_handle) {
  MFDB mfdb;
  mfdb.fd_addr = bitmap;
  mfdb.fd_w = static_cast<std::int16_t>(width_px);
  mfdb.fd_h = static_cast<std::int16_t>(height);
  mfdb.fd_wdwidth = static_cast<std::int16_t>(width_words);
  mfdb.fd_stand = 0;
  mfdb.fd_nplanes = 1;
  vr_trnfm(vdi_handle, &mfdb, &mfdb); // in place: source and destination alike
}

int resource_string_capacity(const char *text) {
  const auto &stored = rsc::stored_resource();
  // Strings are set many times a second (the clock, a month's day numbers): the string
  // table is looked up through an index by address, the last answers kept by address. An
  // answer counts while its entry still holds that address; otherwise, and once after each
  // resource_reset, the table is compared with the one the index was made from, and the
  // index is made again when they differ.
  struct Index {
    std::uint32_t made_at = 0;
    char *table[kResourceStrings] = {};
    std::pair<const char *, int> by_address[kResourceStrings] = {};
    std::pair<const char *, int> recent[16] = {};
  };
  static Index index;
  // Neighbouring strings (the clock's hour and minute) are a few bytes apart: the slot is
  // taken from the low bits.
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  auto &recent = index.recent[(address ^ address >> 5) % std::size(index.recent)];
  auto find = [&] {
    if (recent.first == text) return recent.second;
    auto it = std::lower_bound(std::begin(index.by_address), std::end(index.by_address),
                               std::pair<const char *, int>{text, -1});
    const int found = it != std::end(index.by_address) && it->first == text ? it->second : -1;
    recent = {text, found};
    return found;
  };
  const bool current = index.made_at == g_string_table_layouts;
  int found = current ? find() : -1;
  if (found >= 0 && rsc::g_resource.strings[found] == text) return stored.string_bytes[found];
  // A reset lays the strings out where they were (the table is static).
  const bool same_table =
      std::memcmp(index.table, rsc::g_resource.strings, sizeof index.table) == 0;
  if (same_table && !current) {
    index.made_at = g_string_table_layouts;
    found = find();
  } else if (!same_table) {
    index = Index{};
    index.made_at = g_string_table_layouts;
    std::memcpy(index.table, rsc::g_resource.strings, sizeof index.table);
    for (int i = 0; i < kResourceStrings; ++i)
      index.by_address[i] = {rsc::g_resource.strings[i], i};
    // Equal addresses keep the lowest index first, as a search of the table finds it.
    std::sort(std::begin(index.by_address), std::end(index.by_address));
    found = find();
  }
  return found < 0 ? -1 : stored.string_bytes[found];
}
