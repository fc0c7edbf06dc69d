// The title key and the order it gives to titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "layouts/title_key.h"
#include "platform/core/charset.h"

namespace {

int compare(const char *a, const char *b) {
  TitleKey ka, kb;
  build_title_key(a, ka);
  build_title_key(b, kb);
  return compare_title_keys(ka, kb);
}

TEST(TitleKey, MapsLettersAndDanishLettersAfterZ) {
  struct Case {
    std::uint8_t title_byte, key_byte;
  } cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {0x91, 0x5B}, {0x92, 0x5B},
      {0x9B, 0x5C}, {0x9D, 0x5C}, {0x86, 0x5D}, {0x8F, 0x5D}, {'9', '9'},
      {' ', ' '},   {0xB4, 0xB4}, {0x80, 0x80}, {'{', '{'},
  };
  for (const Case &c : cases) {
    char title[2] = {static_cast<char>(c.title_byte), 0};
    TitleKey key;
    build_title_key(title, key);
    EXPECT_EQ(key[0], c.key_byte) << "title byte " << int(c.title_byte);
    EXPECT_EQ(key[1], 0);
  }
}

TEST(TitleKey, OrderOfPairs) {
  // Each pair: the first sorts strictly before the second.
  struct Case {
    const char *before, *after;
  } cases[] = {
      {"B", "Ba"},
      {"9", "A"},
      {"   ", "123"},
      {"", "A"},
      {"", " "},
      // Typed text holds æ as 0x91 and å as 0x86.
      {"zebra", "\x91"
                "ble"},
      {"\x91"
       "ble",
       "\x9Brn"},
      {"\x9Brn", "\x86l"},
      {"Zola", DK("Ærø")},
      {DK("Ærø"), DK("Åse")},
      {DK("Å"), "\x80"}, // bytes from 0x80 up outside the table come after Å
      {"Han", "Hansen"},
  };
  for (const Case &c : cases) {
    EXPECT_LT(compare(c.before, c.after), 0) << c.before << " / " << c.after;
    EXPECT_GT(compare(c.after, c.before), 0) << c.after << " / " << c.before;
  }
}

TEST(TitleKey, EqualKeysIgnoreCaseAndTheTwoFormsOfTheDanishLetters) {
  EXPECT_EQ(compare("abc", "ABC"), 0);
  EXPECT_EQ(compare("anna", "Anna"), 0);
  EXPECT_EQ(compare("\x91", "\x92"), 0); // æ and Æ
  EXPECT_EQ(compare("\x86", "\x8F"), 0); // å and Å
  EXPECT_EQ(compare("", ""), 0);
}

TEST(TitleKey, AKeyHasAtMostThirtyBytesEvenWithoutATitleNul) {
  char title[40];
  std::fill(std::begin(title), std::end(title), 'x');
  TitleKey key;
  build_title_key(title, key);
  EXPECT_EQ(key[29], 'X');
  EXPECT_EQ(key[30], 0);
}

TEST(TitleKey, SortingByKeyGivesDanishOrder) {
  std::vector<std::string> titles = {DK("Åse"), "Zola", DK("Ærø"),    "olsen", "",
                                     "Peter",   "Ole",  DK("Ørsted"), "10"};
  std::stable_sort(titles.begin(), titles.end(), [](const std::string &a, const std::string &b) {
    return compare(a.c_str(), b.c_str()) < 0;
  });
  std::vector<std::string> expected = {"",     "10",      "Ole",        "olsen",  "Peter",
                                       "Zola", DK("Ærø"), DK("Ørsted"), DK("Åse")};
  EXPECT_EQ(titles, expected);
}

// The search and the insertion map and compare in one pass, eight bytes at a time where it
// can; it must order every pair as building both keys and comparing them does, whatever
// lies in the field after a title's NUL.
TEST(TitleKey, OnePassComparisonAgreesWithBuildingBothKeys) {
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  std::vector<std::string> titles = {"",
                                     " ",
                                     "a",
                                     "A",
                                     "B",
                                     "Ba",
                                     "Han",
                                     "Hansen",
                                     "hansen",
                                     "Kort 00001",
                                     "Kort 32767",
                                     "Kort 99999",
                                     "@[`{",
                                     DK("Ærø"),
                                     DK("ærø"),
                                     DK("Åse"),
                                     DK("Ørsted"),
                                     "zzzzzzz\x91",
                                     "\x80",
                                     "\xFF",
                                     std::string(30, 'x'),
                                     std::string(30, 'X'),
                                     std::string(29, 'x') + "y",
                                     std::string(29, 'x'),
                                     std::string(23, 'a') + "b",
                                     std::string(22, 'a') + "\x86",
                                     std::string(40, 'x')}; // no NUL within 30 bytes
  // Every single byte against every other, too, at the start and at the end of the field.
  for (int b = 1; b < 256; ++b) {
    titles.push_back(std::string(1, static_cast<char>(b)));
    titles.push_back(std::string(29, 'k') + static_cast<char>(b));
  }
  for (const auto &a : titles) {
    // The title as an index entry holds it: its field, with bytes left over after the NUL.
    char field[card_files::kEntryBufferBytes];
    std::memset(field, 'q', sizeof field);
    std::memcpy(field, a.c_str(), std::min(a.size() + 1, sizeof field));
    TitleKey ka;
    build_title_key(a.c_str(), ka);
    for (const auto &b : titles) {
      TitleKey kb;
      build_title_key(b.c_str(), kb);
      ASSERT_EQ(sign(compare_title_to_key(field, kb)), sign(compare_title_keys(ka, kb)))
          << "\"" << a << "\" / \"" << b << "\"";
    }
  }
  // A key that goes on past 30 bytes (not one build_title_key makes) sorts after.
  TitleKey longer;
  const std::string thirty(30, 'x');
  build_title_key(thirty.c_str(), longer);
  longer[30] = 'X';
  EXPECT_LT(compare_title_to_key(thirty.c_str(), longer), 0);
}

} // namespace
