// Modal dialogs, text copies, name comparison, the alert buffer and the tunes.
#include "shell/dialogs.h"

#include "platform/gem/vdi.h"
#include "resource/resource.h"
#include "shell/helpers.h"

namespace shell {

char g_alert_buffer[kAlertBufferBytes];

// [SECTION] Tunes: (frequency Hz, ticks); 20000 Hz is a rest, frequency 0 ends the tune.

const Note information_tune[] = {
    {196, 3}, {261, 9}, {261, 3}, {329, 9}, {329, 3}, {391, 12}, {329, 9}, {20000, 1},
    {329, 2}, {439, 9}, {439, 3}, {391, 9}, {329, 3}, {348, 12}, {0, 0},
};

static_assert(sizeof information_tune / sizeof(Note) == 14 + 1);

void play_tune(const Note *tune) {
  WORD wchar = 0, hchar = 0, wbox = 0, hbox = 0;
  WORD handle = graf_handle(&wchar, &hchar, &wbox, &hbox);
  evnt_timer(200, 0);
  const Note *note = tune;
  for (; note->frequency != 0; ++note) {
    v_sound(handle, note->frequency, note->ticks);
    auto wait_ms = static_cast<std::uint32_t>(note->ticks & 0xFF) * alarm_rules::kTuneWaitPerTickMs;
    evnt_timer(static_cast<UWORD>(wait_ms & 0xFFFF), static_cast<UWORD>(wait_ms >> 16));
  }
  // The end mark goes to the speaker too, which turns it off: the last note stops when its
  // wait ends, so the tune sounds exactly as long as the player waits.
  v_sound(handle, note->frequency, note->ticks);
}

// [SECTION] Dialogs

GRECT place_dialog(OBJECT *tree) {
  GRECT r{};
  form_center(tree, &r.g_x, &r.g_y, &r.g_w, &r.g_h);
  // form_center's rectangle is larger than the root by the room for an outline or shadow;
  // the root keeps that distance inside it, so that the whole box is drawn and restored.
  const WORD margin_x = static_cast<WORD>(tree[ROOT].ob_x - r.g_x);
  const WORD margin_y = static_cast<WORD>(tree[ROOT].ob_y - r.g_y);
  r.g_x = snap_x16(r.g_x);
  form_dial(FMD_START, 0, 0, 0, 0, r.g_x, r.g_y, r.g_w, r.g_h);
  tree[ROOT].ob_x = static_cast<WORD>(r.g_x + margin_x);
  tree[ROOT].ob_y = static_cast<WORD>(r.g_y + margin_y);
  return r;
}

WORD run_dialog(OBJECT *tree, WORD start) {
  const GRECT area = place_dialog(tree);
  objc_draw(tree, ROOT, 10, area.g_x, area.g_y, area.g_w, area.g_h);

  // Bit 15 marks a double click on a touch-exit object; the object is the rest.
  auto exit_object = [&] { return static_cast<WORD>(form_do(tree, start) & 0x7FFF); };
  WORD r = exit_object();
  if (tree == g_trees.information_dialog) {
    while (r == 7) {
      play_tune(information_tune);
      r = exit_object();
    }
  }
  obj_normal(tree, r, 1);
  form_dial(FMD_FINISH, 0, 0, 0, 0, area.g_x, area.g_y, area.g_w, area.g_h);
  return r;
}

// Copies `count` bytes of an object's text: the text, its NUL and what follows within the
// object's buffer. Bytes beyond the buffer (a menu item's string is shorter than the count
// its callers pass) are never read; they are given as NULs.
void obj_text_copy(OBJECT *tree, WORD object, char *buffer, WORD count) {
  const char *text = nullptr;
  int capacity = 0;
  if (tree == g_trees.card_menu_bar) {
    text = ob_string(tree[object]);
    capacity = -1; // known only up to its NUL
  } else {
    TEDINFO *ted = ob_tedinfo(tree[object]);
    text = ted->te_ptext;
    capacity = ted->te_txtlen;
  }
  bool past_nul = false;
  for (int i = 0; i < count; ++i) {
    bool readable = capacity < 0 ? !past_nul : i < capacity;
    buffer[i] = readable ? text[i] : 0;
    if (readable && text[i] == 0) past_nul = true;
  }
}

WORD str_equal(const char *a, const char *b) {
  while (*a == *b && *a != 0) {
    ++a;
    ++b;
  }
  return *a == *b ? 1 : 0;
}

} // namespace shell
