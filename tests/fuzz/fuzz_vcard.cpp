// The vCard reader of mirvo-data import on hostile text: every card it gives is cut to the
// card's fields, and the index the cards would go into stands in title order.
#include <cstdlib>
#include <string>

#include "layouts/title_key.h"
#include "mirvo_data/import.h"

namespace md = mirvo_data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<md::ReadCard> read;
  try {
    read = md::read_vcards(text);
  } catch (const md::InputError &e) {
    if (e.line < 1) std::abort(); // every fault names its line
    return 0;
  }
  std::vector<md::Notice> notices;
  const std::vector<md::NewCard> cards = md::convert_cards(read, notices);
  if (cards.size() != read.size()) std::abort();
  for (const md::NewCard &c : cards) {
    if (c.title.size() > card_files::kTextChars || c.title.find('\0') != std::string::npos)
      std::abort();
    for (const std::string &l : c.lines)
      if (l.size() > card_files::kTextChars || l.find('\0') != std::string::npos) std::abort();
  }
  const auto index = md::merged_index({}, cards, 0);
  TitleKey previous{}, key{};
  for (std::size_t i = 0; i < index.size(); ++i) {
    build_title_key(index[i].title.c_str(), key);
    if (i > 0 && compare_title_keys(previous, key) > 0) std::abort();
    std::copy(std::begin(key), std::end(key), std::begin(previous));
  }
  if (md::index_image(index).size() != (index.size() + 1) * card_files::kIndexRecordBytes)
    std::abort();
  return 0;
}
