// Card editing: adding, deleting and searching cards through the card title dialog.
#include <cstring>

#include "cards/browser.h"
#include "cards/cards.h"
#include "cards/editing.h"
#include "cards/storage.h"
#include "layouts/title_key.h"
#include "platform/core/charset.h"
#include "resource/objects.h"
#include "resource/resource.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"

namespace cards {

using namespace shell;

namespace cf = card_files;

namespace {

// Objects of the card title dialog.
using title_dialog::kCancelButton;
using title_dialog::kHeadline;
using title_dialog::kOkButton;
using title_dialog::kTitleField;

OBJECT *dialog() {
  return g_trees.card_title_dialog;
}

const char *alert_card_file_full() {
  return DK("[1][Kartoteket er fuldt !|Der er ikke plads til |flere end 32767 kort.][ OK ]");
}

// A title into the new-entry buffer, with zeros after its NUL.
void take_title(const char *title) {
  char *n = g_card_store.new_entry;
  int i = 0;
  for (; i < cf::kTextChars && title[i] != 0; ++i)
    n[i] = title[i];
  for (; i < cf::kIndexRecordBytes; ++i)
    n[i] = 0;
}

// The title field's text, as typed, into the new-entry buffer.
void take_typed_title() {
  char typed[cf::kTextBytes];
  obj_text_copy(dialog(), kTitleField, typed, cf::kTextBytes);
  typed[cf::kTextChars] = 0;
  take_title(typed);
}

void add_card() {
  end_line_edit();
  WORD files_open = open_card_files();
  if (files_open && !card_file_writable()) return;
  // A full card file says so before a title is typed in vain.
  if (files_open && g_card_store.card_count >= cf::kMaxCards) {
    form_alert(1, alert_card_file_full());
    return;
  }
  obj_text_set(dialog(), kHeadline, DK("Tilføj et nyt kort"));
  obj_text_set(dialog(), kTitleField, "");
  WORD r = run_dialog(dialog(), kTitleField);
  take_typed_title();
  if (r != kOkButton || !files_open) return;
  if (insert_card(g_card_store.new_entry)) {
    for (WORD line = card_form::kFirstLine; line <= card_form::kLastLine; ++line)
      obj_text_set(g_trees.card_window_form, line, "");
    g_browser.shown_card = 0;
    hide_warning();
  }
}

void delete_card() {
  auto &s = g_card_store;
  end_line_edit();
  WORD files_open = open_card_files();
  if (files_open && !card_file_writable()) return;
  obj_text_set(dialog(), kHeadline, DK("Slet kort"));
  obj_flags_change(dialog(), kOkButton, DEFAULT, 0);
  obj_flags_change(dialog(), kCancelButton, DEFAULT, 1);
  obj_flags_change(dialog(), kTitleField, EDITABLE, 0);
  WORD current = g_browser.current_card;
  bool have_entry =
      files_open && current >= 1 && current <= s.card_count && read_index_entry(current);
  obj_text_set(dialog(), kTitleField, have_entry ? entry_title() : "");
  WORD r = run_dialog(dialog(), -1);
  obj_flags_change(dialog(), kOkButton, DEFAULT, 1);
  obj_flags_change(dialog(), kCancelButton, DEFAULT, 0);
  obj_flags_change(dialog(), kTitleField, EDITABLE, 1);
  if (r != kOkButton || !have_entry) return;
  if (remove_card(current)) {
    g_browser.shown_card = -1;
    hide_warning();
  }
}

void search_card() {
  auto &s = g_card_store;
  if (s.card_count == 0) return;
  end_line_edit();
  open_card_files();
  obj_text_set(dialog(), kHeadline, DK("Søg efter titel"));
  obj_text_set(dialog(), kTitleField, "");
  WORD r = run_dialog(dialog(), kTitleField);
  take_typed_title();
  if (r == kOkButton) position_by_title(s.new_entry, 1);
}

// Writes N.TMP: the header with one card more, then the old entries with the new entry
// before the first whose key is equal or greater. `position` is the new card's place,
// `named` whether an old entry names `record` too, `highest` the highest record named.
bool copy_index_with_new_entry(const TitleKey new_key, WORD record, WORD &position, bool &named,
                               int &highest) {
  auto &s = g_card_store;
  WORD old_count = s.card_count;
  bool ok = write_index_header(static_cast<WORD>(old_count + 1)) != 0;
  position = 0;
  named = false;
  highest = -1;
  WORD q = 1;
  ok = ok && seek_index_entry(1);
  for (int p = 1; ok && p <= old_count; ++p) {
    ok = read_next_index_entry() != 0;
    if (!ok) break;
    named = named || entry_record() == record;
    highest = entry_record() > highest ? entry_record() : highest;
    if (position == 0 && new_card_goes_before(entry_title(), new_key)) {
      ok = write_index_record(s.new_entry) != 0;
      position = q++;
    }
    ok = ok && write_index_record(s.entry_buffer) != 0;
    ++q;
  }
  if (ok && position == 0) {
    ok = write_index_record(s.new_entry) != 0;
    position = q;
  }
  return ok;
}

} // namespace

WORD insert_card(const char *title) {
  auto &s = g_card_store;
  if (!open_card_files() || !card_file_writable()) return 0;
  if (s.card_count >= cf::kMaxCards) {
    form_alert(1, alert_card_file_full());
    return 0;
  }
  if (title != s.new_entry) take_title(title);
  TitleKey new_key;
  build_title_key(s.new_entry, new_key);

  // The record the card will get: the top of the free list, or card_count when the list
  // is empty. It leaves the list only once the new index names it. A record that a card
  // has already is not free (a damaged or lost free list): such a top is dropped and the
  // next one tried, and with the list empty the record after the highest named is taken.
  WORD record = 0;
  if (!free_list_peek(record)) return 0;
  bool from_list = s.free_count != 0;
  WORD position = 0;
  for (;;) {
    cf::set_index_entry_record(
        cf::IndexImage(reinterpret_cast<std::uint8_t *>(s.new_entry), cf::kIndexRecordBytes),
        static_cast<std::uint16_t>(record));
    if (!begin_index_rebuild()) return 0;
    bool named = false;
    int highest = -1;
    bool ok = copy_index_with_new_entry(new_key, record, position, named, highest);
    if (ok && !named) {
      // The record is free, so emptying it before the new index names it harms nothing.
      if (write_empty_card_record(record) && commit_index_rebuild()) break;
      abort_index_rebuild();
      return 0;
    }
    abort_index_rebuild();
    if (!ok) return 0;
    if (from_list) {
      if (free_list_take() != record || !free_list_peek(record)) return 0;
      from_list = s.free_count != 0;
    } else if (highest < cf::kMaxCards) {
      record = static_cast<WORD>(highest + 1);
    } else {
      form_alert(1, alert_free_list_unusable());
      return 0;
    }
  }
  // The index names the record now; should taking it fail, the next opening drops it.
  if (from_list && free_list_take() != record) s.free_list_check_due = 1;
  s.card_count = static_cast<WORD>(s.card_count + 1);
  g_browser.current_card = position;
  return 1;
}

WORD remove_card(WORD position) {
  auto &s = g_card_store;
  if (!open_card_files() || !card_file_writable() || position < 1 || position > s.card_count)
    return 0;
  if (!read_index_entry(position)) return 0;
  WORD record = entry_record();
  // The new index is written in full before the record is given back, and it replaces
  // the old one only after that; a stop in between is put right at the next opening.
  if (!begin_index_rebuild()) return 0;
  bool ok = write_index_header(static_cast<WORD>(s.card_count - 1)) != 0;
  ok = ok && seek_index_entry(1);
  for (int q = 1; ok && q <= s.card_count; ++q) {
    ok = read_next_index_entry() != 0;
    if (ok && q != position) ok = write_index_record(s.entry_buffer) != 0;
  }
  // A record number that no record can have (a damaged entry) is not given back.
  if (!ok || (record >= 0 && !free_list_give(record))) {
    abort_index_rebuild();
    return 0;
  }
  if (!commit_index_rebuild()) {
    // The old index stands; the record just given is named by it and must leave the list.
    abort_index_rebuild();
    if (record >= 0 && free_list_take() != record) s.free_list_check_due = 1;
    return 0;
  }
  s.card_count = static_cast<WORD>(s.card_count - 1);
  return 1;
}

void card_menu_choice(WORD item) {
  switch (item) {
    case card_menu::kCardMenuNew:
      add_card();
      break;
    case card_menu::kCardMenuDelete:
      delete_card();
      break;
    case card_menu::kCardMenuSearch:
      search_card();
      break;
    default:
      break;
  }
}

} // namespace cards
