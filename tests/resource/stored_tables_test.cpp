// The stored resource: counts, tree index, links, indices and text buffers, as the program
// keeps them before the fix-up.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/charset.h"
#include "resource/resource.h"
#include "resource/resource_tables.h"

namespace {

const rsc::StoredResource &S() {
  return rsc::stored_resource();
}

// Objects in each tree, in the order of the tree roles. Their running sums give the tree index,
// and their total is 281.
constexpr int kTreeSizes[TREE_COUNT] = {68, 36, 8, 5, 28, 53, 74, 5, 4};

// Object numbers count from the root of their own tree, as do the links in ob_head, ob_tail and
// ob_next. Tree 5 starts at 145, so its object 21 is record 166.
const OBJECT &stored_object(int tree, int object) {
  return S().objects[S().tree_index[tree] + object];
}

// The copy ends at the first zero byte, so it can be shorter than the buffer, whose size is in
// string_bytes.
std::string stored_string(int index) {
  return std::string(S().string_pool.data() + S().string_offset[index]);
}

// For these types ob_spec is an index into the TEDINFO table, which in turn holds three string
// indices.
bool is_text_type(std::uint16_t type) {
  return type == G_TEXT || type == G_BOXTEXT || type == G_FTEXT || type == G_FBOXTEXT;
}
// For these types ob_spec is itself a string index, with no TEDINFO in between.
bool is_string_type(std::uint16_t type) {
  return type == G_BUTTON || type == G_STRING || type == G_TITLE;
}

// ASSERT_TRUE works only in a function returning void, so a wrong type is recorded with
// EXPECT_TRUE. For other types ob_spec does not index tedinfos.
const rsc::StoredTedinfo &stored_ted(int tree, int object) {
  const OBJECT &o = stored_object(tree, object);
  EXPECT_TRUE(is_text_type(o.ob_type)) << "tree " << tree << " object " << object;
  return S().tedinfos[o.ob_spec];
}

// The children of an object, by following ob_head and ob_next back to the object.
std::vector<int> children(int tree, int parent) {
  std::vector<int> kids;
  const int n = kTreeSizes[tree];
  int k = stored_object(tree, parent).ob_head;
  // The walk ends at NIL for a leaf and at the parent after the last child. The size limit stops
  // it when links run in a circle, so a broken tree fails the comparison instead of hanging the
  // test.
  while (k != NIL && k != parent && static_cast<int>(kids.size()) <= n) {
    kids.push_back(k);
    k = stored_object(tree, k).ob_next;
  }
  return kids;
}

// Both ends are included: range(3, 7) gives 3, 4, 5, 6 and 7.
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int k = first; k <= last; ++k)
    v.push_back(k);
  return v;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto &p : parts)
    v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(StoredResource, CountsTreeIndexAndFixedRecords) {
  EXPECT_EQ(S().tree_index,
            (std::array<std::int32_t, TREE_COUNT>{0, 68, 104, 112, 117, 145, 198, 272, 277}));
  // The last tree starts at 277 and has 4 objects, which must end exactly at the table's 281.
  EXPECT_EQ(S().tree_index[TREE_COUNT - 1] + kTreeSizes[TREE_COUNT - 1], kResourceObjects);
  EXPECT_EQ(kResourceStrings, 421);
  EXPECT_EQ(kResourceTedinfos, 91);
  EXPECT_EQ(kResourceObjects, 281);
  EXPECT_EQ(S().free_strings[0], 0);

  const rsc::StoredBitblk &b = S().bitblks[0];
  EXPECT_EQ(b.bi_pdata, 0);
  // The width is in bytes: 8 bytes are four words, or 64 pixels, on each of 16 lines.
  EXPECT_EQ(b.bi_wb, 8);
  EXPECT_EQ(b.bi_hl, 16);
  EXPECT_EQ(b.bi_x, 0);
  EXPECT_EQ(b.bi_y, 0);
  EXPECT_EQ(b.bi_color, 4);

  for (const auto &t : S().tedinfos) {
    EXPECT_EQ(t.te_junk1, 6);
    EXPECT_EQ(t.te_junk2, 0);
    EXPECT_TRUE(t.te_font == IBM || t.te_font == SMALL);
  }
  // The type tests in this file compare the whole of ob_type, so a value in the high byte would
  // make them miss the object.
  for (const OBJECT &o : S().objects)
    EXPECT_EQ(o.ob_type >> 8, 0) << "extended type";

  // The strings' buffers lie one after the other and fill the pool.
  int end = 0;
  // Each offset must equal the sum of the sizes before it, which rules out both gaps and overlaps,
  // so writing within one buffer's size cannot reach the next.
  for (int i = 0; i < kResourceStrings; ++i) {
    EXPECT_EQ(S().string_offset[i], end) << "string " << i;
    end += S().string_bytes[i];
  }
  EXPECT_EQ(end, rsc::kStringPoolBytes);
}

// Children linked in index order: the whole nesting of every tree.
TEST(StoredResource, ChildrenAreLinkedInIndexOrder) {
  struct Nest {
    int tree, parent;
    std::vector<int> kids;
  };
  // Gaps in a list are objects nested deeper: in tree 1 the root skips 3 to 5, which belong to 2,
  // and 11, which belongs to 10. Objects without an entry here are checked as leaves further down.
  const Nest nests[] = {
      {0, 0, {1, 8}},
      {0, 1, {2}},
      {0, 2, range(3, 7)},
      {0, 8, {9, 18, 31, 37, 52}},
      {0, 9, range(10, 17)},
      {0, 18, range(19, 30)},
      {0, 31, range(32, 36)},
      {0, 37, range(38, 51)},
      {0, 52, range(53, 67)},
      {1, 0, join({{1, 2}, range(6, 10), range(12, 28)})},
      {1, 2, {3, 4, 5}},
      {1, 10, {11}},
      {1, 28, range(29, 35)},
      {2, 0, range(1, 7)},
      {3, 0, range(1, 4)},
      {4, 0, {1, 5}},
      {4, 1, {2}},
      {4, 2, {3, 4}},
      {4, 5, {6, 15}},
      {4, 6, range(7, 14)},
      {4, 15, range(16, 27)},
      {5, 0, range(1, 50)},
      {5, 50, {51, 52}},
      {6, 0, join({range(1, 10), range(53, 62), {66, 67, 73}})},
      {6, 10, range(11, 52)},
      {6, 62, range(63, 65)},
      {6, 67, range(68, 72)},
      {7, 0, range(1, 4)},
      {8, 0, range(1, 3)},
  };
  std::array<std::vector<bool>, TREE_COUNT> is_parent;
  for (int t = 0; t < TREE_COUNT; ++t)
    is_parent[t].assign(kTreeSizes[t], false);
  for (const Nest &n : nests) {
    SCOPED_TRACE("tree " + std::to_string(n.tree) + " parent " + std::to_string(n.parent));
    is_parent[n.tree][n.parent] = true;
    EXPECT_EQ(children(n.tree, n.parent), n.kids);
    const OBJECT &p = stored_object(n.tree, n.parent);
    EXPECT_EQ(p.ob_head, n.kids.front());
    EXPECT_EQ(p.ob_tail, n.kids.back());
    EXPECT_EQ(stored_object(n.tree, n.kids.back()).ob_next, n.parent) << "last child -> parent";
  }
  for (int t = 0; t < TREE_COUNT; ++t) {
    // A root has no parent to lead back to, so its link is NIL.
    EXPECT_EQ(stored_object(t, 0).ob_next, NIL) << "root of tree " << t;
    for (int k = 0; k < kTreeSizes[t]; ++k) {
      const OBJECT &o = stored_object(t, k);
      if (!is_parent[t][k]) {
        EXPECT_EQ(o.ob_head, NIL) << "tree " << t << " object " << k;
        EXPECT_EQ(o.ob_tail, NIL) << "tree " << t << " object " << k;
      }
      // The flag must be on the last object and on no other, since code that scans a tree in index
      // order uses it to know where to stop.
      EXPECT_EQ((o.ob_flags & LASTOB) != 0, k == kTreeSizes[t] - 1)
          << "LASTOB on tree " << t << " object " << k;
    }
  }
}

// Every string, TEDINFO and BITBLK is referenced by exactly one object, so the in-place
// fix-up meets each of them once.
TEST(StoredResource, EveryRecordIsUsedByExactlyOneObject) {
  std::vector<int> strings(kResourceStrings), teds(kResourceTedinfos), blks(kResourceBitblks);
  auto use = [](std::vector<int> &uses, std::uintptr_t index) {
    // A failed assertion leaves only the lambda, so a bad index is reported without being counted
    // and the scan goes on with the next record.
    ASSERT_LT(index, uses.size());
    ++uses[index];
  };
  // A text object uses four records, its TEDINFO and three strings. The 91 TEDINFOs thus account
  // for 273 of the 421 strings, and the other 148 belong to buttons, strings and titles.
  for (const OBJECT &o : S().objects) {
    if (is_string_type(o.ob_type)) use(strings, o.ob_spec);
    if (o.ob_type == G_IMAGE) use(blks, o.ob_spec);
    if (is_text_type(o.ob_type)) {
      use(teds, o.ob_spec);
      const rsc::StoredTedinfo &t = S().tedinfos[o.ob_spec];
      use(strings, t.te_ptext);
      use(strings, t.te_ptmplt);
      use(strings, t.te_pvalid);
    }
  }
  // A count of 0 is a record the fix-up would never reach, and 2 is one it would convert twice,
  // treating a finished pointer as an index.
  for (int i = 0; i < kResourceStrings; ++i)
    EXPECT_EQ(strings[i], 1) << "string " << i;
  for (int i = 0; i < kResourceTedinfos; ++i)
    EXPECT_EQ(teds[i], 1) << "TEDINFO " << i;
  EXPECT_EQ(blks[0], 1);
}

// Sizes of the text buffers that the program writes into.
TEST(StoredResource, TextBufferSizes) {
  // Both lengths include the closing zero byte. A time field has txtlen 5 for four digits and
  // tmplen 6 for "__:__", because the colon is kept in the template only.
  struct Sizes {
    int tree, first, last, txtlen, tmplen;
  };
  const Sizes table[] = {
      {1, 5, 5, 12, 1},   {1, 11, 11, 31, 31}, {1, 17, 27, 31, 31}, {1, 29, 35, 31, 31},
      {3, 1, 1, 31, 39},  {3, 4, 4, 39, 1},    {5, 1, 6, 60, 60},   {5, 7, 17, 5, 6},
      {5, 20, 20, 35, 1}, {5, 21, 31, 31, 31}, {5, 32, 45, 5, 6},   {5, 46, 46, 6, 1},
      {6, 1, 1, 10, 1},   {6, 3, 8, 3, 1},     {6, 73, 73, 5, 1},   {7, 1, 1, 9, 15},
      {7, 2, 2, 20, 1},
  };
  for (const Sizes &s : table) {
    for (int k = s.first; k <= s.last; ++k) {
      SCOPED_TRACE("tree " + std::to_string(s.tree) + " object " + std::to_string(k));
      const rsc::StoredTedinfo &t = stored_ted(s.tree, k);
      EXPECT_EQ(t.te_txtlen, s.txtlen);
      EXPECT_EQ(t.te_tmplen, s.tmplen);
      // The buffers really are that large.
      EXPECT_EQ(S().string_bytes[t.te_ptext], s.txtlen);
      EXPECT_EQ(S().string_bytes[t.te_ptmplt], s.tmplen);
      EXPECT_EQ(stored_string(t.te_ptmplt).size() + 1, static_cast<std::size_t>(s.tmplen));
    }
  }
  // Day cells of Saturday and Sunday.
  for (int c = 0; c < 6; ++c)
    for (int r = 5; r <= 6; ++r)
      EXPECT_EQ(stored_ted(6, 11 + 7 * c + r).te_txtlen, 3);

  // Strings rewritten in place: menu entries of card files and agendas, desk entries,
  // the agenda name, the clock, the date and the day cells.
  struct Buffer {
    int tree, first, last, bytes;
  };
  const Buffer buffers[] = {
      {0, 25, 30, 12}, {4, 21, 26, 12}, {0, 12, 17, 21}, {4, 9, 14, 21}, {5, 52, 52, 9},
      {6, 63, 63, 3},  {6, 65, 65, 3},  {6, 68, 68, 3},  {6, 70, 70, 3}, {6, 72, 72, 3},
  };
  // These objects keep their text directly in ob_spec, without a TEDINFO to state a length, so the
  // size of the buffer is the only limit for code that rewrites them.
  for (const Buffer &b : buffers)
    for (int k = b.first; k <= b.last; ++k)
      EXPECT_EQ(S().string_bytes[stored_object(b.tree, k).ob_spec], b.bytes)
          << "tree " << b.tree << " object " << k;
  // The first five cells of a column are plain strings, unlike the last two, which are text
  // objects. Three bytes hold a two-digit day and the zero byte; column 2, row 3 is object 11 + 14
  // + 3 = 28.
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(S().string_bytes[stored_object(6, 11 + 7 * c + r).ob_spec], 3);
}

// Templates and valid strings of the editable fields, in the stored 8-bit form.
TEST(StoredResource, TemplatesAndValidStrings) {
  // Each underscore in the template pairs with one character of the valid string, in order.
  // "__:__" has four places and so goes with "9999"; the colon has no partner.
  struct Field {
    int tree, first, last;
    std::string tmplt, valid;
  };
  const std::string u30(30, '_'), x30(30, 'X');
  const Field fields[] = {
      {1, 11, 11, u30, x30},
      {1, 17, 27, u30, x30},
      {1, 29, 35, u30, x30},
      {3, 1, 1, "Titel : " + u30, x30},
      {5, 1, 6, std::string(59, '_'), std::string(59, 'X')},
      {5, 7, 17, "__:__", "9999"},
      {5, 21, 31, u30, x30},
      {5, 32, 45, "__:__", "9999"},
      {7, 1, 1, "Navn: ________", "NNNNNNNN"},
  };
  for (const Field &f : fields)
    for (int k = f.first; k <= f.last; ++k) {
      const rsc::StoredTedinfo &t = stored_ted(f.tree, k);
      EXPECT_EQ(stored_string(t.te_ptmplt), f.tmplt) << "tree " << f.tree << " object " << k;
      EXPECT_EQ(stored_string(t.te_pvalid), f.valid) << "tree " << f.tree << " object " << k;
    }
}

// The stored coordinate form: characters in the low byte, a pixel offset in the high byte.
TEST(StoredResource, CoordinatesInCharacterCells) {
  EXPECT_EQ(stored_object(0, 2).ob_x, 2);
  // One character and 3 pixels: with characters 16 pixels high the fix-up gives 16 + 3 = 19.
  EXPECT_EQ(stored_object(0, 2).ob_height, 0x0301);
  EXPECT_EQ(stored_object(0, 1).ob_height, 0x0201);
  // The same value as the height of object 2 above, so this object begins right below it.
  EXPECT_EQ(stored_object(0, 8).ob_y, 0x0301);
  EXPECT_EQ(stored_object(2, 7).ob_height, 0x0201);
  // Object 52 is the last day cell, 11 + 7 * 5 + 6, which puts it at x = 1 + 3 * 5 = 16 and y = 6
  // in the grid box.
  EXPECT_EQ(stored_object(6, 52).ob_x, 16);
  EXPECT_EQ(stored_object(6, 52).ob_y, 6);
}

// The logo is stored in GEM standard form: four words a line, leftmost pixel in bit 15.
TEST(StoredResource, LogoInStandardForm) {
  EXPECT_EQ(S().image[0], 0x3FFF); // "..##############"
  EXPECT_EQ(S().image[3], 0xFFFC); // "##############.."
  EXPECT_EQ(S().image[4], 0x4000); // ".#.............."
  EXPECT_EQ(S().image[2 * 4], 0x8000);
  EXPECT_EQ(S().image[2 * 4 + 3], 0x0001);
  EXPECT_EQ(S().image[15 * 4], 0x3FFF);
  // The search covers all trees, so a second image anywhere would fail even if the logo itself
  // were in place.
  int images = 0;
  for (int t = 0; t < TREE_COUNT; ++t)
    for (int k = 0; k < kTreeSizes[t]; ++k)
      if (stored_object(t, k).ob_type == G_IMAGE) {
        ++images;
        EXPECT_EQ(t, TREE_INFORMATION_DIALOG);
        EXPECT_EQ(k, 7);
      }
  EXPECT_EQ(images, 1);
}

// The texts are converted to the 8-bit set while compiling.
TEST(StoredResource, NationalLettersInTheProgramsCharacterSet) {
  // One byte for each letter keeps the entries at their width in character cells; in UTF-8 these
  // letters would take two bytes and upset both the padding and the buffer sizes.
  EXPECT_EQ(stored_string(stored_object(0, 7).ob_spec), "  O - \x8F  ");
  EXPECT_EQ(stored_string(stored_object(0, 35).ob_spec), "  S\x9Bg      ");
  EXPECT_EQ(stored_string(stored_object(0, 64).ob_spec), "  \x92      ");
  EXPECT_EQ(stored_string(stored_object(0, 65).ob_spec), "  \x9D      ");
  // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
  // of "cis" would become part of the number.
  EXPECT_EQ(stored_string(stored_object(1, 4).ob_spec), "pr\xB4"
                                                        "cis fundet");
  EXPECT_EQ(stored_string(stored_ted(6, 59).te_ptext), "L\x9B");
}

} // namespace
