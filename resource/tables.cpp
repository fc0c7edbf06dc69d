// The accessory's nine object trees, written as tables and compiled into the stored
// resource tables at compile time.
//
// [SECTION] Row notation
// [SECTION] Trees 0-8
// [SECTION] The object numbers the program names, checked against the trees
// [SECTION] The logo
// [SECTION] Building the stored tables
//
// Each row is one object: its index within the tree (checked), its parent, type, flags,
// state, position and size in character cells (px() adds a pixel offset), and its content.
// Texts are written in UTF-8 and converted to the program's 8-bit set while compiling. The
// builder numbers strings, TEDINFOs and BITBLKs in object order, links each object's
// children in index order, marks each tree's last object LASTOB and refuses (as a compile
// error) a row whose text does not fit its buffer or its object.

#include <span>
#include <string_view>

#include "platform/core/charset.h"
#include "resource/objects.h"
#include "resource/resource_tables.h"

namespace rsc {
namespace {

// [SECTION] Row notation

constexpr std::int16_t kLeft = 0, kRight = 1, kCentred = 2; // te_just

// Buffer sizes of texts that the program rewrites in place.
constexpr int kDeskEntryBytes = 21; // a desk accessory's entry: 20 characters
// The eleven characters of an entry such as "  Standard " and the closing NUL make 12 bytes. Code
// that writes a new name into such an entry has this much room, and resource_string_capacity
// reports the same number for it.
constexpr int kFileEntryBytes = 12; // a card file or agenda entry: two blanks and the name

// The kind decides which fields of a Content count and what add_spec puts into ob_spec. It must
// agree with the row's object type, since resource_fixup later goes by the type alone; add_spec
// refuses a row where the two differ.
enum class Kind : std::uint8_t { Box, String, Tedinfo, Image };

// One plain struct serves every kind, so fields that a kind does not use keep their defaults and
// are not looked at. The helpers box, str, ted and image below each set the kind together with the
// fields that belong to it.
struct Content {
  Kind kind = Kind::Box;
  // The character stands in bits 24 to 31, the border in bits 16 to 23 and the colour word in bits
  // 0 to 15. This is already the ob_spec layout, so add_spec hands it on unchanged.
  std::uint32_t box = 0;      // Box: character, border and colour word, packed
  // Stays null for Box and Image. A check that compares texts must therefore name an object that
  // has one, because a string_view cannot be made from a null pointer.
  const char *text = nullptr; // String, Tedinfo: UTF-8
  // Empty for a text that is not editable. Even then it takes a string of its own with one byte,
  // which is why such rows give a tmplen of 1.
  const char *tmplt = "";
  const char *valid = "";
  std::int16_t font = IBM, just = kLeft, color = 0, thickness = 0;
  // Both sizes count the closing NUL. txtlen is the room for the text and may exceed the initial
  // text; tmplen must fit the template exactly.
  std::int16_t txtlen = 0, tmplen = 0;
  int bytes = 0; // String: buffer size (0: the text's length + 1)
};

// The tables fill this struct by position, so a change to the order of the fields changes the
// meaning of every row. Strings, TEDINFOs and BITBLKs have no numbers here; the builder gives them
// out.
struct Row {
  // Repeats the row's position in its table. add_tree compares the two, so an inserted or removed
  // row stops the build until the numbers after it, and with them the constants in objects.h, have
  // been looked at.
  std::int16_t number;
  // The index of an earlier row of the same tree, or -1 (NIL) for the root in row 0.
  std::int16_t parent;
  std::uint16_t type, flags, state;
  // The position is relative to the parent, not to the form; cell_x and cell_y add up the chain.
  // Each value may carry a pixel offset in its high byte, so code that wants the characters must
  // mask with 0xFF.
  std::int16_t x, y, w, h;
  Content content;
};

// A coordinate of so many characters and a signed pixel offset.
constexpr std::int16_t px(int cells, int offset_px) {
  // Both halves are masked so that a negative offset cannot spill over the cell count. px(1, 3)
  // gives 0x0301, one character and three pixels; px(1, -1) would give 0xFF01, whose high byte
  // reads back as -1. The cell count has to fit in 8 bits.
  return static_cast<std::int16_t>(((offset_px & 0xFF) << 8) | (cells & 0xFF));
}

// The border is signed and kept as one byte: box(-1) packs to 0x00FF1100 and box(2) to 0x00021100.
// With a character, box(-1, 0x1100, 9) gives 0x09FF1100. resource_fixup later sets bit 0x0100 in
// the colour word, so box(0, 0x0000) ends up as 0x00000100.
constexpr Content box(int border, std::uint16_t colour = 0x1100, std::uint8_t character = 0) {
  Content c;
  c.kind = Kind::Box;
  // Without the mask a border of -1 would widen to 0xFFFFFFFF and, once shifted, overwrite the
  // character byte. The character is widened to 32 bits first so that the shift by 24 stays within
  // an unsigned type.
  c.box = (std::uint32_t{character} << 24) | ((static_cast<std::uint32_t>(border) & 0xFF) << 16) |
          colour;
  return c;
}

// With bytes left at 0 the buffer just fits the text after conversion, counted in characters and
// not in UTF-8 bytes: "  O - Å  " is 10 bytes of UTF-8 but 9 characters, so it gets 10 bytes with
// its NUL. Texts that the program rewrites with longer ones need an explicit size.
constexpr Content str(const char *text, int bytes = 0) {
  Content c;
  c.kind = Kind::String;
  c.text = text;
  c.bytes = bytes;
  return c;
}

// The lengths are given by hand and checked by add_tedinfo. For the card title field the template
// is "Titel : " and 30 underscores, 38 characters, so tmplen is 39; the 30 typed characters and a
// NUL make txtlen 31, although the initial text is empty.
constexpr Content ted(const char *text, const char *tmplt, const char *valid, std::int16_t font,
                      std::int16_t just, std::uint16_t colour, std::int16_t thickness,
                      std::int16_t txtlen, std::int16_t tmplen) {
  Content c;
  c.kind = Kind::Tedinfo;
  c.text = text;
  c.tmplt = tmplt;
  c.valid = valid;
  c.font = font;
  c.just = just;
  // The colour word is taken unsigned so that it can be written as plain hex; the cast keeps its
  // 16 bits for the signed te_color.
  c.color = static_cast<std::int16_t>(colour);
  c.thickness = thickness;
  c.txtlen = txtlen;
  c.tmplen = tmplen;
  return c;
}

// Carries no image number, because there is one image: add_spec makes the single BITBLK when it
// meets this content and refuses a second one.
constexpr Content image() {
  Content c;
  c.kind = Kind::Image;
  return c;
}

// n copies of one character, NUL-terminated.
template <std::size_t N> constexpr std::array<char, N + 1> repeat(char ch) {
  // The braces zero the whole array and the loop fills just the first N elements, so element N
  // remains as the NUL that lets data() serve as a C string.
  std::array<char, N + 1> a{};
  for (std::size_t i = 0; i < N; ++i)
    a[i] = ch;
  return a;
}

// These arrays stand at namespace scope because the constexpr rows keep pointers to them, and a
// constant may point only to static storage. Thirty underscores go with a txtlen and a tmplen of
// 31.
constexpr auto kUnderscores30 = repeat<30>('_');
// For the note lines, with both lengths at 60.
constexpr auto kUnderscores59 = repeat<59>('_');
// The valid string needs one character for each underscore of the template, so this length must
// change together with kUnderscores30.
constexpr auto kAnyChars30 = repeat<30>('X'); // valid: any character
constexpr auto kAnyChars59 = repeat<59>('X');
// Placeholders fill their whole buffer, so the buffer size shows on the screen.
constexpr auto kPlaceholder30 = repeat<30>('X');
// For the date line of the day page, whose txtlen is 35.
constexpr auto kPlaceholder34 = repeat<34>('X');
// For the headline of the card title dialog, whose txtlen is 39.
constexpr auto kPlaceholder38 = repeat<38>('X');

// [SECTION] Trees 0-8

constexpr std::uint16_t kExitDefault = SELECTABLE | DEFAULT | EXIT;

// Tree 0, card menu bar.
constexpr Row kCardMenuBar[] = {
    // #  up  type      flags  state     x  y         w   h         content
    {0, -1, G_IBOX, NONE, NORMAL, 0, 0, 80, 25, box(0, 0x0000)},
    {1, 0, G_BOX, NONE, NORMAL, 0, 0, 80, px(1, 2), box(0)},
    {2, 1, G_IBOX, NONE, NORMAL, 2, 0, 41, px(1, 3), box(0, 0x0000)},
    {3, 2, G_TITLE, NONE, NORMAL, 0, 0, 6, px(1, 3), str(" Desk ")},
    {4, 2, G_TITLE, NONE, NORMAL, 6, 0, 9, px(1, 3), str("  Filer  ")},
    {5, 2, G_TITLE, NONE, NORMAL, 15, 0, 8, px(1, 3), str("  Kort  ")},
    {6, 2, G_TITLE, NONE, NORMAL, 23, 0, 9, px(1, 3), str("  A - N  ")},
    {7, 2, G_TITLE, NONE, NORMAL, 32, 0, 9, px(1, 3), str("  O - Å  ")},
    {8, 0, G_IBOX, NONE, NORMAL, 0, px(1, 3), 80, 19, box(0, 0x0000)},
    // Desk drop-down.
    {9, 8, G_BOX, NONE, NORMAL, 2, 0, 20, 8, box(-1)},
    {10, 9, G_STRING, NONE, NORMAL, 0, 0, 20, 1, str("  Redozevu Info     ")},
    {11, 9, G_STRING, NONE, DISABLED, 0, 1, 20, 1, str("--------------------")},
    {12, 9, G_STRING, NONE, NORMAL, 0, 2, 20, 1, str("1", kDeskEntryBytes)},
    {13, 9, G_STRING, NONE, NORMAL, 0, 3, 20, 1, str("2", kDeskEntryBytes)},
    {14, 9, G_STRING, NONE, NORMAL, 0, 4, 20, 1, str("3", kDeskEntryBytes)},
    {15, 9, G_STRING, NONE, NORMAL, 0, 5, 20, 1, str("4", kDeskEntryBytes)},
    {16, 9, G_STRING, NONE, NORMAL, 0, 6, 20, 1, str("5", kDeskEntryBytes)},
    {17, 9, G_STRING, NONE, NORMAL, 0, 7, 20, 1, str("6", kDeskEntryBytes)},
    // Filer drop-down: the card files in rows 4-9.
    {18, 8, G_BOX, NONE, NORMAL, 8, 0, 11, 12, box(-1)},
    {19, 18, G_STRING, NONE, NORMAL, 0, 11, 11, 1, str("  Afslut   ")},
    {20, 18, G_STRING, NONE, NORMAL, 0, 0, 11, 1, str("  Nyt      ")},
    {21, 18, G_STRING, NONE, DISABLED, 0, 1, 11, 1, str("-----------")},
    {22, 18, G_STRING, NONE, DISABLED, 0, 3, 11, 1, str("-----------")},
    {23, 18, G_STRING, NONE, NORMAL, 0, 2, 11, 1, str("  Slet     ")},
    {24, 18, G_STRING, NONE, DISABLED, 0, 10, 11, 1, str("-----------")},
    {25, 18, G_STRING, NONE, NORMAL, 0, 4, 11, 1, str("  Standard ", kFileEntryBytes)},
    {26, 18, G_STRING, NONE, DISABLED, 0, 5, 11, 1, str("  Kartote2 ", kFileEntryBytes)},
    {27, 18, G_STRING, NONE, DISABLED, 0, 6, 11, 1, str("  Kartote3 ", kFileEntryBytes)},
    {28, 18, G_STRING, NONE, DISABLED, 0, 7, 11, 1, str("  Kartote4 ", kFileEntryBytes)},
    {29, 18, G_STRING, NONE, DISABLED, 0, 8, 11, 1, str("  Kartote5 ", kFileEntryBytes)},
    {30, 18, G_STRING, NONE, DISABLED, 0, 9, 11, 1, str("  Kartote6 ", kFileEntryBytes)},
    // Kort drop-down.
    {31, 8, G_BOX, NONE, NORMAL, 17, 0, 11, 5, box(-1)},
    {32, 31, G_STRING, NONE, NORMAL, 0, 0, 11, 1, str("  Nyt      ")},
    {33, 31, G_STRING, NONE, NORMAL, 0, 4, 11, 1, str("  Slet     ")},
    {34, 31, G_STRING, NONE, DISABLED, 0, 3, 11, 1, str("-----------")},
    {35, 31, G_STRING, NONE, NORMAL, 0, 2, 11, 1, str("  Søg      ")},
    {36, 31, G_STRING, NONE, DISABLED, 0, 1, 11, 1, str("-----------")},
    // A - N drop-down; the rows follow the alphabet, the objects do not.
    {37, 8, G_BOX, NONE, NORMAL, 25, 0, 9, 14, box(-1)},
    {38, 37, G_STRING, NONE, NORMAL, 0, 0, 9, 1, str("  A      ")},
    {39, 37, G_STRING, NONE, NORMAL, 0, 1, 9, 1, str("  B      ")},
    {40, 37, G_STRING, NONE, NORMAL, 0, 2, 9, 1, str("  C      ")},
    {41, 37, G_STRING, NONE, NORMAL, 0, 3, 9, 1, str("  D      ")},
    {42, 37, G_STRING, NONE, NORMAL, 0, 4, 9, 1, str("  E      ")},
    {43, 37, G_STRING, NONE, NORMAL, 0, 6, 9, 1, str("  G      ")},
    {44, 37, G_STRING, NONE, NORMAL, 0, 7, 9, 1, str("  H      ")},
    {45, 37, G_STRING, NONE, NORMAL, 0, 8, 9, 1, str("  I      ")},
    {46, 37, G_STRING, NONE, NORMAL, 0, 10, 9, 1, str("  K      ")},
    {47, 37, G_STRING, NONE, NORMAL, 0, 11, 9, 1, str("  L      ")},
    {48, 37, G_STRING, NONE, NORMAL, 0, 12, 9, 1, str("  M      ")},
    {49, 37, G_STRING, NONE, NORMAL, 0, 13, 9, 1, str("  N      ")},
    {50, 37, G_STRING, NONE, NORMAL, 0, 9, 9, 1, str("  J      ")},
    {51, 37, G_STRING, NONE, NORMAL, 0, 5, 9, 1, str("  F      ")},
    // O - Å drop-down.
    {52, 8, G_BOX, NONE, NORMAL, 34, 0, 9, 15, box(-1)},
    {53, 52, G_STRING, NONE, NORMAL, 0, 1, 9, 1, str("  P      ")},
    {54, 52, G_STRING, NONE, NORMAL, 0, 2, 9, 1, str("  Q      ")},
    {55, 52, G_STRING, NONE, NORMAL, 0, 3, 9, 1, str("  R      ")},
    {56, 52, G_STRING, NONE, NORMAL, 0, 4, 9, 1, str("  S      ")},
    {57, 52, G_STRING, NONE, NORMAL, 0, 5, 9, 1, str("  T      ")},
    {58, 52, G_STRING, NONE, NORMAL, 0, 6, 9, 1, str("  U      ")},
    {59, 52, G_STRING, NONE, NORMAL, 0, 7, 9, 1, str("  V      ")},
    {60, 52, G_STRING, NONE, NORMAL, 0, 8, 9, 1, str("  W      ")},
    {61, 52, G_STRING, NONE, NORMAL, 0, 9, 9, 1, str("  X      ")},
    {62, 52, G_STRING, NONE, NORMAL, 0, 10, 9, 1, str("  Y      ")},
    {63, 52, G_STRING, NONE, NORMAL, 0, 11, 9, 1, str("  Z      ")},
    {64, 52, G_STRING, NONE, NORMAL, 0, 12, 9, 1, str("  Æ      ")},
    {65, 52, G_STRING, NONE, NORMAL, 0, 13, 9, 1, str("  Ø      ")},
    {66, 52, G_STRING, NONE, NORMAL, 0, 0, 9, 1, str("  O      ")},
    {67, 52, G_STRING, NONE, NORMAL, 0, 14, 9, 1, str("  Å      ")},
};

// Tree 1, card window form: title fields (text colour 0 on solid dark blue) and the
// current card's text lines, all 30 characters that the card index fills in.
constexpr Content title_field() {
  // Template, valid string and text each have 30 characters, so both lengths are 31 with the NUL.
  // The rows make these objects 32 characters wide, two more than the template. Every call yields
  // its own text buffer once built, so the title fields can show different titles.
  return ted(kPlaceholder30.data(), kUnderscores30.data(), kAnyChars30.data(), IBM, kCentred,
             0x107C, -1, 31, 31);
}
constexpr Content text_line() {
  // The objects are 30 characters wide, exactly the template's length. A longer template would be
  // refused by add_tedinfo unless the objects grew with it.
  return ted(kPlaceholder30.data(), kUnderscores30.data(), kAnyChars30.data(), IBM, kCentred,
             0x1180, -1, 31, 31);
}

// Field 11 is the one title of the stack that is not a child of the root: it sits at 0, 0 in box
// 10, which stands at 11, 10, and so fills the step between field 21 at 13, 8 and field 22 at 9,
// 12. Positions compared across the tree must go through cell_x and cell_y for this reason.
constexpr Row kCardWindowForm[] = {
    // #  up  type         flags     state   x   y   w   h   content
    {0, -1, G_BOX, NONE, NORMAL, 0, 0, 76, 21, box(-1, 0x114E)},
    {1, 0, G_BOX, NONE, NORMAL, 21, 1, 32, 7, box(-1)},
    // The warning box, shown when a search found no exact match.
    {2, 0, G_BOX, HIDETREE, NORMAL, 56, 1, 16, 3, box(-1)},
    {3, 2, G_STRING, NONE, NORMAL, 4, 1, 8, 1, str("Kort ej")},
    {4, 2, G_STRING, NONE, NORMAL, 2, 2, 13, 1, str("præcis fundet")},
    {5, 2, G_TEXT, NONE, NORMAL, 3, 0, 11, 1,
     ted("ADVARSEL !", "", "", IBM, kLeft, 0x1280, -1, 12, 1)},
    // Card outlines of the stack above the current card.
    {6, 0, G_BOX, NONE, NORMAL, 19, 3, 32, 7, box(-1)},
    {7, 0, G_BOX, NONE, NORMAL, 17, 5, 32, 7, box(-1)},
    {8, 0, G_BOX, NONE, NORMAL, 15, 7, 32, 7, box(-1)},
    {9, 0, G_BOX, NONE, NORMAL, 13, 9, 32, 7, box(-1)},
    {10, 0, G_BOX, NONE, NORMAL, 11, 10, 32, 2, box(-1)},
    {11, 10, G_FBOXTEXT, EDITABLE, NORMAL, 0, 0, 32, 1, title_field()},
    {12, 0, G_BOX, NONE, NORMAL, 41, 12, 2, 6, box(-1)},
    // Card outlines below the current card.
    {13, 0, G_BOX, NONE, NORMAL, 9, 13, 32, 7, box(-1)},
    {14, 0, G_BOX, NONE, NORMAL, 7, 15, 32, 6, box(-1)},
    {15, 0, G_BOX, NONE, NORMAL, 5, 17, 32, 4, box(-1)},
    {16, 0, G_BOX, NONE, NORMAL, 3, 19, 32, 2, box(-1)},
    // Stacked title fields at x = 21 - 2k, y = 2k (k = 5 is field 11).
    {17, 0, G_FBOXTEXT, EDITABLE, NORMAL, 21, 0, 32, 1, title_field()},
    {18, 0, G_FBOXTEXT, EDITABLE, NORMAL, 19, 2, 32, 1, title_field()},
    {19, 0, G_FBOXTEXT, EDITABLE, NORMAL, 17, 4, 32, 1, title_field()},
    {20, 0, G_FBOXTEXT, EDITABLE, NORMAL, 15, 6, 32, 1, title_field()},
    {21, 0, G_FBOXTEXT, EDITABLE, NORMAL, 13, 8, 32, 1, title_field()},
    {22, 0, G_FBOXTEXT, EDITABLE, NORMAL, 9, 12, 32, 1, title_field()},
    {23, 0, G_FBOXTEXT, EDITABLE, NORMAL, 7, 14, 32, 1, title_field()},
    {24, 0, G_FBOXTEXT, EDITABLE, NORMAL, 5, 16, 32, 1, title_field()},
    {25, 0, G_FBOXTEXT, EDITABLE, NORMAL, 3, 18, 32, 1, title_field()},
    {26, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 20, 32, 1, title_field()},
    // The current card: its title and its seven lines.
    {27, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 10, 32, 1, title_field()},
    {28, 0, G_BOX, NONE, NORMAL, 42, 11, 32, 7, box(-1)},
    {29, 28, G_FTEXT, EDITABLE, NORMAL, 1, 0, 30, 1, text_line()},
    {30, 28, G_FTEXT, EDITABLE, NORMAL, 1, 1, 30, 1, text_line()},
    {31, 28, G_FTEXT, EDITABLE, NORMAL, 1, 2, 30, 1, text_line()},
    {32, 28, G_FTEXT, EDITABLE, NORMAL, 1, 3, 30, 1, text_line()},
    {33, 28, G_FTEXT, EDITABLE, NORMAL, 1, 4, 30, 1, text_line()},
    {34, 28, G_FTEXT, EDITABLE, NORMAL, 1, 5, 30, 1, text_line()},
    {35, 28, G_FTEXT, EDITABLE, NORMAL, 1, 6, 30, 1, text_line()},
};

// Tree 2, information dialog.
constexpr Row kInformationDialog[] = {
    // #  up  type       flags         state     x   y  w   h         content
    {0, -1, G_BOX, NONE, OUTLINED, 0, 0, 35, 9, box(2)},
    {1, 0, G_STRING, NONE, NORMAL, 5, 1, 28, 1, str("Mirvo-holdet GEM Mirvo V 2.0")},
    {2, 0, G_STRING, NONE, NORMAL, 7, 3, 21, 1, str("Skrevet og udgivet af")},
    {3, 0, G_STRING, NONE, NORMAL, 4, 4, 28, 1, str("       Mirvo Software")},
    {4, 0, G_STRING, NONE, NORMAL, 15, 5, 6, 1, str("Aarhus")},
    {5, 0, G_BUTTON, kExitDefault, NORMAL, 25, 7, 8, 1, str("OK")},
    {6, 0, G_STRING, NONE, NORMAL, 5, 2, 27, 1, str("Forfatter:     Mirvo-holdet")},
    {7, 0, G_IMAGE, TOUCHEXIT, NORMAL, 6, 7, 8, px(1, 2), image()},
};

// Tree 3, card title dialog.
constexpr Row kCardTitleDialog[] = {
    // #  up  type       flags            state     x   y  w   h  content
    {0, -1, G_BOX, NONE, OUTLINED, 0, 0, 43, 7, box(2)},
    {1, 0, G_FTEXT, EDITABLE, NORMAL, 2, 3, 38, 1,
     ted("", "Titel : ______________________________", kAnyChars30.data(), IBM, kLeft, 0x1180, -1,
         31, 39)},
    {2, 0, G_BUTTON, kExitDefault, NORMAL, 9, 5, 8, 1, str("OK")},
    {3, 0, G_BUTTON, SELECTABLE | EXIT, NORMAL, 25, 5, 8, 1, str("Fortryd")},
    {4, 0, G_TEXT, NONE, NORMAL, 2, 1, 38, 1,
     ted(kPlaceholder38.data(), "", "", IBM, kCentred, 0x1480, -1, 39, 1)},
};

// Tree 4, calendar menu bar.
constexpr Row kCalendarMenuBar[] = {
    // #  up  type      flags  state     x  y         w   h         content
    {0, -1, G_IBOX, NONE, NORMAL, 0, 0, 80, 25, box(0, 0x0000)},
    {1, 0, G_BOX, NONE, NORMAL, 0, 0, 80, px(1, 2), box(0)},
    {2, 1, G_IBOX, NONE, NORMAL, 2, 0, 14, px(1, 3), box(0, 0x0000)},
    {3, 2, G_TITLE, NONE, NORMAL, 0, 0, 6, px(1, 3), str(" Desk ")},
    {4, 2, G_TITLE, NONE, NORMAL, 6, 0, 8, px(1, 3), str(" Filer  ")},
    {5, 0, G_IBOX, NONE, NORMAL, 0, px(1, 3), 80, 19, box(0, 0x0000)},
    // Desk drop-down.
    {6, 5, G_BOX, NONE, NORMAL, 2, 0, 20, 8, box(-1)},
    {7, 6, G_STRING, NONE, NORMAL, 0, 0, 20, 1, str("  Duzaveze Info     ")},
    {8, 6, G_STRING, NONE, DISABLED, 0, 1, 20, 1, str("--------------------")},
    {9, 6, G_STRING, NONE, NORMAL, 0, 2, 20, 1, str("1", kDeskEntryBytes)},
    {10, 6, G_STRING, NONE, NORMAL, 0, 3, 20, 1, str("2", kDeskEntryBytes)},
    {11, 6, G_STRING, NONE, NORMAL, 0, 4, 20, 1, str("3", kDeskEntryBytes)},
    {12, 6, G_STRING, NONE, NORMAL, 0, 5, 20, 1, str("4", kDeskEntryBytes)},
    {13, 6, G_STRING, NONE, NORMAL, 0, 6, 20, 1, str("5", kDeskEntryBytes)},
    {14, 6, G_STRING, NONE, NORMAL, 0, 7, 20, 1, str("6", kDeskEntryBytes)},
    // Filer drop-down: the agendas in rows 4-9.
    {15, 5, G_BOX, NONE, NORMAL, 8, 0, 11, 12, box(-1)},
    {16, 15, G_STRING, NONE, NORMAL, 0, 11, 11, 1, str("  Afslut   ")},
    {17, 15, G_STRING, NONE, NORMAL, 0, 0, 11, 1, str("  Nyt      ")},
    {18, 15, G_STRING, NONE, NORMAL, 0, 2, 11, 1, str("  Slet     ")},
    {19, 15, G_STRING, NONE, DISABLED, 0, 1, 11, 1, str("-----------")},
    {20, 15, G_STRING, NONE, DISABLED, 0, 3, 11, 1, str("-----------")},
    {21, 15, G_STRING, NONE, NORMAL, 0, 4, 11, 1, str("  Standard ", kFileEntryBytes)},
    {22, 15, G_STRING, NONE, DISABLED, 0, 5, 11, 1, str("  Agenda 2 ", kFileEntryBytes)},
    {23, 15, G_STRING, NONE, DISABLED, 0, 6, 11, 1, str("  Agenda 3 ", kFileEntryBytes)},
    {24, 15, G_STRING, NONE, DISABLED, 0, 7, 11, 1, str("  Agenda 4 ", kFileEntryBytes)},
    {25, 15, G_STRING, NONE, DISABLED, 0, 8, 11, 1, str("  Agenda 5 ", kFileEntryBytes)},
    {26, 15, G_STRING, NONE, DISABLED, 0, 9, 11, 1, str("  Agenda 6 ", kFileEntryBytes)},
    {27, 15, G_STRING, NONE, DISABLED, 0, 10, 11, 1, str("-----------")},
};

// Tree 5, day page dialog. The rows of the page alternate two colours by object number:
// odd objects solid yellow, even objects yellow in pattern 4.
constexpr std::uint16_t page_row_colour(int object) {
  // The parity of the object number, not of the screen row, picks the colour. Times start at 7 and
  // appointments at 21, both odd, so the two fields of one line match; shifting one block by an
  // odd count of objects would make them differ.
  return object % 2 ? 0x1176 : 0x1146;
}
constexpr Content note_line(int object) {
  // 59 characters and the NUL give 60 for both lengths; the object is 61 characters wide.
  return ted("", kUnderscores59.data(), kAnyChars59.data(), IBM, kCentred, page_row_colour(object),
             0, 60, 60);
}
constexpr Content time_field(int object, const char *time) {
  // The text holds just the four digits, without the colon that the template supplies: txtlen is 4
  // + 1 = 5 and tmplen 5 + 1 = 6. A morning hour needs its leading blank, as in " 800", to keep
  // the digits in their places.
  return ted(time, "__:__", "9999", IBM, kCentred, page_row_colour(object), 0, 5, 6);
}
constexpr Content appointment_line(int object) {
  // The same 30 character layout as a card line, but in the day page's alternating colours and
  // without a border. Unlike the notes it leaves room beside it for the time on the left and the
  // alarm on the right.
  return ted("", kUnderscores30.data(), kAnyChars30.data(), IBM, kCentred, page_row_colour(object),
             0, 31, 31);
}
// Reminder and alarm fields; the digits of the placeholders are the alarm numbers.
constexpr Content alarm_field(const char *placeholder, std::uint16_t colour) {
  // Has the same lengths as time_field, so a four character time fits either. Numbers 00 to 10
  // belong to the eleven appointment lines and 11 to 13 to the three reminders.
  return ted(placeholder, "__:__", "9999", IBM, kCentred, colour, 0, 5, 6);
}
constexpr std::uint16_t kReminderColour = 0x1170;
// Differs from the reminder colour in the lowest digit alone, and stays distinct on a screen of
// fewer than three planes: monochrome_te_color turns 0x1172 into 0x1071, while 0x1170 comes out as
// 0x1170.
constexpr std::uint16_t kAlarmColour = 0x1172; // solid red

// Line i of the page, 0 to 10, is spread over three blocks of objects: time 7 + i, appointment 21
// + i and alarm 35 + i, all at y = 2 + i. Notes are objects 1 + i at y = 15 + i. objects.h names
// just the first object of each block, so the blocks must stay unbroken and in this order.
constexpr Row kDayPageDialog[] = {
    // #  up  type         flags          state     x   y   w   h  content
    {0, -1, G_BOX, NONE, OUTLINED, 0, 0, 63, 22, box(3, 0x114E)},
    // Note lines.
    {1, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 15, 61, 1, note_line(1)},
    {2, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 16, 61, 1, note_line(2)},
    {3, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 17, 61, 1, note_line(3)},
    {4, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 18, 61, 1, note_line(4)},
    {5, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 19, 61, 1, note_line(5)},
    {6, 0, G_FBOXTEXT, EDITABLE, NORMAL, 1, 20, 61, 1, note_line(6)},
    // The time of each appointment line.
    {7, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 2, 8, 1, time_field(7, " 800")},
    {8, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 3, 8, 1, time_field(8, " 900")},
    {9, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 4, 8, 1, time_field(9, "1000")},
    {10, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 5, 8, 1, time_field(10, "1100")},
    {11, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 6, 8, 1, time_field(11, "1200")},
    {12, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 7, 8, 1, time_field(12, "1300")},
    {13, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 8, 8, 1, time_field(13, "1400")},
    {14, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 9, 8, 1, time_field(14, "1500")},
    {15, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 10, 8, 1, time_field(15, "1600")},
    {16, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 11, 8, 1, time_field(16, "1700")},
    {17, 0, G_FBOXTEXT, EDITABLE, NORMAL, 2, 12, 8, 1, time_field(17, "1800")},
    {18, 0, G_STRING, NONE, NORMAL, 2, 14, 14, 1, str("Notater:")},
    {19, 0, G_STRING, NONE, NORMAL, 5, 1, 4, 1, str("Tid")},
    {20, 0, G_TEXT, NONE, NORMAL, 9, 1, 34, 1,
     ted(kPlaceholder34.data(), "", "", IBM, kCentred, 0x1100, -1, 35, 1)},
    // Appointment lines.
    {21, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 2, 32, 1, appointment_line(21)},
    {22, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 3, 32, 1, appointment_line(22)},
    {23, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 4, 32, 1, appointment_line(23)},
    {24, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 5, 32, 1, appointment_line(24)},
    {25, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 6, 32, 1, appointment_line(25)},
    {26, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 7, 32, 1, appointment_line(26)},
    {27, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 8, 32, 1, appointment_line(27)},
    {28, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 9, 32, 1, appointment_line(28)},
    {29, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 10, 32, 1, appointment_line(29)},
    {30, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 11, 32, 1, appointment_line(30)},
    {31, 0, G_FBOXTEXT, EDITABLE, NORMAL, 10, 12, 32, 1, appointment_line(31)},
    // The three reminder times.
    {32, 0, G_FBOXTEXT, EDITABLE, NORMAL, 19, 14, 7, 1, alarm_field("__11", kReminderColour)},
    {33, 0, G_FBOXTEXT, EDITABLE, NORMAL, 27, 14, 7, 1, alarm_field("__12", kReminderColour)},
    {34, 0, G_FBOXTEXT, EDITABLE, NORMAL, 35, 14, 7, 1, alarm_field("__13", kReminderColour)},
    // The alarm time of each appointment line.
    {35, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 2, 7, 1, alarm_field("__00", kAlarmColour)},
    {36, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 3, 7, 1, alarm_field("__01", kAlarmColour)},
    {37, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 4, 7, 1, alarm_field("__02", kAlarmColour)},
    {38, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 5, 7, 1, alarm_field("__03", kAlarmColour)},
    {39, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 6, 7, 1, alarm_field("__04", kAlarmColour)},
    {40, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 7, 7, 1, alarm_field("__05", kAlarmColour)},
    {41, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 8, 7, 1, alarm_field("__06", kAlarmColour)},
    {42, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 9, 7, 1, alarm_field("__07", kAlarmColour)},
    {43, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 10, 7, 1, alarm_field("__08", kAlarmColour)},
    {44, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 11, 7, 1, alarm_field("__09", kAlarmColour)},
    {45, 0, G_FBOXTEXT, EDITABLE, NORMAL, 42, 12, 7, 1, alarm_field("__10", kAlarmColour)},
    {46, 0, G_TEXT, NONE, NORMAL, 43, 1, 5, 1, ted("ALARM", "", "", IBM, kRight, 0x1200, -1, 6, 1)},
    {47, 0, G_BUTTON, kExitDefault, NORMAL, 51, 6, 10, 2, str("Afslut")},
    {48, 0, G_BUTTON, SELECTABLE | EXIT, NORMAL, 51, 10, 3, 2, str("\x01")}, // previous day
    {49, 0, G_BUTTON, SELECTABLE | EXIT, NORMAL, 58, 10, 3, 2, str("\x02")}, // next day
    {50, 0, G_BOX, NONE, NORMAL, 51, 2, 10, 2, box(-1)},
    {51, 50, G_STRING, NONE, NORMAL, 1, 0, 8, 1, str("Agenda :")},
    {52, 50, G_STRING, NONE, NORMAL, 1, 1, 8, 1, str("AGENDANM")},
};

// Tree 6, calendar window form. Day cells: six columns (weeks) of seven rows (Monday to
// Sunday); Saturday's and Sunday's cells are coloured texts.
constexpr Content small_text(const char *text, std::int16_t just, std::int16_t txtlen) {
  // Not editable, hence the empty template and valid string and the tmplen of 1. txtlen is passed
  // in because the label "Uge" needs 4 bytes and a week number 3.
  return ted(text, "", "", SMALL, just, 0x1100, -1, txtlen, 1);
}
constexpr Content coloured_text(const char *text, std::uint16_t colour) {
  // The fixed txtlen of 3 holds two characters and a NUL. "Lø" fits although it is three bytes of
  // UTF-8, because lengths are counted after conversion.
  return ted(text, "", "", IBM, kLeft, colour, -1, 3, 1);
}
constexpr Content big_box_text(const char *text, std::int16_t txtlen) {
  // txtlen has to leave room for the longest text written here later: "SEPTEMBER" fills its 10
  // bytes and a four digit year its 5.
  return ted(text, "", "", IBM, kCentred, 0x1176, 0, txtlen, 1);
}
constexpr std::uint16_t kSaturdayColour = 0x1400; // blue text
// With fewer than three planes the fix-up turns this into 0x1300 and Saturday's 0x1400 into
// 0x1500, since the interior digit is 0 in both.
constexpr std::uint16_t kSundayColour = 0x1200;   // red text

// The placeholder numbers run on through the tree: weeks 01 to 06, day cells 07 to 48 (the object
// number less 4, so object 11 shows "07"), then clock and date 49 to 53. The weekday labels are
// not one run of objects: Monday is 9, Tuesday to Friday are 54 to 57, and the weekend is 59 and
// 60.
constexpr Row kCalendarWindowForm[] = {
    // #  up  type        flags       state   x   y  w   h  content
    {0, -1, G_BOX, NONE, NORMAL, 0, 0, 25, 11, box(0, 0x1176)},
    {1, 0, G_BOXTEXT, NONE, NORMAL, 1, 0, 12, 1, big_box_text("SEPTEMBER", 10)},
    {2, 0, G_TEXT, NONE, NORMAL, 1, 1, 3, 1, small_text("Uge", kLeft, 4)},
    // Week numbers.
    {3, 0, G_TEXT, NONE, NORMAL, 4, 1, 2, 1, small_text("01", kCentred, 3)},
    {4, 0, G_TEXT, NONE, NORMAL, 7, 1, 2, 1, small_text("02", kCentred, 3)},
    {5, 0, G_TEXT, NONE, NORMAL, 10, 1, 2, 1, small_text("03", kCentred, 3)},
    {6, 0, G_TEXT, NONE, NORMAL, 13, 1, 2, 1, small_text("04", kCentred, 3)},
    {7, 0, G_TEXT, NONE, NORMAL, 16, 1, 2, 1, small_text("05", kCentred, 3)},
    {8, 0, G_TEXT, NONE, NORMAL, 19, 1, 2, 1, small_text("06", kCentred, 3)},
    {9, 0, G_STRING, NONE, NORMAL, 1, 2, 2, 1, str("Ma")},
    {10, 0, G_IBOX, NONE, NORMAL, 3, 2, 19, 7, box(0)},
    // The day grid: cell 11 + 7c + r at x = 1 + 3c, y = r.
    {11, 10, G_STRING, NONE, NORMAL, 1, 0, 2, 1, str("07")},
    {12, 10, G_STRING, NONE, NORMAL, 1, 1, 2, 1, str("08")},
    {13, 10, G_STRING, NONE, NORMAL, 1, 2, 2, 1, str("09")},
    {14, 10, G_STRING, NONE, NORMAL, 1, 3, 2, 1, str("10")},
    {15, 10, G_STRING, NONE, NORMAL, 1, 4, 2, 1, str("11")},
    {16, 10, G_TEXT, SELECTABLE, NORMAL, 1, 5, 2, 1, coloured_text("12", kSaturdayColour)},
    {17, 10, G_TEXT, SELECTABLE, NORMAL, 1, 6, 2, 1, coloured_text("13", kSundayColour)},
    {18, 10, G_STRING, NONE, NORMAL, 4, 0, 2, 1, str("14")},
    {19, 10, G_STRING, NONE, NORMAL, 4, 1, 2, 1, str("15")},
    {20, 10, G_STRING, NONE, NORMAL, 4, 2, 2, 1, str("16")},
    {21, 10, G_STRING, NONE, NORMAL, 4, 3, 2, 1, str("17")},
    {22, 10, G_STRING, NONE, NORMAL, 4, 4, 2, 1, str("18")},
    {23, 10, G_TEXT, SELECTABLE, NORMAL, 4, 5, 2, 1, coloured_text("19", kSaturdayColour)},
    {24, 10, G_TEXT, SELECTABLE, NORMAL, 4, 6, 2, 1, coloured_text("20", kSundayColour)},
    {25, 10, G_STRING, NONE, NORMAL, 7, 0, 2, 1, str("21")},
    {26, 10, G_STRING, NONE, NORMAL, 7, 1, 2, 1, str("22")},
    {27, 10, G_STRING, NONE, NORMAL, 7, 2, 2, 1, str("23")},
    {28, 10, G_STRING, NONE, NORMAL, 7, 3, 2, 1, str("24")},
    {29, 10, G_STRING, NONE, NORMAL, 7, 4, 2, 1, str("25")},
    {30, 10, G_TEXT, SELECTABLE, NORMAL, 7, 5, 2, 1, coloured_text("26", kSaturdayColour)},
    {31, 10, G_TEXT, SELECTABLE, NORMAL, 7, 6, 2, 1, coloured_text("27", kSundayColour)},
    {32, 10, G_STRING, NONE, NORMAL, 10, 0, 2, 1, str("28")},
    {33, 10, G_STRING, NONE, NORMAL, 10, 1, 2, 1, str("29")},
    {34, 10, G_STRING, NONE, NORMAL, 10, 2, 2, 1, str("30")},
    {35, 10, G_STRING, NONE, NORMAL, 10, 3, 2, 1, str("31")},
    {36, 10, G_STRING, NONE, NORMAL, 10, 4, 2, 1, str("32")},
    {37, 10, G_TEXT, SELECTABLE, NORMAL, 10, 5, 2, 1, coloured_text("33", kSaturdayColour)},
    {38, 10, G_TEXT, SELECTABLE, NORMAL, 10, 6, 2, 1, coloured_text("34", kSundayColour)},
    {39, 10, G_STRING, NONE, NORMAL, 13, 0, 2, 1, str("35")},
    {40, 10, G_STRING, NONE, NORMAL, 13, 1, 2, 1, str("36")},
    {41, 10, G_STRING, NONE, NORMAL, 13, 2, 2, 1, str("37")},
    {42, 10, G_STRING, NONE, NORMAL, 13, 3, 2, 1, str("38")},
    {43, 10, G_STRING, NONE, NORMAL, 13, 4, 2, 1, str("39")},
    {44, 10, G_TEXT, SELECTABLE, NORMAL, 13, 5, 2, 1, coloured_text("40", kSaturdayColour)},
    {45, 10, G_TEXT, SELECTABLE, NORMAL, 13, 6, 2, 1, coloured_text("41", kSundayColour)},
    {46, 10, G_STRING, NONE, NORMAL, 16, 0, 2, 1, str("42")},
    {47, 10, G_STRING, NONE, NORMAL, 16, 1, 2, 1, str("43")},
    {48, 10, G_STRING, NONE, NORMAL, 16, 2, 2, 1, str("44")},
    {49, 10, G_STRING, NONE, NORMAL, 16, 3, 2, 1, str("45")},
    {50, 10, G_STRING, NONE, NORMAL, 16, 4, 2, 1, str("46")},
    {51, 10, G_TEXT, SELECTABLE, NORMAL, 16, 5, 2, 1, coloured_text("47", kSaturdayColour)},
    {52, 10, G_TEXT, SELECTABLE, NORMAL, 16, 6, 2, 1, coloured_text("48", kSundayColour)},
    {53, 0, G_BUTTON, SELECTABLE, NORMAL, 22, 2, 3, 3, str("\x01")}, // previous month
    {54, 0, G_STRING, NONE, NORMAL, 1, 3, 2, 1, str("Ti")},
    {55, 0, G_STRING, NONE, NORMAL, 1, 4, 2, 1, str("On")},
    {56, 0, G_STRING, NONE, NORMAL, 1, 5, 2, 1, str("To")},
    {57, 0, G_STRING, NONE, NORMAL, 1, 6, 2, 1, str("Fr")},
    {58, 0, G_BUTTON, SELECTABLE, NORMAL, 22, 6, 3, 3, str("\x02")}, // next month
    {59, 0, G_TEXT, NONE, NORMAL, 1, 7, 2, 1, coloured_text("Lø", kSaturdayColour)},
    {60, 0, G_TEXT, NONE, NORMAL, 1, 8, 2, 1, coloured_text("Sø", kSundayColour)},
    {61, 0, G_BOXCHAR, SELECTABLE, NORMAL, 0, 10, 3, 1, box(-1, 0x1100, 9)}, // display mode
    // The clock.
    {62, 0, G_BOX, NONE, NORMAL, 3, 10, 9, 1, box(-1, 0x1173)},
    {63, 62, G_STRING, NONE, NORMAL, 2, 0, 2, 1, str("49")},
    {64, 62, G_STRING, NONE, NORMAL, 4, 0, 1, 1, str(":")},
    {65, 62, G_STRING, NONE, NORMAL, 5, 0, 2, 1, str("50")},
    {66, 0, G_BOXCHAR, SELECTABLE, NORMAL, 12, 10, 3, 1, box(-1, 0x1100, 14)}, // alarm toggle
    // Today's date.
    {67, 0, G_BOX, NONE, NORMAL, 15, 10, 10, 1, box(-1, 0x1175)},
    {68, 67, G_STRING, NONE, NORMAL, 1, 0, 2, 1, str("51")},
    {69, 67, G_STRING, NONE, NORMAL, 3, 0, 1, 1, str(".")},
    {70, 67, G_STRING, NONE, NORMAL, 4, 0, 2, 1, str("52")},
    {71, 67, G_STRING, NONE, NORMAL, 6, 0, 1, 1, str(".")},
    {72, 67, G_STRING, NONE, NORMAL, 7, 0, 2, 1, str("53")},
    {73, 0, G_BOXTEXT, NONE, NORMAL, 14, 0, 7, 1, big_box_text("1986", 5)},
};

// Tree 7, new file name dialog; the card index and the agenda catalogue each write the
// headline and clear the name before use.
constexpr Row kNewFileNameDialog[] = {
    // #  up  type       flags            state     x   y  w   h  content
    {0, -1, G_BOX, NONE, OUTLINED, 0, 0, 38, 5, box(2)},
    {1, 0, G_FTEXT, EDITABLE, NORMAL, 4, 3, 14, 1,
     ted("KARTOTEK", "Navn: ________", "NNNNNNNN", IBM, kLeft, 0x1180, -1, 9, 15)},
    {2, 0, G_TEXT, NONE, NORMAL, 4, 1, 19, 1,
     ted("Opret nyt kartotek ", "", "", IBM, kLeft, 0x1480, -1, 20, 1)},
    {3, 0, G_BUTTON, SELECTABLE | EXIT, NORMAL, 27, 3, 8, 1, str("Fortryd")},
    {4, 0, G_BUTTON, kExitDefault, NORMAL, 27, 1, 8, 1, str("OK")},
};

// Tree 8, purge notice.
constexpr Row kPurgeNotice[] = {
    // #  up  type      flags  state     x   y  w   h  content
    {0, -1, G_BOX, NONE, OUTLINED, 0, 0, 38, 5, box(2)},
    {1, 0, G_STRING, NONE, NORMAL, 14, 1, 10, 1, str("GEM Mirvo:")},
    {2, 0, G_STRING, NONE, NORMAL, 4, 2, 31, 1, str("Jeg sletter dine gamle aftaler,")},
    {3, 0, G_STRING, NONE, NORMAL, 12, 3, 15, 1, str("vent et øjeblik")},
};

// The order must be that of TreeRole. build passes the position here as the tree number, add_tree
// stores the root under it, and resource_fixup gives that root to the role of the same number. The
// checks below name the arrays directly and do not look at this order.
constexpr std::span<const Row> kTreeRows[TREE_COUNT] = {
    kCardMenuBar,   kCardWindowForm,     kInformationDialog, kCardTitleDialog, kCalendarMenuBar,
    kDayPageDialog, kCalendarWindowForm, kNewFileNameDialog, kPurgeNotice,
};

// [SECTION] The object numbers the program names, checked against the trees

// Object `number` of the tree is of `type` and, when a text is given, shows exactly it.
constexpr bool names(std::span<const Row> rows, int number, std::uint16_t type,
                     std::string_view text = {}) {
  // The range is tested before the row is read, so a number outside the tree makes the check false
  // instead of reading past the table.
  if (number < 0 || number >= static_cast<int>(rows.size()) || rows[number].type != type)
    return false;
  // An empty text means that just the type is checked, so this cannot assert that an object's text
  // is empty. The comparison is on the UTF-8 source text, blanks included, before any conversion
  // to the program's character set.
  return text.empty() || std::string_view(rows[number].content.text) == text;
}
// Object `number` is a text object whose template is `tmplt`.
constexpr bool template_is(std::span<const Row> rows, int number, std::string_view tmplt) {
  // Complements names for fields whose initial text is empty and so tells nothing about which
  // field it is.
  return number >= 0 && number < static_cast<int>(rows.size()) &&
         std::string_view(rows[number].content.tmplt) == tmplt;
}
// A box object's character (G_BOXCHAR).
constexpr int box_char(std::span<const Row> rows, int number) {
  // Tests neither range nor type. Its callers put names(..., G_BOXCHAR) in front with &&, which
  // settles both first. For a box value of 0x09FF1100 the result is 9.
  return static_cast<int>(rows[number].content.box >> 24);
}
// The tree's last object is `number`.
constexpr bool rows_end_at(std::span<const Row> rows, int number) {
  // Catches rows added behind the last object that the program names, which a check of that object
  // alone would let through.
  return static_cast<int>(rows.size()) == number + 1;
}
// Objects first .. first + count - 1 are each of `type`.
constexpr bool names_run(std::span<const Row> rows, int first, int count, std::uint16_t type) {
  // Looks at types alone. Where the neighbouring block has the same type, a shifted first number
  // would still pass, so such runs are paired with checks of their first and last member.
  for (int i = first; i < first + count; ++i)
    if (!names(rows, i, type)) return false;
  return true;
}
// Objects first .. last are each of `type` and the children of one parent.
constexpr bool names_items(std::span<const Row> rows, int first, int last, std::uint16_t type) {
  // Both ends are included. rows[first] is read only after names has accepted the current object,
  // and the first one accepted is `first` itself, so an out-of-range start ends in false.
  for (int i = first; i <= last; ++i)
    if (!names(rows, i, type) || rows[i].parent != rows[first].parent) return false;
  return true;
}

namespace cm = card_menu;
// Texts are compared with their blanks, so rewording or padding a title in the tree needs the same
// change here.
static_assert(names(kCardMenuBar, cm::kFileTitle, G_TITLE, "  Filer  "));
static_assert(names(kCardMenuBar, cm::kCardTitle, G_TITLE, "  Kort  "));
static_assert(names(kCardMenuBar, cm::kAToNTitle, G_TITLE, "  A - N  "));
static_assert(names(kCardMenuBar, cm::kOToAaTitle, G_TITLE, "  O - Å  "));
static_assert(names(kCardMenuBar, cm::kInfoItem, G_STRING, "  Redozevu Info     "));
static_assert(names(kCardMenuBar, cm::kFileMenuQuit, G_STRING, "  Afslut   "));
static_assert(names(kCardMenuBar, cm::kFileMenuNew, G_STRING, "  Nyt      "));
static_assert(names(kCardMenuBar, cm::kFileMenuDelete, G_STRING, "  Slet     "));
static_assert(names(kCardMenuBar, cm::kFileMenuFirstSlot, G_STRING, "  Standard "));
// Covers objects 19 to 30: the commands, the separators between them and the six file slots 25 to
// 30. All must be children of the same drop-down for "slot i is item 25 + i" to hold.
static_assert(names_items(kCardMenuBar, cm::kFileMenuQuit, cm::kFileMenuFirstSlot + 5, G_STRING));
static_assert(names(kCardMenuBar, cm::kCardMenuNew, G_STRING, "  Nyt      "));
static_assert(names(kCardMenuBar, cm::kCardMenuDelete, G_STRING, "  Slet     "));
static_assert(names(kCardMenuBar, cm::kCardMenuSearch, G_STRING, "  Søg      "));
static_assert(names(kCardMenuBar, cm::kFirstAToNLetter, G_STRING, "  A      "));
// The last object of this menu is F, not N: J and F stand at the end of the block as objects 50
// and 51. The letter of an item can therefore not be worked out from its number.
static_assert(names(kCardMenuBar, cm::kLastAToNLetter, G_STRING, "  F      "));
// Fourteen letters, objects 38 to 51, with no separator among them.
static_assert(names_items(kCardMenuBar, cm::kFirstAToNLetter, cm::kLastAToNLetter, G_STRING));
// The block begins with P because O is object 66, near its end, although O is shown in the first
// row.
static_assert(names(kCardMenuBar, cm::kFirstOToAaLetter, G_STRING, "  P      "));
static_assert(names(kCardMenuBar, cm::kLastOToAaLetter, G_STRING, "  Å      "));
static_assert(names_items(kCardMenuBar, cm::kFirstOToAaLetter, cm::kLastOToAaLetter, G_STRING));
static_assert(rows_end_at(kCardMenuBar, cm::kLastOToAaLetter));

namespace cw = card_form;
static_assert(names(kCardWindowForm, cw::kWarningBox, G_BOX));
// The box starts hidden, and its three texts with it, since HIDETREE covers the whole subtree.
static_assert(kCardWindowForm[cw::kWarningBox].flags == HIDETREE);
static_assert(names(kCardWindowForm, cw::kCurrentSlot, G_BOX));
static_assert(names(kCardWindowForm, cw::kCurrentSlotEdge, G_BOX));
// A plain box has no text to be known by, so its size of 2 by 6 is what tells this object from the
// other boxes of the form.
static_assert(kCardWindowForm[cw::kCurrentSlotEdge].w == 2 &&
              kCardWindowForm[cw::kCurrentSlotEdge].h == 6);
static_assert(names(kCardWindowForm, cw::kPulledTitle, G_FBOXTEXT));
static_assert(names(kCardWindowForm, cw::kPulledBody, G_BOX));
// Ties the text lines to the body box, so that moving the box moves them too; the types of all
// seven are checked further down.
static_assert(kCardWindowForm[cw::kFirstLine].parent == cw::kPulledBody);
// The title must sit directly on the body: both at x = 42, with the title at y = 10 and the body
// at y = 11. The two are separate children of the root, so moving one does not move the other.
static_assert(kCardWindowForm[cw::kPulledTitle].x == kCardWindowForm[cw::kPulledBody].x &&
              kCardWindowForm[cw::kPulledTitle].y + 1 == kCardWindowForm[cw::kPulledBody].y);
static_assert(names_run(kCardWindowForm, cw::kFirstLine, cw::kLastLine - cw::kFirstLine + 1,
                        G_FTEXT));
static_assert(rows_end_at(kCardWindowForm, cw::kLastLine));
// The title rows stand two characters apart, from the bottom (place -5) up to place +5,
// and each outline lies just below its row's field.
constexpr int cell_x(std::span<const Row> rows, int n) {
  // Adds the offsets from the object up to the root, which counts as 0, so results are relative to
  // the form. Field 11 gives 0 + 11 = 11. The recursion ends because a parent always has a lower
  // number, which add_tree enforces. The sum is right only for plain character positions; this
  // form uses no pixel offsets.
  return n == 0 ? 0 : rows[n].x + cell_x(rows, rows[n].parent);
}
constexpr int cell_y(std::span<const Row> rows, int n) {
  return n == 0 ? 0 : rows[n].y + cell_y(rows, rows[n].parent);
}
// Walks both place tables of objects.h together. Index p stands for place p - 5: p = 0 is field 26
// at 1, 20; p = 5 is field 11 at 11, 10; p = 10 is field 17 at 21, 0. A renumbered title row or
// outline thus stops the build instead of sending clicks to the wrong card.
constexpr bool places_in_order() {
  for (int p = 0; p < cw::kPlaces; ++p) {
    const int row = cw::kPlaceRows[p];
    if (kCardWindowForm[row].type != G_FBOXTEXT) return false;
    if (cell_x(kCardWindowForm, row) != 1 + 2 * p) return false;
    if (cell_y(kCardWindowForm, row) != 20 - 2 * p) return false;
    const WORD outline = cw::kPlaceOutlines[p];
    // NIL is no object number, so it has to be skipped before it is used as an index. It stands at
    // p = 0 and p = 5.
    if (outline == NIL) continue;
    // An outline shares its title's x and starts one row lower: for p = 1, title 25 is at 3, 18
    // and outline 16 at 3, 19.
    if (kCardWindowForm[outline].type != G_BOX ||
        cell_x(kCardWindowForm, outline) != cell_x(kCardWindowForm, row) ||
        cell_y(kCardWindowForm, outline) != cell_y(kCardWindowForm, row) + 1)
      return false;
  }
  // Index 5 is place 0, the current card, whose title has to lie inside the box that the program
  // knows as kCurrentSlot.
  return kCardWindowForm[cw::kPlaceRows[5]].parent == cw::kCurrentSlot;
}
static_assert(places_in_order());

namespace td = title_dialog;
static_assert(names(kCardTitleDialog, td::kTitleField, G_FTEXT));
static_assert(names(kCardTitleDialog, td::kOkButton, G_BUTTON, "OK"));
static_assert(names(kCardTitleDialog, td::kCancelButton, G_BUTTON, "Fortryd"));
// Checked by type alone, as its text is a placeholder of 38 characters.
static_assert(names(kCardTitleDialog, td::kHeadline, G_TEXT));

namespace km = calendar_menu;
static_assert(names(kCalendarMenuBar, km::kFileTitle, G_TITLE, " Filer  "));
static_assert(names(kCalendarMenuBar, km::kInfoItem, G_STRING, "  Duzaveze Info     "));
static_assert(names(kCalendarMenuBar, km::kMenuClose, G_STRING, "  Afslut   "));
static_assert(names(kCalendarMenuBar, km::kMenuNew, G_STRING, "  Nyt      "));
static_assert(names(kCalendarMenuBar, km::kMenuDelete, G_STRING, "  Slet     "));
static_assert(names(kCalendarMenuBar, km::kFirstAgendaEntry, G_STRING, "  Standard "));
// Covers objects 16 to 26, from the close command to the sixth agenda entry. Object 27, the
// separator below the agendas, lies outside the range.
static_assert(names_items(kCalendarMenuBar, km::kMenuClose, km::kFirstAgendaEntry + 5, G_STRING));

namespace dp = day_page;
// Each run of fields: its type throughout, and the first and last fields' template or text.
constexpr std::string_view kNoteTemplate(kUnderscores59.data());
// Both views end at the NUL of their array, so they hold 30 and 59 underscores and not the extra
// byte.
constexpr std::string_view kLineTemplate(kUnderscores30.data());
static_assert(names_run(kDayPageDialog, dp::kFirstNote, 6, G_FBOXTEXT));
// Needed beside the run check because object 7, the first time field, is a G_FBOXTEXT too: a start
// moved from 1 to 2 would still pass by type, but object 7 has the template "__:__".
static_assert(template_is(kDayPageDialog, dp::kFirstNote, kNoteTemplate) &&
              template_is(kDayPageDialog, dp::kFirstNote + 5, kNoteTemplate));
static_assert(names_run(kDayPageDialog, dp::kFirstSlotTime, 11, G_FBOXTEXT));
// The first and last times pin the block at both ends; eleven fields from 8 to 18 o'clock are
// objects 7 to 17.
static_assert(names(kDayPageDialog, dp::kFirstSlotTime, G_FBOXTEXT, " 800") &&
              names(kDayPageDialog, dp::kFirstSlotTime + 10, G_FBOXTEXT, "1800"));
// Comparing with the full placeholder also distinguishes this line from the other G_TEXT of the
// page, the "ALARM" heading.
static_assert(names(kDayPageDialog, dp::kDateLine, G_TEXT, kPlaceholder34.data()));
static_assert(names_run(kDayPageDialog, dp::kFirstAppointment, 11, G_FBOXTEXT));
// The reminders follow at once as objects 32 to 34 with the same type, so the template is what
// marks the end of the appointment lines.
static_assert(template_is(kDayPageDialog, dp::kFirstAppointment, kLineTemplate) &&
              template_is(kDayPageDialog, dp::kFirstAppointment + 10, kLineTemplate));
static_assert(names_run(kDayPageDialog, dp::kFirstReminder, 3, G_FBOXTEXT));
// Reminders and alarms share type and template and stand side by side, so here the placeholder
// digits decide where one block ends and the next begins.
static_assert(names(kDayPageDialog, dp::kFirstReminder, G_FBOXTEXT, "__11") &&
              names(kDayPageDialog, dp::kFirstReminder + 2, G_FBOXTEXT, "__13"));
static_assert(names_run(kDayPageDialog, dp::kFirstAlarm, 11, G_FBOXTEXT));
static_assert(names(kDayPageDialog, dp::kFirstAlarm, G_FBOXTEXT, "__00") &&
              names(kDayPageDialog, dp::kFirstAlarm + 10, G_FBOXTEXT, "__10"));
static_assert(names(kDayPageDialog, dp::kDayPageExit, G_BUTTON, "Afslut"));
// The two buttons differ in nothing but this character and their position, so the text check is
// what keeps previous and next from being swapped.
static_assert(names(kDayPageDialog, dp::kPreviousDay, G_BUTTON, "\x01"));
static_assert(names(kDayPageDialog, dp::kNextDay, G_BUTTON, "\x02"));
static_assert(names(kDayPageDialog, dp::kAgendaName, G_STRING, "AGENDANM"));

namespace cf = calendar_form;
static_assert(names(kCalendarWindowForm, cf::kMonthName, G_BOXTEXT, "SEPTEMBER"));
static_assert(names_run(kCalendarWindowForm, cf::kFirstWeekNumber, 6, G_TEXT));
// The "Uge" label in object 2 is also a G_TEXT, so a run that started one too early would pass by
// type; the placeholders rule that out.
static_assert(names(kCalendarWindowForm, cf::kFirstWeekNumber, G_TEXT, "01") &&
              names(kCalendarWindowForm, cf::kFirstWeekNumber + 5, G_TEXT, "06"));
static_assert(names(kCalendarWindowForm, cf::kDayBox, G_IBOX));
// The day cells: the day box's children, weekdays strings, Saturdays and Sundays texts.
constexpr bool cells_in_order() {
  // Cells go down a week before they go on to the next. Cell k = 16 is object 27: column 16 / 7 =
  // 2 and row 16 % 7 = 2, so it must stand at x = 1 + 3 * 2 = 7 and y = 2.
  for (int k = 0; k < cf::kCellCount; ++k) {
    const Row &cell = kCalendarWindowForm[cf::kFirstCell + k];
    if (cell.parent != cf::kDayBox || cell.x != 1 + 3 * (k / 7) || cell.y != k % 7) return false;
    // Rows 0 to 4 are Monday to Friday. The type matters to whoever writes a day number: the
    // ob_spec of a G_STRING is the text itself, while that of a G_TEXT leads to a TEDINFO whose
    // te_ptext is the text.
    if (cell.type != (k % 7 < 5 ? G_STRING : G_TEXT)) return false;
  }
  return true;
}
static_assert(cells_in_order());
static_assert(names(kCalendarWindowForm, cf::kUpArrow, G_BUTTON, "\x01"));
static_assert(names(kCalendarWindowForm, cf::kDownArrow, G_BUTTON, "\x02"));
static_assert(names(kCalendarWindowForm, cf::kDisplayToggle, G_BOXCHAR) &&
              box_char(kCalendarWindowForm, cf::kDisplayToggle) == 9);
static_assert(names(kCalendarWindowForm, cf::kClockBox, G_BOX));
// The clock and date fields hold the placeholders 49 to 53.
static_assert(names(kCalendarWindowForm, cf::kHour, G_STRING, "49"));
static_assert(names(kCalendarWindowForm, cf::kMinute, G_STRING, "50"));
// Keeps hour and minute inside the clock box, so that they move and are drawn with it.
static_assert(kCalendarWindowForm[cf::kHour].parent == cf::kClockBox &&
              kCalendarWindowForm[cf::kMinute].parent == cf::kClockBox);
static_assert(names(kCalendarWindowForm, cf::kAlarmToggle, G_BOXCHAR) &&
              box_char(kCalendarWindowForm, cf::kAlarmToggle) == 14);
static_assert(names(kCalendarWindowForm, cf::kDateBox, G_BOX));
static_assert(names(kCalendarWindowForm, cf::kDay, G_STRING, "51"));
static_assert(names(kCalendarWindowForm, cf::kMonth, G_STRING, "52"));
static_assert(names(kCalendarWindowForm, cf::kYear2, G_STRING, "53"));
// The three date fields belong to the date box; the four digit year kYear is a separate object
// beside the month name.
static_assert(kCalendarWindowForm[cf::kDay].parent == cf::kDateBox &&
              kCalendarWindowForm[cf::kMonth].parent == cf::kDateBox &&
              kCalendarWindowForm[cf::kYear2].parent == cf::kDateBox);
static_assert(names(kCalendarWindowForm, cf::kYear, G_BOXTEXT, "1986"));
static_assert(rows_end_at(kCalendarWindowForm, cf::kYear));

namespace nd = name_dialog;
static_assert(names(kNewFileNameDialog, nd::kNameField, G_FTEXT));
static_assert(names(kNewFileNameDialog, nd::kHeadline, G_TEXT));
static_assert(names(kNewFileNameDialog, nd::kNameOk, G_BUTTON, "OK"));

// [SECTION] The logo

// 64 x 16 pixels, '#' set: the program's name in a rounded frame.
constexpr const char *kLogo[16] = {
    "..############################################################..",
    ".#............................................................#.",
    "#..............................................................#",
    "#....##....##....######....#######.....##....##.....######.....#",
    "#....###..###....######....########....##....##....########....#",
    "#....########......##......##....##....##....##....##....##....#",
    "#....##.##.##......##......##....##....##....##....##....##....#",
    "#....##....##......##......########....##....##....##....##....#",
    "#....##....##......##......#######......##..##.....##....##....#",
    "#....##....##......##......##..##.......##..##.....##....##....#",
    "#....##....##......##......##...##.......####......##....##....#",
    "#....##....##....######....##....##......####......########....#",
    "#....##....##....######....##....##.......##........######.....#",
    "#..............................................................#",
    ".#............................................................#.",
    "..############################################################..",
};

// [SECTION] Building the stored tables

constexpr int text_length(std::string_view utf8) {
  // Counts characters of the program's set, one byte each once converted, rather than bytes of
  // UTF-8. decode_utf8 moves i on past the character it reads, which is what drives the loop.
  // Buffer sizes and width checks rest on this count.
  std::size_t i = 0;
  int n = 0;
  while (i < utf8.size()) {
    // A negative result means that the character has no byte in the set. The throw is met during
    // constant evaluation, so it shows up as a compile error.
    if (charset::program_byte(charset::decode_utf8(utf8, i)) < 0)
      throw "a text holds a character outside the program's character set";
    ++n;
  }
  return n;
}

// Compares single bytes, which suits an ASCII character such as '_': no byte of a longer UTF-8
// sequence can equal it.
constexpr int count(std::string_view s, char ch) {
  int n = 0;
  for (char c : s)
    n += c == ch;
  return n;
}

// These three families match the cases of the switch in resource_fixup. An object type added to
// one place needs the other, or its ob_spec would be stored as one thing and fixed up as another.
constexpr bool is_box(std::uint16_t type) {
  return type == G_BOX || type == G_IBOX || type == G_BOXCHAR;
}
constexpr bool is_string(std::uint16_t type) {
  return type == G_BUTTON || type == G_STRING || type == G_TITLE;
}
constexpr bool is_text(std::uint16_t type) {
  return type == G_TEXT || type == G_BOXTEXT || type == G_FTEXT || type == G_FBOXTEXT;
}

// Fills the tables front to back. Each counter is both the number of entries made so far and the
// index of the next one, and nothing is ever removed or shared, so the numbering follows the order
// of the calls.
struct Builder {
  StoredResource r{};
  int strings = 0, tedinfos = 0, bitblks = 0, objects = 0, pool = 0;

  // Converts a text into the next free buffer of the pool and returns its string index. Equal
  // texts get separate buffers, so rewriting one menu entry or field in the live copy leaves the
  // others alone.
  constexpr std::int16_t add_string(const char *utf8, int bytes) {
    std::string_view s(utf8);
    const int length = text_length(s);
    if (bytes == 0) bytes = length + 1;
    // The + 1 keeps room for the NUL: a file entry of 11 characters just fits its 12 bytes, and
    // one of 12 is refused.
    if (length + 1 > bytes) throw "a text is longer than its buffer";
    // Tested before anything is stored, so both the index and every byte written below stay within
    // the arrays.
    if (strings == kResourceStrings || pool + bytes > kStringPoolBytes)
      throw "more strings than the tables hold";
    r.string_offset[strings] = static_cast<std::uint16_t>(pool);
    r.string_bytes[strings] = static_cast<std::uint16_t>(bytes);
    std::size_t i = 0;
    int at = pool;
    while (i < s.size())
      r.string_pool[at++] = static_cast<char>(charset::program_byte(charset::decode_utf8(s, i)));
    // Moves on by the buffer size, not by the length of the text. str("1", 21) writes one byte and
    // leaves the other 20 as the zeros the pool began with: the terminator and the spare room for
    // a longer text.
    pool += bytes;
    return static_cast<std::int16_t>(strings++);
  }

  // Checks the lengths written in the row against the texts themselves, then stores the record and
  // its three strings. Returns the TEDINFO's index, which stays in ob_spec until resource_fixup
  // puts an address there.
  constexpr std::uintptr_t add_tedinfo(const Row &row) {
    const Content &c = row.content;
    const int text = text_length(c.text), tmplt = text_length(c.tmplt);
    const int valid = text_length(c.valid);
    // Also holds for texts without a template: the empty string has length 0, so tmplen must be 1.
    if (tmplt + 1 != c.tmplen) throw "te_tmplen does not match the template";
    // For "__:__" with "9999" and a txtlen of 5, four underscores and four valid characters both
    // match 5 - 1. The width is checked against the template here and not the text, because an
    // editable field shows its template with the text filled in.
    if (row.type == G_FTEXT || row.type == G_FBOXTEXT) {
      // Editable: one text character and one valid character per underscore.
      if (count(c.tmplt, '_') != c.txtlen - 1 || valid != c.txtlen - 1)
        throw "template, valid string and text buffer disagree";
      // The mask leaves the whole characters of the width and drops any pixel offset.
      if (tmplt > (row.w & 0xFF)) throw "the template is wider than its object";
    } else if (text > (row.w & 0xFF)) {
      throw "a text is wider than its object";
    }
    if (tedinfos == kResourceTedinfos) throw "more TEDINFOs than the tables hold";
    StoredTedinfo &t = r.tedinfos[tedinfos];
    // Every TEDINFO takes three consecutive strings: text, template, valid string. The text gets
    // the full txtlen bytes even when it starts empty, so that later input fits.
    t.te_ptext = add_string(c.text, c.txtlen);
    t.te_ptmplt = add_string(c.tmplt, c.tmplen);
    // A size of 0 gives the valid string exactly its length and a NUL, and an empty one a single
    // byte.
    t.te_pvalid = add_string(c.valid, 0);
    t.te_font = c.font;
    t.te_junk1 = 6;
    t.te_just = c.just;
    t.te_color = c.color;
    t.te_junk2 = 0;
    t.te_thickness = c.thickness;
    t.te_txtlen = c.txtlen;
    t.te_tmplen = c.tmplen;
    return static_cast<std::uintptr_t>(tedinfos++);
  }

  // Turns a row's content into the stored ob_spec: the final value for a box, an index for the
  // rest. Nothing in the index tells which table it belongs to, so each case first makes sure that
  // the object type will lead resource_fixup to the same table.
  constexpr std::uintptr_t add_spec(const Row &row) {
    const Content &c = row.content;
    switch (c.kind) {
      case Kind::Box:
        if (!is_box(row.type)) throw "packed box value on an object that is no box";
        return c.box;
      case Kind::String:
        if (!is_string(row.type)) throw "a string on an object that takes none";
        // Measures the initial text, not the buffer. A desk entry has a buffer of 21 bytes in an
        // object 20 characters wide, which is the same width once the NUL is taken off.
        if (text_length(c.text) > (row.w & 0xFF)) throw "a string is wider than its object";
        return static_cast<std::uintptr_t>(add_string(c.text, c.bytes));
      case Kind::Tedinfo:
        if (!is_text(row.type)) throw "a TEDINFO on an object that takes none";
        return add_tedinfo(row);
      case Kind::Image:
        if (row.type != G_IMAGE) throw "a BITBLK on an object that is no image";
        if (bitblks == kResourceBitblks) throw "more BITBLKs than the tables hold";
        // 8 bytes by 16 lines are 128 bytes, the 64 words that add_logo fills. resource_fixup
        // replaces the 0 by the address of image 0. Its call to transform_tree_images looks at
        // objects up to the root's last child, and the image is that child in tree 2, object 7.
        r.bitblks[bitblks] = StoredBitblk{0, 8, 16, 0, 0, BLUE}; // image 0: 8 bytes x 16 lines
        return static_cast<std::uintptr_t>(bitblks++);
    }
    // Every Kind returns above; this covers a value outside the enumeration, so that the function
    // cannot end without a result.
    throw "unknown content";
  }

  // Works in two passes: the first copies the rows and creates their strings and records, the
  // second links the objects. Rows are numbered from 0 within the tree, while `root` turns such a
  // number into a place in the shared object array.
  constexpr void add_tree(int tree, std::span<const Row> rows) {
    const int root = objects;
    const int n = static_cast<int>(rows.size());
    if (root + n > kResourceObjects) throw "more objects than the tables hold";
    r.tree_index[tree] = root;
    for (int k = 0; k < n; ++k) {
      const Row &row = rows[k];
      if (row.number != k) throw "a row is out of order";
      // Row 0 has to be the root, and any other parent must have a lower number. This rules out
      // loops and second roots, and lets the recursion in cell_x and cell_y end.
      if (k == 0 ? row.parent != NIL : (row.parent < 0 || row.parent >= k))
        throw "a parent must come before its children";
      OBJECT &o = r.objects[root + k];
      o.ob_type = row.type;
      o.ob_flags = row.flags;
      o.ob_state = row.state;
      // Called in row order, which is what makes string, TEDINFO and BITBLK numbers follow the
      // object numbers.
      o.ob_spec = add_spec(row);
      o.ob_x = row.x;
      o.ob_y = row.y;
      o.ob_width = row.w;
      o.ob_height = row.h;
    }
    // Children in index order: head the first, each next the following one, the last
    // back to its parent; the root's next stays NIL.
    OBJECT *t = &r.objects[root];
    // In tree 0, objects 1 and 8 have the root as parent. At k = 1 the root's head and tail both
    // become 1; at k = 8 object 1 gets 8 as its next and the tail moves to 8. The test for NIL
    // relies on a fresh OBJECT having no children.
    for (int k = 1; k < n; ++k) {
      OBJECT &parent = t[rows[k].parent];
      if (parent.ob_head == NIL)
        parent.ob_head = static_cast<std::int16_t>(k);
      else
        t[parent.ob_tail].ob_next = static_cast<std::int16_t>(k);
      // Must come after the step above, which still needs the previous tail to find the sibling to
      // link from.
      parent.ob_tail = static_cast<std::int16_t>(k);
    }
    // Done once all tails are final, since an object is known to be the last child only then. In
    // tree 0 object 8 gets 0 as its next; that is how a walk through the tree finds its way back
    // up.
    for (int k = 0; k < n; ++k)
      if (t[k].ob_tail != NIL) t[t[k].ob_tail].ob_next = static_cast<std::int16_t>(k);
    t[0].ob_next = NIL;
    // Goes to the highest number in the array, not to the last object of a tree walk, and is added
    // to the row's own flags. In tree 0 it marks object 67.
    t[n - 1].ob_flags |= LASTOB;
    // Raised only now, so that the next tree's root lands directly behind this tree's last object.
    objects += n;
  }

  // Packs the drawing into four 16-bit words per line. The top line, two blanks, 60 set pixels and
  // two blanks, becomes 0x3FFF, 0xFFFF, 0xFFFF, 0xFFFC.
  constexpr void add_logo() {
    for (int line = 0; line < 16; ++line) {
      std::string_view row(kLogo[line]);
      // The loops below read exactly 4 * 16 pixels, so a shorter line would be read past its end
      // and a longer one cut off.
      if (row.size() != 64) throw "a logo line is not 64 pixels wide";
      for (int word = 0; word < 4; ++word) {
        std::uint16_t bits = 0;
        for (int bit = 0; bit < 16; ++bit) // leftmost pixel in the most significant bit
          if (row[word * 16 + bit] == '#') bits |= static_cast<std::uint16_t>(0x8000u >> bit);
        // The last word is 15 * 4 + 3 = 63, which fills the kImageWords entries exactly.
        r.image[line * 4 + word] = bits;
      }
    }
  }
};

// Being consteval, this runs only in the compiler. Any throw it reaches keeps the result from
// being a constant and so stops the build; none of the messages can appear at run time.
consteval StoredResource build() {
  Builder b;
  b.add_logo();
  // The order of the trees fixes all numbers in the shared tables, so a tree that gains a string
  // or an object moves the numbers of every tree after it.
  for (int tree = 0; tree < TREE_COUNT; ++tree)
    b.add_tree(tree, kTreeRows[tree]);
  // The add functions refuse too many entries; these checks refuse too few, which would leave
  // blank records at the end of a table. The 91 TEDINFOs account for 273 of the 421 strings, and
  // boxes and the image for none, so 148 objects hold a string directly. After a change to the
  // trees, the counts in resource.h must follow.
  if (b.strings != kResourceStrings) throw "the trees do not hold 421 strings";
  if (b.tedinfos != kResourceTedinfos) throw "the trees do not hold 91 TEDINFOs";
  if (b.bitblks != kResourceBitblks) throw "the trees do not hold one BITBLK";
  if (b.objects != kResourceObjects) throw "the trees do not hold 281 objects";
  // The size counts whole buffers, so enlarging one buffer by a byte already calls for a new
  // kStringPoolBytes.
  if (b.pool != kStringPoolBytes) throw "the string buffers do not fill the pool exactly";
  b.r.free_strings[0] = 0;
  return b.r;
}

// Holds converted bytes and indices but no pointers into the row tables, so a copy of it is
// complete in itself and resource_reset can start from it as often as needed.
constexpr StoredResource kStored = build();

} // namespace

// The reference stays valid for the whole run of the program. resource_reset copies from it, and
// resource_string_capacity reads the buffer sizes here, since the live copy does not hold them.
const StoredResource &stored_resource() {
  return kStored;
}

} // namespace rsc
