// Object, text, number and rectangle helpers shared by both tools.
#include "shell/helpers.h"

#include <cstring>

#include "resource/resource.h"
#include "shell/shell.h"

namespace shell {

// [SECTION] Numbers and rectangles

WORD min(WORD a, WORD b) {
  return a < b ? a : b;
}
WORD max(WORD a, WORD b) {
  return a > b ? a : b;
}

// The result overwrites b even when the two do not overlap, so its size counts only when 1 is
// returned. With a spanning x 0 to 10 and b 20 to 30, b gets x 20 and width -10, and the result is
// 0. Rectangles that merely touch also give 0.
WORD rect_intersect(const GRECT &a, GRECT &b) {
  WORD x = max(b.g_x, a.g_x);
  WORD y = max(b.g_y, a.g_y);
  WORD right = min(static_cast<WORD>(b.g_x + b.g_w), static_cast<WORD>(a.g_x + a.g_w));
  WORD bottom = min(static_cast<WORD>(b.g_y + b.g_h), static_cast<WORD>(a.g_y + a.g_h));
  b.g_x = x;
  b.g_y = y;
  b.g_w = static_cast<WORD>(right - x);
  b.g_h = static_cast<WORD>(bottom - y);
  return (right > x && bottom > y) ? 1 : 0;
}

// Moves x to a multiple of 16. A remainder of 0 to 3 goes down and 4 to 15 goes up, because bits 2
// and 3 decide: 35 becomes 32, 36 becomes 48.
WORD snap_x16(WORD x) {
  auto snapped = static_cast<WORD>(x & static_cast<WORD>(0xFFF0));
  return (x & 0x000C) != 0 ? static_cast<WORD>(snapped + 16) : snapped;
}

void window_rect_for_tree(OBJECT *tree, GRECT &rect, WORD kind) {
  WORD w = tree[ROOT].ob_width;
  WORD h = tree[ROOT].ob_height;
  const GRECT &desk = g_shell.desk_area;
  auto x = static_cast<WORD>(desk.g_w / 2 - w / 2);
  auto y = static_cast<WORD>(desk.g_h / 2 - h / 2 + desk.g_y);
  // Up to here x, y, w and h describe the work area; wind_calc adds the room that the window parts
  // in kind take up.
  wind_calc(WC_BORDER, kind, x, y, w, h, &rect.g_x, &rect.g_y, &rect.g_w, &rect.g_h);
  // The outer edge lands one pixel left of a multiple of 16, so behind a one-pixel border the work
  // area starts on the grid.
  rect.g_x = static_cast<WORD>(snap_x16(rect.g_x) - 1);
}

// [SECTION] Texts

void str_copy(char *destination, const char *source) {
  std::strcpy(destination, source);
}

void str_append(char *destination, const char *source) {
  std::strcat(destination, source);
}

// Writes width digits and a NUL, so buffer needs width + 1 bytes. Digits are filled in from the
// right, and those that do not fit are lost: 1234 at width 2 gives "34".
void number_to_text(char *buffer, WORD value, WORD width, WORD blank) {
  buffer[width] = 0;
  for (int i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + value % 10);
    value = static_cast<WORD>(value / 10);
  }
  if (blank != 0) {
    int i = 0;
    while (buffer[i] == '0')
      buffer[i++] = ' ';
    // The loop above blanks a zero value completely and stops at the NUL; the last position then
    // gets its digit back, so 0 at width 2 reads " 0".
    if (buffer[i] == 0 && i > 0) buffer[i - 1] = '0';
  }
}

WORD text_to_number(const char *text, WORD count) {
  WORD value = 0;
  for (int i = 0; i < count; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Skipping blanks lets padded fields from number_to_text be read back: " 7" gives 7. A blank
    // does not end the number, so "1 2" over three bytes gives 12.
    if (c == ' ' || c == 0) continue;
    value = static_cast<WORD>(value * 10 + (c - 48));
  }
  return value;
}

// [SECTION] Object texts

char *obj_text_ptr(OBJECT *tree, WORD object) {
  return ob_tedinfo(tree[object])->te_ptext;
}

// Copies a text into a text object's buffer. The copy stops at the buffer's end
// (te_txtlen bytes including the NUL), so no text can overrun the buffer.
void obj_text_set(OBJECT *tree, WORD object, const char *text) {
  TEDINFO *ted = ob_tedinfo(tree[object]);
  // A length of zero or less counts as one byte, which leaves room for just the NUL.
  std::size_t capacity = ted->te_txtlen > 0 ? static_cast<std::size_t>(ted->te_txtlen) : 1;
  std::size_t n = 0;
  while (n + 1 < capacity && text[n] != 0) {
    ted->te_ptext[n] = text[n];
    ++n;
  }
  ted->te_ptext[n] = 0;
}

// Copies a text into a string object's own string, bounded by that string's buffer in
// the resource; a string from elsewhere is copied whole.
void obj_string_set(OBJECT *tree, WORD object, const char *text) {
  char *destination = ob_string(tree[object]);
  int capacity = resource_string_capacity(destination);
  // A negative capacity means the address is not in the resource's string table. The copy is then
  // unbounded, and the caller must know that the text fits.
  if (capacity < 0) {
    str_copy(destination, text);
    return;
  }
  int n = 0;
  while (n + 1 < capacity && text[n] != 0) {
    destination[n] = text[n];
    ++n;
  }
  destination[n] = 0;
}

void obj_text_set_number(OBJECT *tree, WORD object, WORD value, WORD width, WORD blank) {
  // Room for nine digits and the NUL, so width must not exceed 9.
  char digits[10];
  number_to_text(digits, value, width, blank);
  obj_text_set(tree, object, digits);
}

void obj_string_set_number(OBJECT *tree, WORD object, WORD value, WORD width, WORD blank) {
  char digits[10];
  number_to_text(digits, value, width, blank);
  obj_string_set(tree, object, digits);
}

void obj_text_append_to(char *buffer, OBJECT *tree, WORD object) {
  str_append(buffer, obj_text_ptr(tree, object));
}

WORD obj_text_length(OBJECT *tree, WORD object) {
  return static_cast<WORD>(std::strlen(obj_text_ptr(tree, object)));
}

// [SECTION] Object states and flags

void obj_set_state(OBJECT *tree, WORD object, WORD state, WORD redraw) {
  WORD x = 0, y = 0;
  // ob_x and ob_y are relative to the parent, while the clip rectangle of objc_change needs screen
  // coordinates. It is taken one pixel larger on each side, hence the width and height plus 2.
  objc_offset(tree, object, &x, &y);
  objc_change(tree, object, 0, static_cast<WORD>(x - 1), static_cast<WORD>(y - 1),
              static_cast<WORD>(tree[object].ob_width + 2),
              static_cast<WORD>(tree[object].ob_height + 2), state, redraw);
}

void obj_normal(OBJECT *tree, WORD object, WORD redraw) {
  obj_set_state(tree, object, NORMAL, redraw);
}
void obj_select(OBJECT *tree, WORD object, WORD redraw) {
  obj_set_state(tree, object, SELECTED, redraw);
}
void obj_check(OBJECT *tree, WORD object, WORD redraw) {
  obj_set_state(tree, object, CHECKED, redraw);
}

void obj_flags_change(OBJECT *tree, WORD object, WORD bits, WORD set) {
  // Works on the given bits alone and leaves the other flags as they were; nothing is redrawn
  // here.
  auto b = static_cast<std::uint16_t>(bits);
  if (set != 0)
    tree[object].ob_flags = static_cast<std::uint16_t>(tree[object].ob_flags | b);
  else
    tree[object].ob_flags = static_cast<std::uint16_t>(tree[object].ob_flags & ~b);
}

} // namespace shell
