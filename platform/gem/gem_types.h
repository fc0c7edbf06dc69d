// GEM's structures and constants under their published names.
//
// Layouts follow GEM's field order; addresses are host pointers (the stored resource
// form keeps indices in the same fields until the fix-up turns them into addresses).
#pragma once

#include <cstdint>
#include <type_traits>

// [SECTION] Structures

struct GRECT {
  std::int16_t g_x = 0, g_y = 0, g_w = 0, g_h = 0;
};

struct OBJECT {
  std::int16_t ob_next = -1; // next sibling; the last child points back to its parent
  std::int16_t ob_head = -1; // first child, -1 if none
  std::int16_t ob_tail = -1; // last child, -1 if none
  std::uint16_t ob_type = 0; // low byte: G_*
  std::uint16_t ob_flags = 0;
  std::uint16_t ob_state = 0;
  // Packed box value (char 31-24, signed border 23-16, colour word 15-0) for G_BOX,
  // G_IBOX, G_BOXCHAR; otherwise the address of a TEDINFO, BITBLK or string.
  std::uintptr_t ob_spec = 0;
  std::int16_t ob_x = 0, ob_y = 0, ob_width = 0, ob_height = 0;
};

struct TEDINFO {
  char *te_ptext = nullptr;
  char *te_ptmplt = nullptr;
  char *te_pvalid = nullptr;
  std::int16_t te_font = 3; // 3 system font, 5 small font
  std::int16_t te_junk1 = 0;
  std::int16_t te_just = 0; // 0 left, 1 right, 2 centred
  std::int16_t te_color = 0;
  std::int16_t te_junk2 = 0;
  std::int16_t te_thickness = 0;
  std::int16_t te_txtlen = 0; // size of te_ptext including the NUL
  std::int16_t te_tmplen = 0; // size of te_ptmplt including the NUL
};

struct BITBLK {
  std::int16_t *bi_pdata = nullptr;
  std::int16_t bi_wb = 0; // bytes per line
  std::int16_t bi_hl = 0; // lines
  std::int16_t bi_x = 0, bi_y = 0;
  std::int16_t bi_color = 1;
};

struct MFDB {
  void *fd_addr = nullptr;
  std::int16_t fd_w = 0, fd_h = 0, fd_wdwidth = 0, fd_stand = 0, fd_nplanes = 1;
  std::int16_t fd_r1 = 0, fd_r2 = 0, fd_r3 = 0;
};

static_assert(std::is_trivially_copyable_v<OBJECT>);
static_assert(std::is_trivially_copyable_v<TEDINFO>);

// Helpers to read what an object's ob_spec holds.
inline TEDINFO *ob_tedinfo(const OBJECT &o) {
  return reinterpret_cast<TEDINFO *>(o.ob_spec);
}
inline BITBLK *ob_bitblk(const OBJECT &o) {
  return reinterpret_cast<BITBLK *>(o.ob_spec);
}
inline char *ob_string(const OBJECT &o) {
  return reinterpret_cast<char *>(o.ob_spec);
}
inline std::uint16_t ob_box_colour(const OBJECT &o) {
  return static_cast<std::uint16_t>(o.ob_spec);
}
inline std::int8_t ob_box_border(const OBJECT &o) {
  return static_cast<std::int8_t>(o.ob_spec >> 16);
}
inline std::uint8_t ob_box_char(const OBJECT &o) {
  return static_cast<std::uint8_t>(o.ob_spec >> 24);
}

// [SECTION] Object types, flags and states
// The constant tables below keep several values to a line, like GEM's own lists; the
// formatter would give each its own line.
// clang-format off

enum : std::uint16_t {
  G_BOX = 20, G_TEXT = 21, G_BOXTEXT = 22, G_IMAGE = 23, G_PROGDEF = 24, G_USERDEF = 24,
  G_IBOX = 25, G_BUTTON = 26, G_BOXCHAR = 27, G_STRING = 28, G_FTEXT = 29, G_FBOXTEXT = 30,
  G_ICON = 31, G_TITLE = 32,
};

enum : std::uint16_t {
  NONE = 0x000, SELECTABLE = 0x001, DEFAULT = 0x002, EXIT = 0x004, EDITABLE = 0x008,
  RBUTTON = 0x010, LASTOB = 0x020, TOUCHEXIT = 0x040, HIDETREE = 0x080, INDIRECT = 0x100,
};

enum : std::uint16_t {
  NORMAL = 0x00, SELECTED = 0x01, CROSSED = 0x02, CHECKED = 0x04, DISABLED = 0x08,
  OUTLINED = 0x10, SHADOWED = 0x20,
};

inline constexpr std::int16_t ROOT = 0;
inline constexpr std::int16_t NIL = -1;
inline constexpr std::int16_t MAX_DEPTH = 8;

// [SECTION] Events and messages

enum : std::int16_t {
  MU_KEYBD = 0x01, MU_BUTTON = 0x02, MU_M1 = 0x04, MU_M2 = 0x08, MU_MESAG = 0x10, MU_TIMER = 0x20,
};

enum : std::int16_t {
  MN_SELECTED = 10, WM_REDRAW = 20, WM_TOPPED = 21, WM_CLOSED = 22, WM_FULLED = 23,
  WM_ARROWED = 24, WM_HSLID = 25, WM_VSLID = 26, WM_SIZED = 27, WM_MOVED = 28, WM_NEWTOP = 29,
  AC_OPEN = 40, AC_CLOSE = 41,
};

enum : std::int16_t {
  WA_UPPAGE = 0, WA_DNPAGE = 1, WA_UPLINE = 2, WA_DNLINE = 3,
  WA_LFPAGE = 4, WA_RTPAGE = 5, WA_LFLINE = 6, WA_RTLINE = 7,
};

// [SECTION] Windows

enum : std::int16_t {
  NAME = 0x001, CLOSER = 0x002, FULLER = 0x004, MOVER = 0x008, INFO = 0x010, SIZER = 0x020,
  UPARROW = 0x040, DNARROW = 0x080, VSLIDE = 0x100, LFARROW = 0x200, RTARROW = 0x400,
  HSLIDE = 0x800,
};

enum : std::int16_t {
  WF_KIND = 1, WF_NAME = 2, WF_INFO = 3, WF_WORKXYWH = 4, WF_CURRXYWH = 5, WF_PREVXYWH = 6,
  WF_FULLXYWH = 7, WF_HSLIDE = 8, WF_VSLIDE = 9, WF_TOP = 10, WF_FIRSTXYWH = 11,
  WF_NEXTXYWH = 12, WF_NEWDESK = 14, WF_HSLSIZE = 15, WF_VSLSIZE = 16,
};

enum : std::int16_t { WC_BORDER = 0, WC_WORK = 1 };
enum : std::int16_t { END_UPDATE = 0, BEG_UPDATE = 1, END_MCTRL = 2, BEG_MCTRL = 3 };

// [SECTION] Forms, editing, mouse

enum : std::int16_t { FMD_START = 0, FMD_GROW = 1, FMD_SHRINK = 2, FMD_FINISH = 3 };
enum : std::int16_t { ED_START = 0, ED_INIT = 1, ED_CHAR = 2, ED_END = 3 };

enum : std::int16_t {
  ARROW = 0, TEXT_CRSR = 1, BUSY_BEE = 2, HOURGLASS = 2, POINT_HAND = 3, FLAT_HAND = 4,
  THIN_CROSS = 5, THICK_CROSS = 6, OUTLN_CROSS = 7, USER_DEF = 255, M_OFF = 256, M_ON = 257,
};

// Fonts of te_font.
enum : std::int16_t { IBM = 3, SMALL = 5 };

// Colours (VDI indices).
enum : std::int16_t {
  WHITE = 0, BLACK = 1, RED = 2, GREEN = 3, BLUE = 4, CYAN = 5, YELLOW = 6, MAGENTA = 7,
  LWHITE = 8, LBLACK = 9, LRED = 10, LGREEN = 11, LBLUE = 12, LCYAN = 13, LYELLOW = 14,
  LMAGENTA = 15,
};
// clang-format on
