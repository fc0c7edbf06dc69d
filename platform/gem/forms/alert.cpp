// form_alert and form_error: GEM's alert box, laid out as GEM on the PC lays it out.
//
// [SECTION] Icons
// [SECTION] Parsing the alert string
// [SECTION] Layout
// [SECTION] form_alert
// [SECTION] form_error

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/aes.h"
#include "platform/gem/forms/forms.h"
#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"

namespace gem::forms {

// [SECTION] Icons

namespace {

// Turns a GEM alert string into a modal box and returns the number of the button chosen. The
// string is parsed into an icon number, text lines and button labels. These are laid out in
// character cells as a fixed array of objects, with unused slots hidden rather than left out, so
// object indexes stay the same for any alert. form_alert then saves the screen under the box,
// draws it, runs the form and puts the screen back. form_error maps a DOS error code to a
// ready-made alert string and goes through the same path.
constexpr int kIconPx = 32;
constexpr int kIconBytesPerRow = kIconPx / 8;

using IconArt = const char *const[kIconPx];

// "Note": a warning triangle with an exclamation mark.
constexpr IconArt kExclamationArt = {
    "................................", "...............##...............",
    "...............##...............", "..............####..............",
    "..............####..............", ".............######.............",
    ".............######.............", "............###..###............",
    "............###..###............", "...........###....###...........",
    "...........###....###...........", "..........###.####.###..........",
    "..........###.####.###..........", ".........###..####..###.........",
    ".........###..####..###.........", "........###...####...###........",
    "........###...####...###........", ".......###....####....###.......",
    ".......###....####....###.......", "......###.....####.....###......",
    "......###.....####.....###......", ".....###................###.....",
    ".....###................###.....", "....###.......####.......###....",
    "....###.......####.......###....", "...###........####........###...",
    "..###......................###..", "..###......................###..",
    ".##############################.", ".##############################.",
    "################################", "................................",
};

// "Wait": a question mark in a ring.
constexpr IconArt kQuestionArt = {
    "............########............", ".........##############.........",
    "........######....######........", "......#####..........#####......",
    ".....####..............####.....", "....###..................###....",
    "...###....................###...", "...##......................##...",
    "..###.......########.......###..", ".###........########........###.",
    ".###......####....####......###.", ".##.......####....####.......##.",
    "###...............####.......###", "###...............####.......###",
    "##..............####..........##", "##..............####..........##",
    "##............####............##", "##............####............##",
    "###...........####...........###", "###...........####...........###",
    ".##..........................##.", ".###........................###.",
    ".###..........####..........###.", "..###.........####.........###..",
    "...##......................##...", "...###....................###...",
    "....###..................###....", ".....####..............####.....",
    "......#####..........#####......", "........######....######........",
    ".........##############.........", "............########............",
};

// "Stop": a solid octagon crossed by a white bar.
constexpr IconArt kStopArt = {
    ".........##############.........", "........################........",
    ".......##################.......", "......####################......",
    ".....######################.....", "....########################....",
    "...##########################...", "..############################..",
    ".##############################.", "################################",
    "################################", "################################",
    "################################", "######....................######",
    "######....................######", "######....................######",
    "######....................######", "######....................######",
    "######....................######", "################################",
    "################################", "################################",
    "################################", ".##############################.",
    "..############################..", "...##########################...",
    "....########################....", ".....######################.....",
    "......####################......", ".......##################.......",
    "........################........", ".........##############.........",
};

struct IconBits {
  // Aligned to 2 because build_alert hands these bytes to a BITBLK as a pointer to 16-bit words.
  alignas(2) std::uint8_t bytes[kIconPx * kIconBytesPerRow] = {};
};

// Packs the art to one bit per pixel, leftmost pixel in the highest bit. The top row of the
// triangle has '#' in columns 15 and 16, which sets 0x01 in byte 1 and 0x80 in byte 2, so the row
// becomes 00 01 80 00.
constexpr IconBits make_icon(const IconArt &art) {
  IconBits bits{};
  for (int y = 0; y < kIconPx; ++y)
    for (int x = 0; x < kIconPx; ++x)
      if (art[y][x] == '#')
        bits.bytes[y * kIconBytesPerRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return bits;
}

// The bitmaps are built at compile time and have static storage, so the pointers given out by
// alert_icon_bits stay valid for the whole run.
constinit IconBits g_icon_exclamation = make_icon(kExclamationArt);
constinit IconBits g_icon_question = make_icon(kQuestionArt);
constinit IconBits g_icon_stop = make_icon(kStopArt);

} // namespace

// Null means "no icon" and is what build_alert tests. That covers 0 as well as any number outside
// 1 to 3.
const std::uint8_t *alert_icon_bits(int icon) {
  switch (icon) {
    case 1:
      return g_icon_exclamation.bytes;
    case 2:
      return g_icon_question.bytes;
    case 3:
      return g_icon_stop.bytes;
    default:
      return nullptr;
  }
}

// [SECTION] Parsing the alert string

namespace {

// A reader over the string's bytes that never looks past its NUL or the scan limit.
class Reader {
public:
  // A null text leaves the length at 0, so done() is true from the start and no group is ever
  // found.
  explicit Reader(const char *text) : s_(text) {
    if (s_)
      while (n_ < kAlertMaxScanBytes && s_[n_] != '\0')
        ++n_;
  }
  bool done() const { return pos_ >= n_; }
  // Looking past the end gives NUL, which lets read_items test for a doubled character at the last
  // byte without a bounds check of its own.
  char peek(int ahead = 0) const { return pos_ + ahead < n_ ? s_[pos_ + ahead] : '\0'; }
  void skip(int count = 1) { pos_ = std::min(n_, pos_ + count); }

  // Moves past the next '['; false when there is none.
  bool open_group() {
    // Whatever stands before the bracket is dropped, including stray text between two groups.
    while (!done() && peek() != '[')
      skip();
    if (done()) return false;
    skip();
    return true;
  }

  // Calls item(text, length) for each '|'-separated item up to the closing ']' (or the
  // end of the string). "||" and "]]" are literal characters. An empty group has no items.
  template <typename Item> void read_items(Item item) {
    // The doubled characters must be tested before the single ones. "a||b|c]" gives the items
    // "a|b" and "c", while testing '|' first would split at the pair.
    std::string current;
    // Tells an empty group from one with an empty item: "[]" calls item zero times, "[a|]" calls
    // it with "a" and then with an empty string.
    bool any = false;
    while (!done()) {
      char c = peek();
      if ((c == '|' || c == ']') && peek(1) == c) {
        current += c;
        any = true;
        skip(2);
        continue;
      }
      // The character is consumed before it is examined, so on ']' the reader already stands
      // behind the group and the next open_group starts from there.
      skip();
      if (c == ']') break;
      any = true;
      if (c == '|') {
        item(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (any) item(current);
  }

private:
  const char *s_;
  int n_ = 0;
  int pos_ = 0;
};

// Cuts src to N - 1 bytes and always ends it with NUL. build_alert relies on that when it takes
// strlen of the lines and buttons.
template <std::size_t N> void copy_truncated(std::array<char, N> &dst, const std::string &src) {
  std::size_t n = std::min(src.size(), N - 1);
  std::memcpy(dst.data(), src.data(), n);
  dst[n] = '\0';
}

} // namespace

// Reads the three groups in order from one reader, so a missing group leaves its part, and those
// after it, at the defaults. "[1][Disk full|Retry?][Yes|No]" gives icon 1, two lines and two
// buttons.
AlertParts parse_alert(const char *text) {
  AlertParts parts{};
  Reader r(text);
  if (r.open_group()) {
    std::string icon;
    r.read_items([&](const std::string &item) {
      if (icon.empty()) icon = item;
    });
    // One digit, blanks around it allowed; anything else shows no icon.
    auto first = icon.find_first_not_of(' ');
    auto last = icon.find_last_not_of(' ');
    // The npos test comes first because an empty or blank item has no position to index. " 2 " has
    // first and last both at 1 and gives 2; "12" has them at 0 and 1 and is refused.
    if (first != std::string::npos && first == last && icon[first] >= '0' && icon[first] <= '3')
      parts.icon = icon[first] - '0';
  }
  if (r.open_group()) {
    r.read_items([&](const std::string &item) {
      // Surplus lines are dropped but still read, so the reader reaches the closing bracket and
      // finds the button group.
      if (parts.line_count < kAlertMaxLines) copy_truncated(parts.lines[parts.line_count++], item);
    });
  }
  if (r.open_group()) {
    r.read_items([&](const std::string &item) {
      if (parts.button_count < kAlertMaxButtons)
        copy_truncated(parts.buttons[parts.button_count++], item);
    });
  }
  // There is at least one button after this, which form_alert needs for its fallback to button 1.
  if (parts.button_count == 0) copy_truncated(parts.buttons[parts.button_count++], " OK ");
  return parts;
}

// [SECTION] Layout

namespace {

constexpr int kCellW = vdi::kCharW;
constexpr int kCellH = vdi::kCharH;

// The alert box: border 2 inside, black border and text, hollow white interior.
constexpr std::uintptr_t kAlertBoxSpec = 0x00021100;

// Takes cell units and stores pixels; the position is relative to the parent object, as in any GEM
// tree.
void set_cells(OBJECT &o, int x, int y, int w, int h) {
  o.ob_x = static_cast<std::int16_t>(x * kCellW);
  o.ob_y = static_cast<std::int16_t>(y * kCellH);
  o.ob_width = static_cast<std::int16_t>(w * kCellW);
  o.ob_height = static_cast<std::int16_t>(h * kCellH);
}

} // namespace

// The objects point into alert itself, at its copy of the parts and its BITBLK. The tree must
// therefore not be copied or moved once built, and alert must outlive its use.
void build_alert(AlertTree &alert, const AlertParts &parts, int default_button) {
  alert.parts = parts;
  auto &ob = alert.objects;
  // Resets a tree that was built before; the flags below are or-ed in and would otherwise add to
  // the old ones.
  ob = {};

  // Children of the root in index order; the last points back to the root.
  ob[0].ob_head = 1;
  ob[0].ob_tail = kAlertObjects - 1;
  for (int i = 1; i < kAlertObjects; ++i)
    ob[i].ob_next = static_cast<std::int16_t>(i + 1 < kAlertObjects ? i + 1 : 0);
  // Marks the end of the array for AES routines that walk the objects by index.
  ob[kAlertObjects - 1].ob_flags |= LASTOB;

  ob[0].ob_type = G_BOX;
  ob[0].ob_state = OUTLINED;
  ob[0].ob_spec = kAlertBoxSpec;

  const bool has_icon = alert_icon_bits(parts.icon) != nullptr;
  auto &icon = ob[kAlertIconObject];
  icon.ob_type = G_IMAGE;
  alert.icon = BITBLK{};
  if (has_icon) {
    // The image is only read; BITBLK's pointer type is GEM's.
    alert.icon.bi_pdata =
        reinterpret_cast<std::int16_t *>(const_cast<std::uint8_t *>(alert_icon_bits(parts.icon)));
    alert.icon.bi_wb = kIconBytesPerRow;
    alert.icon.bi_hl = kIconPx;
    alert.icon.bi_color = BLACK;
  } else {
    // Without an icon the object stays in the tree, hidden, so that the line and button indexes do
    // not shift.
    icon.ob_flags |= HIDETREE;
  }
  icon.ob_spec = reinterpret_cast<std::uintptr_t>(&alert.icon);
  set_cells(icon, 2, 1, kIconPx / kCellW, kIconPx / kCellH);

  // The icon starts in column 2; text moves to column 8 to clear it, or takes column 2 itself when
  // there is none.
  const int text_col = has_icon ? 8 : 2;
  int longest_line = 0;
  for (int i = 0; i < parts.line_count; ++i)
    longest_line =
        std::max(longest_line, static_cast<int>(std::strlen(alert.parts.lines[i].data())));
  int longest_button = 0;
  for (int i = 0; i < parts.button_count; ++i)
    longest_button =
        std::max(longest_button, static_cast<int>(std::strlen(alert.parts.buttons[i].data())));

  // Unused slots still get a type and a valid string pointer, and are then hidden.
  for (int i = 0; i < kAlertMaxLines; ++i) {
    auto &line = ob[kAlertFirstLine + i];
    line.ob_type = G_STRING;
    line.ob_spec = reinterpret_cast<std::uintptr_t>(alert.parts.lines[i].data());
    set_cells(line, text_col, 1 + i, static_cast<int>(std::strlen(alert.parts.lines[i].data())), 1);
    if (i >= parts.line_count) line.ob_flags |= HIDETREE;
  }

  const int button_w = longest_button + 1;
  // Buttons stand in one column to the right of the text, all as wide as the longest label plus
  // one cell. With an icon, a longest line of 9 and a longest label of 3, they start at 8 + 9 + 2
  // = 19, are 4 wide, and the box is 19 + 4 + 2 = 25 wide.
  const int button_col = text_col + longest_line + 2;
  for (int i = 0; i < kAlertMaxButtons; ++i) {
    auto &button = ob[kAlertFirstButton + i];
    button.ob_type = G_BUTTON;
    button.ob_flags |= SELECTABLE | EXIT;
    // default_button counts from 1; 0 or a number beyond the last button leaves the alert without
    // a default.
    if (i + 1 == default_button && i < parts.button_count) button.ob_flags |= DEFAULT;
    if (i >= parts.button_count) button.ob_flags |= HIDETREE;
    button.ob_spec = reinterpret_cast<std::uintptr_t>(alert.parts.buttons[i].data());
    // Buttons take rows 1, 3, 5 and so on, with an empty row between them.
    set_cells(button, button_col, 1 + 2 * i, button_w, 1);
  }

  const int box_w = button_col + button_w + 2;
  // The tallest of three columns decides: the lines with a row above and below, the buttons with
  // theirs, or the icon. Two lines, two buttons and an icon give max(4, 5, 6) = 6 rows.
  const int box_h = std::max({2 + parts.line_count, 2 * parts.button_count + 1, has_icon ? 6 : 0});
  set_cells(ob[0], 0, 0, box_w, box_h);
  // set_cells can set only whole cells, so the 3 pixels come off afterwards.
  ob[0].ob_height = static_cast<std::int16_t>(ob[0].ob_height - 3);
}

// Converts a button number counted from 1 to its object index. A hidden slot gives -1, as does a
// number out of range or a null tree.
int alert_button_object(const OBJECT *tree, int button) {
  if (!tree || button < 1 || button > kAlertMaxButtons) return -1;
  const int obj = kAlertFirstButton + button - 1;
  if (tree[obj].ob_flags & HIDETREE) return -1;
  return obj;
}

} // namespace gem::forms

// [SECTION] form_alert

WORD form_alert(WORD defbutton, const char *text) {
  using namespace gem::forms;
  // Lives on this stack frame until the form has ended, because the tree's pointers lead into it.
  AlertTree alert;
  build_alert(alert, parse_alert(text), defbutton);
  OBJECT *tree = alert.objects.data();

  WORD x = 0, y = 0, w = 0, h = 0;
  form_center(tree, &x, &y, &w, &h);
  GRECT area{x, y, w, h};
  vdi::clear_clip();
  // Must come before objc_draw: these are the pixels that restore_area puts back at the end.
  auto saved = vdi::save_area(area);
  objc_draw(tree, ROOT, MAX_DEPTH, x, y, w, h);

  gem::FormInfo info;
  info.tree = tree;
  info.alert = true;
  if (text) {
    int n = 0;
    // Stops at the same limit as the parser, so an unterminated text is not read any further here.
    while (n < kAlertMaxScanBytes && text[n] != '\0')
      ++n;
    info.alert_text.assign(text, static_cast<std::size_t>(n));
  }
  // The arrow is shown when this object is constructed, and the destructor brings the former
  // pointer back when form_alert returns, after the screen has been restored.
  struct PointerBack {
    Pointer was = show_arrow_pointer();
    ~PointerBack() { restore_pointer(was); }
  } pointer;
  if (auto *fe = gem::front_end()) {
    std::vector<std::string> lines;
    for (int i = 0; i < alert.parts.line_count; ++i)
      lines.emplace_back(alert.parts.lines[static_cast<std::size_t>(i)].data());
    fe->alert_shown(lines);
  }
  WORD exit = run_form(tree, -1, info);
  // The top bit is masked off because AES sets it in the exit object for a double click. The first
  // button's object gives 1, the next gives 2.
  int button = (exit & 0x7FFF) - kAlertFirstButton + 1;
  // An exit through anything but a visible button counts as button 1, so the result lies between 1
  // and button_count.
  if (button < 1 || button > alert.parts.button_count) button = 1;

  vdi::clear_clip();
  vdi::restore_area(area, saved);
  if (auto *fe = gem::front_end()) fe->alert_answered(info.alert_text, button);
  return static_cast<WORD>(button);
}

// [SECTION] form_error

namespace gem::forms {

// Codes outside 0 to 63 give an empty string, which form_error takes as "show nothing". The cases
// are DOS error numbers, and each text has the stop icon and a single button.
std::string error_alert_text(int code) {
  if (code < 0 || code > 63) return {};
  switch (code) {
    case 2:
    case 3:
    case 18:
      return DK("[3][Programmet kan ikke finde den mappe|eller fil, det skulle bruge.]"
                "[ Fortryd ]");
    case 4:
      return DK("[3][Der kan ikke åbnes flere filer.|Luk en fil, som ikke bruges.][ Fortryd ]");
    case 5:
      return DK("[3][Der findes allerede noget med det|navn, eller det er skrivebeskyttet.]"
                "[ Fortryd ]");
    case 8:
    case 10:
    case 11:
      return DK("[3][Der er ikke hukommelse nok|til programmet.][ Fortryd ]");
    case 15:
      return DK("[3][Det angivne drev findes ikke.][ Fortryd ]");
    case 16:
      return DK("[3][Den aktuelle mappe kan|ikke fjernes.][ Fortryd ]");
    default:
      // The number goes into the text line before its closing bracket: code 7 ends the line with
      // "Fejl nr. 7."
      return std::string(DK("[3][Der skete en fejl i systemet.|Fejl nr. ")) + std::to_string(code) +
             ".][ Fortryd ]";
  }
}

} // namespace gem::forms

WORD form_error(WORD code) {
  std::string text = gem::forms::error_alert_text(code);
  // A code without a text returns the same 0 as an alert answered with its first button, so the
  // caller cannot tell the two apart.
  if (text.empty()) return 0;
  // GEM gives 0 when the first button was chosen.
  return form_alert(1, text.c_str()) == 1 ? 0 : 1;
}
