// Random use of the program through the harness: each step is one thing a person does
// (a click anywhere, a key, a few typed letters, a menu choice, a click on an object of the
// window or dialog that is up, a Desk entry, a drag, time passing), decoded from bytes.
// The monkey test draws the bytes from a seeded generator, the fuzz targets take them from
// their input, so a finding of one replays in the other's terms.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/charset.h"
#include "platform/gem/gem_types.h"
#include "platform/gem/screen.h"
#include "tests/support/harness.h"

namespace random_use {

// Bytes one after the other; zeros once they run out.
class Bytes {
public:
  Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t next16() { return static_cast<std::uint16_t>(next() | next() << 8); }
  bool empty() const { return at_ >= size_; }
  std::size_t left() const { return size_ - at_; }

private:
  const std::uint8_t *data_;
  std::size_t size_, at_ = 0;
};

// The number of objects of a tree (up to the one flagged LASTOB).
inline int object_count(const OBJECT *tree) {
  int n = 0;
  while (n < 512 && !(tree[n].ob_flags & LASTOB))
    ++n;
  return n + 1;
}

// Every enabled item of the menu bar that is up, as (title, item) texts in UTF-8.
inline std::vector<std::pair<std::string, std::string>> menu_choices(const OBJECT *bar) {
  std::vector<std::pair<std::string, std::string>> choices;
  if (!bar) return choices;
  // The bar (1) holds the active box (2) with the titles; the root's second child holds
  // one drop-down box per title, in the same order.
  std::vector<std::string> titles;
  for (int t = bar[2].ob_head; t > 2 && t != 2; t = bar[t].ob_next)
    titles.push_back(harness::utf8(ob_string(bar[t])));
  int screen = bar[1].ob_next;
  int i = 0;
  for (int box = screen > 0 ? bar[screen].ob_head : -1; box > screen && i < 64;
       box = bar[box].ob_next, ++i) {
    for (int item = bar[box].ob_head; item > box; item = bar[item].ob_next) {
      if ((bar[item].ob_type & 0xFF) != G_STRING || (bar[item].ob_state & DISABLED)) continue;
      if (static_cast<std::size_t>(i) < titles.size())
        choices.emplace_back(titles[static_cast<std::size_t>(i)],
                             harness::utf8(ob_string(bar[item])));
    }
  }
  return choices;
}

inline constexpr std::uint16_t kKeys[] = {
    0x1C0D, 0x720D, 0x0F09, 0x0E08, 0x5300, 0x011B, 0x4800, 0x5000, 0x4B00, 0x4D00,
};
inline const char *const kTyped[] = {"a", "Z", "0", "7",    " ",    "æ",    "ø",  "å",  "Æ",
                                     "Ø", "Å", "-", "Anna", "1234", "2359", "99", "[|]"};

// One step of use. Steps a user could not take (a menu item no longer there, a click on a
// form that closed meanwhile) raise harness::Error, which is no fault of the program.
inline void step(harness::Session &s, Bytes &in) {
  auto coordinate = [&](int range) { return static_cast<int>(in.next()) * range / 256; };
  auto clicked_tree = [&]() -> OBJECT * {
    gem::FormInfo f = s.form();
    if (f.tree) return f.tree;
    return nullptr;
  };
  try {
    switch (in.next() % 12) {
      case 0:
      case 1: {
        int x = coordinate(640), y = coordinate(480);
        s.click(x, y);
        break;
      }
      case 2: {
        std::uint8_t k = in.next();
        s.key(k < 200 ? kKeys[k % std::size(kKeys)] : in.next16());
        break;
      }
      case 3:
        s.type(kTyped[in.next() % std::size(kTyped)]);
        break;
      case 4: {
        auto choices = menu_choices(s.menu_bar());
        if (choices.empty()) break;
        const auto &[title, item] = choices[in.next() % choices.size()];
        s.menu(title, item);
        break;
      }
      case 5:
      case 6: {
        const char *roles[] = {"card-window-form", "calendar-window-form"};
        OBJECT *tree = clicked_tree();
        std::uint8_t which = in.next();
        if (tree) {
          s.click_object(tree, which % object_count(tree));
        } else {
          s.click_object(roles[which & 1], in.next() % 80);
        }
        break;
      }
      case 7: {
        const char *entries[] = {"  Redozevu", "  Duzaveze"};
        s.desk(entries[in.next() & 1]);
        break;
      }
      case 8: {
        int x = coordinate(640), y = coordinate(480);
        s.double_click(x, y);
        break;
      }
      case 9: {
        int x1 = coordinate(640), y1 = coordinate(480), x2 = coordinate(640), y2 = coordinate(480);
        s.drag(x1, y1, x2, y2);
        break;
      }
      case 10:
        s.wait_ms(static_cast<std::int64_t>(in.next()) * 1000);
        break;
      case 11: // hours at a time: alarms, new days, a purge month going by
        s.wait_ms(static_cast<std::int64_t>(in.next() % 64) * 15 * 60'000);
        break;
    }
  } catch (const harness::Error &) {
  }
}

} // namespace random_use
