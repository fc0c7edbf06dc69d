// The card-file catalogue: the "  Filer  " menu built from the slot table, choosing,
// creating and deleting card files, closing the card window, and the window title.
#include "cards/catalogue.h"

#include <cstring>

#include "cards/browser.h"
#include "cards/cards.h"
#include "cards/storage.h"
#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/shell.h"

namespace cards {

using namespace shell;

namespace cf = card_files;

CardCatalogueState g_card_catalogue;

namespace {

// Objects of the new file name dialog.
using name_dialog::kNameField;
using name_dialog::kNameOk;
constexpr WORD kNameHeadline = name_dialog::kHeadline;

OBJECT *menu() {
  return g_trees.card_menu_bar;
}
WORD slot_item(int slot) {
  return static_cast<WORD>(card_menu::kFileMenuFirstSlot + slot);
}

void set_slot_item_text(int slot, const char *name) {
  char *t = g_card_catalogue.menu_text_buffer;
  str_copy(t, "  ");
  std::strncat(t, name, cf::kSlotNameChars);
  menu_text(menu(), slot_item(slot), t);
}

bool any_slot_free() {
  for (const auto &slot : g_card_store.slots)
    if (!slot.in_use) return true;
  return false;
}

// DOS file names tell neither upper from lower case nor a name from the same name with
// blanks behind it, so two such names would share one card file's files.
bool same_file_name(const char *a, const char *b) {
  auto rest_is_blank = [](const char *p) {
    while (*p == ' ')
      ++p;
    return *p == 0;
  };
  for (;; ++a, ++b) {
    if (rest_is_blank(a) && rest_is_blank(b)) return true;
    auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
  }
}

} // namespace

void build_card_file_menu() {
  // The files open are those of the current slot's name as the program held it. When
  // INFOFILE names the slot otherwise (damaged, or written by another copy), its files are
  // the card file, opened again with their own count: one card file's count over another's
  // index would show the wrong cards and write edits into the wrong records.
  char opened[cf::kSlotNameBytes];
  std::memcpy(opened, g_card_store.slots[g_card_catalogue.current_slot].name, sizeof opened);
  catalogue_load();
  const char *named = g_card_store.slots[g_card_catalogue.current_slot].name;
  if (std::strncmp(opened, named, sizeof opened) != 0) {
    close_card_files();
    g_card_store.card_count = 0;
    open_card_files();
  }
  WORD all_used = 1;
  for (int i = 0; i < cf::kSlotCount; ++i) {
    const auto &slot = g_card_store.slots[i];
    all_used = static_cast<WORD>(all_used && slot.in_use);
    if (slot.in_use) {
      set_slot_item_text(i, slot.name);
      menu_ienable(menu(), slot_item(i), 1);
      if (i == g_card_catalogue.current_slot) menu_icheck(menu(), slot_item(i), 1);
    } else {
      menu_ienable(menu(), slot_item(i), 0);
    }
  }
  menu_ienable(menu(), card_menu::kFileMenuNew, all_used ? 0 : 1);
}

namespace {

// Makes a slot the current card file and opens its files (created when missing).
void make_current(WORD slot) {
  menu_icheck(menu(), slot_item(g_card_catalogue.current_slot), 0);
  g_card_catalogue.current_slot = slot;
  g_card_store.free_list_check_due = 1;
  set_card_window_title();
  // The count is the new card file's own, or none when its index cannot be opened.
  g_card_store.card_count = 0;
  open_card_files();
  g_browser.current_card = 1;
  g_browser.shown_card = -1;
  menu_icheck(menu(), slot_item(slot), 1);
  hide_warning();
}

} // namespace

WORD select_card_file(WORD slot) {
  end_line_edit();
  close_card_files();
  if (slot == g_card_catalogue.current_slot) return 0;
  make_current(slot);
  return 1;
}

void create_card_file() {
  auto &s = g_card_store;
  catalogue_load();
  OBJECT *tree = g_trees.new_file_name_dialog;
  obj_text_set(tree, kNameHeadline, DK("Opret nyt kartotek"));
  obj_text_set(tree, kNameField, "");
  if (run_dialog(tree, kNameField) != kNameOk) return;
  obj_text_copy(tree, kNameField, s.entry_buffer, cf::kSlotNameBytes);
  s.entry_buffer[cf::kSlotNameChars] = 0;
  const char *name = s.entry_buffer;
  if (name[0] == 0) {
    form_alert(1, DK("[1][Et navn skal indeholde |mindst eet bogstav !][OK]"));
    return;
  }
  for (WORD j = 0; j < cf::kSlotCount; ++j) {
    const auto &slot = s.slots[j];
    if (slot.in_use && (str_equal(slot.name, name) || same_file_name(slot.name, name))) {
      select_card_file(j);
      form_alert(1, DK("[1][Redozevu eksisterer][OK]"));
      return;
    }
  }
  // The name becomes part of DOS file names.
  if (!card_file_name_is_safe(name)) {
    form_alert(1, DK("[1][Et navn må kun indeholde |bogstaver og tal !][OK]"));
    return;
  }
  WORD i = 0;
  while (i < cf::kSlotCount && s.slots[i].in_use)
    ++i;
  if (i == cf::kSlotCount) return; // "  Nyt      " is disabled while no slot is free
  char typed[cf::kSlotNameBytes];
  std::memcpy(typed, name, sizeof typed);
  auto &slot = s.slots[i];
  const CardSlot before = slot;
  std::memcpy(slot.name, typed, sizeof typed);
  slot.in_use = 1;

  // The files first, then the catalogue: a card file whose files could not be made (a
  // full disk) is not listed, and what this made of it goes again.
  end_line_edit();
  close_card_files();
  WORD previous = g_card_catalogue.current_slot;
  g_card_catalogue.current_slot = i;
  WORD made = open_card_files(); // the empty data file and an index with count 0
  WORD data_new = s.data_created, index_new = s.index_created;
  close_card_files();
  if (made) made = catalogue_save();
  if (!made) {
    for (CardFileKind kind : {CardFileKind::index, CardFileKind::data}) {
      if (!(kind == CardFileKind::index ? index_new : data_new)) continue;
      card_file_name(kind);
      dos::dos_delete(s.name_buffer);
    }
    slot = before;
    g_card_catalogue.current_slot = previous;
    open_card_files(); // the current card file's count again
    close_card_files();
    return;
  }
  g_card_catalogue.current_slot = previous;
  set_slot_item_text(i, slot.name);
  menu_ienable(menu(), slot_item(i), 1);

  select_card_file(i);
  close_card_files();
  menu_ienable(menu(), card_menu::kFileMenuNew, any_slot_free() ? 1 : 0);
  set_card_window_title();
}

void delete_card_file() {
  auto &s = g_card_store;
  WORD slot = g_card_catalogue.current_slot;
  end_line_edit();
  WORD writable = !open_card_files() || card_file_writable();
  close_card_files();
  if (!writable) return;
  char *text = g_alert_buffer;
  str_copy(text, "[3][ A D V A R S E L !!! |Redozevu ");
  std::strncat(text, s.slots[slot].name, cf::kSlotNameChars);
  std::strcat(text, " |vil blive slettet][ OK | Fortryd]");
  if (form_alert(2, text) != 1) return;

  // A leftover N.TMP goes first: opening a card file without an index takes a complete
  // N.TMP for its index, so it must not outlive the data file. The index goes next and
  // the free list after it, so that a stop part-way leaves a card file that is empty or
  // whole, never titles without their lines.
  static constexpr CardFileKind kOrder[] = {CardFileKind::temporary, CardFileKind::index,
                                            CardFileKind::free_list, CardFileKind::data};
  for (CardFileKind kind : kOrder) {
    card_file_name(kind);
    dos::dos_delete(s.name_buffer);
  }

  if (slot != 0) {
    s.slots[slot].in_use = 0;
    char freed[12];
    str_copy(freed, "  Kartote");
    freed[9] = static_cast<char>('0' + slot + 1);
    freed[10] = 0;
    menu_text(menu(), slot_item(slot), freed);
    menu_ienable(menu(), slot_item(slot), 0);
    menu_ienable(menu(), card_menu::kFileMenuNew, 1);
  }
  catalogue_save();
  if (slot == 0)
    make_current(0); // chosen again in full: its files are created anew, empty
  else
    select_card_file(0);
  request_refresh();
}

void close_card_window() {
  select_card_file(0);
  refresh_card_list();
  show_calendar_menu_bar();
  close_window(g_shell.card_window);
}

void set_card_window_title() {
  char *t = g_card_catalogue.window_title;
  str_copy(t, " GEM Redozevu: ");
  std::strncat(t, g_card_store.slots[g_card_catalogue.current_slot].name, cf::kSlotNameChars);
  std::strcat(t, " ");
  wind_set(g_shell.card_window, WF_NAME, t);
}

void file_menu_choice(WORD item) {
  if (item == card_menu::kFileMenuQuit) {
    close_card_window();
  } else if (item == card_menu::kFileMenuNew) {
    create_card_file();
  } else if (item == card_menu::kFileMenuDelete) {
    delete_card_file();
  } else if (item >= card_menu::kFileMenuFirstSlot &&
             item < card_menu::kFileMenuFirstSlot + cf::kSlotCount) {
    if (select_card_file(static_cast<WORD>(item - card_menu::kFileMenuFirstSlot)))
      request_refresh();
  }
}

} // namespace cards
