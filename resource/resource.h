// The accessory's built-in user interface: nine object trees, fixed up once at start-up.
#pragma once

#include "platform/gem/aes.h"

enum TreeRole : int {
  TREE_CARD_MENU_BAR = 0,
  TREE_CARD_WINDOW_FORM = 1,
  TREE_INFORMATION_DIALOG = 2,
  TREE_CARD_TITLE_DIALOG = 3,
  TREE_CALENDAR_MENU_BAR = 4,
  TREE_DAY_PAGE_DIALOG = 5,
  TREE_CALENDAR_WINDOW_FORM = 6,
  TREE_NEW_FILE_NAME_DIALOG = 7,
  TREE_PURGE_NOTICE = 8,
  TREE_COUNT = 9,
};

// The nine tree pointers; valid after resource_fixup.
struct TreePointers {
  OBJECT *card_menu_bar = nullptr;
  OBJECT *card_window_form = nullptr;
  OBJECT *information_dialog = nullptr;
  OBJECT *card_title_dialog = nullptr;
  OBJECT *calendar_menu_bar = nullptr;
  OBJECT *day_page_dialog = nullptr;
  OBJECT *calendar_window_form = nullptr;
  OBJECT *new_file_name_dialog = nullptr;
  OBJECT *purge_notice = nullptr;
};
extern TreePointers g_trees;

OBJECT *tree_pointer(int role);       // the pointer of a TreeRole; nullptr for no role
const char *tree_role_name(int role); // "card-menu-bar", "card-window-form", ...; "" for no role

// Copies the pristine stored tables into the live ones (indices, character cells), so
// that the fix-up can run again on a fresh copy. Start-up calls it before the fix-up.
void resource_reset();
// Indices to addresses, cells to pixels, colours for the screen's colour planes, the image
// to the device form of the workstation vdi_handle.
void resource_fixup(WORD colour_planes, WORD vdi_handle);
void transform_tree_images(OBJECT *tree, WORD vdi_handle);
void transform_image_object(OBJECT *tree, int object, WORD vdi_handle);
void transform_bitmap(void *bitmap, int width_px, int width_words, int height, WORD vdi_handle);

// The size of a resource string's buffer, NUL included, for a string address of the live
// resource (ob_spec of a string object after the fix-up); -1 for any other address.
int resource_string_capacity(const char *text);

// Counts of the stored tables.
inline constexpr int kResourceStrings = 421;
inline constexpr int kResourceTedinfos = 91;
inline constexpr int kResourceObjects = 281;
inline constexpr int kResourceBitblks = 1;
