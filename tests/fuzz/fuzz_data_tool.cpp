// The data tool's readers and exports on hostile files: one input split into INFOFILE, the
// three files of a card file, the settings file and an agenda file (each a 16-bit length and
// its bytes), read, checked and written out in every export format.
#include <sstream>

#include "mirvo_data/exports.h"
#include "mirvo_data/model.h"
#include "tests/reliability/random_use.h"

namespace md = mirvo_data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  std::vector<std::vector<std::uint8_t>> files;
  std::vector<bool> present;
  // Offset in data that keeps step with the reader in. It can run past size on a short input, so
  // the slice below clamps both ends: with size 5 and a first length of 2, the second file starts
  // at 6 and becomes the empty range 5 to 5.
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    std::uint16_t length = in.next16();
    at += 2;
    // 0xFFFF marks a file as absent, while length 0 is a file that is there but empty. Other
    // lengths are cut to the bytes left.
    std::size_t n = length == 0xFFFF ? 0 : std::min<std::size_t>(length, size > at ? size - at : 0);
    files.emplace_back(data + std::min(at, size), data + std::min(at + n, size));
    present.push_back(length != 0xFFFF);
    // Moves the reader past the bytes just copied, so that the next length, and later the month,
    // year and agenda, come from behind them.
    for (std::size_t k = 0; k < n; ++k)
      in.next();
    at += n;
  }
  md::Problems problems;
  md::CardCatalogue catalogue = present[0] ? md::parse_infofile(files[0], "INFOFILE", problems)
                                           : md::builtin_card_catalogue();
  md::CardFileBytes card;
  card.dta_file = "S.DTA";
  card.ndx_file = "S.NDX";
  card.fre_file = "S.FRE";
  // An absent file leaves its field unset, which keeps it distinct from an empty one.
  if (present[1]) card.ndx = files[1], card.ndx_size = files[1].size();
  if (present[2]) card.dta = files[2], card.dta_size = files[2].size();
  if (present[3]) card.fre = files[3], card.fre_size = files[3].size();
  md::CardFile cards = md::read_card_file(card, problems);
  // The exports go to memory and are compared with nothing; the run only has to get through them.
  std::ostringstream out;
  md::write_cards_text(out, catalogue.slots[0].name, cards);
  md::write_cards_csv(out, cards);
  md::write_cards_json(out, 0, catalogue.slots[0].name, cards);
  md::write_cards_vcard(out, cards);

  md::Settings settings =
      present[4] ? md::parse_settings(files[4], "00000100", problems) : md::default_settings();
  md::ScrambleKey key;
  std::copy(calfile::kStandardScrambleKey.begin(), calfile::kStandardScrambleKey.end(),
            key.begin());
  // Bytes 14, 190 and 7 give month 3, year 90 and agenda 2, whose name is entries[1].
  const int month = 1 + in.next() % 12, yy = in.next() % 100, agenda = 1 + in.next() % 6;
  md::AgendaExport agendas;
  agendas.number = agenda;
  agendas.name8 = settings.entries[static_cast<std::size_t>(agenda - 1)].name;
  // An absent agenda file is read as an empty one.
  agendas.months.push_back(
      md::read_agenda_file(files[5], files[5].size(), "AGENDA", agenda, month, yy, key, problems));
  agendas.mtimes.push_back(0);
  std::vector<std::string> warnings;
  md::write_agenda_text(out, agendas);
  md::write_agenda_json(out, agendas);
  md::write_agenda_ics(out, agendas, warnings);
  md::has_damage(problems);
  return 0;
}
