// The screen manager's short lists: what they hold survives growing past the part kept in
// place, copies, moves and swaps between a list in place and one on the heap.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gem/in_place_list.h"

namespace {

using List = gem::InPlaceList<int, 4>;

List counting(int n) {
  List l;
  for (int i = 0; i < n; ++i)
    l.push_back(i * 10);
  return l;
}

std::vector<int> values(const List &l) {
  return std::vector<int>(l.begin(), l.end());
}

std::vector<int> counted(int n) {
  return values(counting(n));
}

TEST(InPlaceList, KeepsItsValuesInPlaceAndOnTheHeap) {
  for (int n : {0, 3, 4, 5, 9, 40}) {
    SCOPED_TRACE(n);
    List l = counting(n);
    ASSERT_EQ(l.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(l[static_cast<std::size_t>(i)], i * 10);

    List copy = l; // both stay whole
    copy.push_back(-1);
    EXPECT_EQ(values(l), counted(n));
    EXPECT_EQ(copy.size(), l.size() + 1);

    List moved = std::move(copy);
    EXPECT_EQ(moved.size(), static_cast<std::size_t>(n + 1));
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved list is empty
    copy.push_back(7);         // and usable again
    EXPECT_EQ(values(copy), std::vector<int>{7});

    List small = counting(2);
    small.swap(l);
    EXPECT_EQ(values(small), counted(n));
    EXPECT_EQ(values(l), counted(2));

    small.truncate(2);
    EXPECT_EQ(values(small), counted(std::min(n, 2)));
    small = l; // assigned over a list that may be on the heap
    EXPECT_EQ(values(small), counted(2));
  }
}

} // namespace
