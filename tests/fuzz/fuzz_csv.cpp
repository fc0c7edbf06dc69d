// The CSV reader of mirvo-data import on hostile text, with and without a --columns list
// (an input whose first byte is odd carries the list in its first line).
#include <cstdlib>
#include <string>

#include "mirvo_data/import.h"

namespace md = mirvo_data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string columns;
  if (!text.empty() && (static_cast<unsigned char>(text[0]) & 1) != 0) {
    const auto end = text.find('\n');
    columns = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    text = end == std::string::npos ? std::string() : text.substr(end + 1);
  }
  std::vector<md::ReadCard> read;
  try {
    read = md::read_csv_cards(text, columns);
  } catch (const md::InputError &e) {
    if (e.line < 0) std::abort(); // a row's line, or 0 for the --columns list itself
    return 0;
  }
  // The export's columns and a --columns list give at most seven lines; an address book's
  // row fills them as a vCard does, perhaps more than a card has (convert_cards leaves the
  // rest out and tells so).
  for (const md::ReadCard &c : read)
    if ((!columns.empty() && c.lines.size() > card_files::kLinesPerCard) || c.line < 2)
      std::abort();
  std::vector<md::Notice> notices;
  const std::vector<md::NewCard> cards = md::convert_cards(read, notices);
  for (const md::NewCard &c : cards)
    for (const std::string &l : c.lines)
      if (l.size() > card_files::kTextChars) std::abort();
  md::data_records(cards);
  return 0;
}
