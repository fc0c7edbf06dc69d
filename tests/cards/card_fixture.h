// Shared pieces of the card index's tests: a temporary drive C:, a stand-in card window
// form whose seven line objects hold the current card's lines, and card-file bytes
// written out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "cards/cards.h"
#include "cards/catalogue.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "resource/resource.h"

using namespace cards;

namespace cards_test {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes &b, std::initializer_list<int> values) {
  for (int v : values)
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void append_le16(Bytes &b, int v) {
  append(b, {v & 0xFF, (v >> 8) & 0xFF});
}
// A text field of `width` bytes: the text, its NUL, zeros.
inline void append_text(Bytes &b, const std::string &text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    b.push_back(i < text.size() ? text[i] : 0);
}

// An index file: header record (count, 31 zeros), then 33-byte entries.
struct Entry {
  std::string title;
  int record;
};
inline Bytes index_bytes(std::initializer_list<Entry> entries, int count = -1) {
  Bytes b;
  append_le16(b, count < 0 ? static_cast<int>(entries.size()) : count);
  append_text(b, "", 31);
  for (const Entry &e : entries) {
    append_text(b, e.title, 31);
    append_le16(b, e.record);
  }
  return b;
}
inline Bytes free_list_bytes(std::initializer_list<int> words) {
  Bytes b;
  for (int w : words)
    append_le16(b, w);
  return b;
}
// A data record: seven 31-byte lines.
inline Bytes data_record(std::initializer_list<std::string> lines) {
  Bytes b;
  for (const std::string &l : lines)
    append_text(b, l, 31);
  while (b.size() < 217)
    b.push_back(0);
  return b;
}

inline Bytes read_bytes(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_bytes(const std::filesystem::path &p, const Bytes &b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A card window form of 36 objects whose lines 29 to 35 are text objects.
struct LineForm {
  OBJECT objects[36] = {};
  TEDINFO teds[7] = {};
  char texts[7][31] = {};
  LineForm() {
    for (int k = 0; k < 7; ++k) {
      teds[k].te_ptext = texts[k];
      teds[k].te_txtlen = 31;
      objects[29 + k].ob_type = G_FTEXT;
      objects[29 + k].ob_spec = reinterpret_cast<std::uintptr_t>(&teds[k]);
    }
  }
  const char *line(int n) const { return texts[n - 1]; } // line 1 to 7
  void set_line(int n, const char *text) { std::strcpy(texts[n - 1], text); }
};

// DOS with drive C: on a fresh temporary folder holding ZODIREDE\KARTOTEK, the card
// index's state at its start values with the directory on C:.
class StorageTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("mirvo-cards-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(counter_++) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "ZODIREDE" / "KARTOTEK");
    dos::reset();
    dos::map_drive('C', root_);
    dos::set_current_drive('C');
    cards_reset();
    g_card_store.directory[0] = 'C';
    saved_form_ = g_trees.card_window_form;
    g_trees.card_window_form = form_.objects;
  }
  void TearDown() override {
    dos::reset();
    g_trees.card_window_form = saved_form_;
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path file(const std::string &name) const {
    return root_ / "ZODIREDE" / "KARTOTEK" / name;
  }

  LineForm form_;
  std::filesystem::path root_;

private:
  OBJECT *saved_form_ = nullptr;
  static inline int counter_ = 0;
};

} // namespace cards_test
