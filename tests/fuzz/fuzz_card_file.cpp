// A card file as an input: INFOFILE, STANDARD.NDX, .DTA, .FRE and .TMP (each a 16-bit length
// and its bytes), then steps of use with the card window open: adds, deletes, searches,
// letter jumps, edited lines, other card files chosen, created and deleted.
//
// Besides the checks of every input, a card file that was sound before the run (the index in
// title order, its count right, every data record named once by a card or the free list)
// is sound after it, unless the program reported a failure on the way; card files the run
// created are sound too.
#include <map>
#include <optional>

#include "mirvo_data/model.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
namespace md = mirvo_data;

// The first damage found in each card file of the folder (empty when it is sound), by name.
// A complete temporary index stands in for a missing index, as the program's opening
// takes it (`as_opened`).
std::map<std::string, std::string> card_file_damage(const fs::path &folder, bool as_opened) {
  std::map<std::string, md::CardFileBytes> files;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) {
    const std::string ext = entry.path().extension().string();
    const std::string stem = entry.path().stem().string();
    if (ext != ".NDX" && ext != ".DTA" && ext != ".FRE" && ext != ".TMP") continue;
    md::CardFileBytes &f = files[stem];
    f.ndx_file = stem + ".NDX";
    f.dta_file = stem + ".DTA";
    f.fre_file = stem + ".FRE";
    auto bytes = fuzz::read_file(entry.path());
    if (!bytes) continue;
    const std::uint64_t size = bytes->size();
    if (ext == ".NDX") f.ndx = std::move(bytes), f.ndx_size = size;
    if (ext == ".DTA") f.dta = std::move(bytes), f.dta_size = size;
    if (ext == ".FRE") f.fre = std::move(bytes), f.fre_size = size;
    if (ext == ".TMP" && as_opened && !f.ndx) f.ndx = std::move(bytes), f.ndx_size = size;
  }
  std::map<std::string, std::string> damage;
  for (const auto &[name, f] : files) {
    md::Problems problems;
    md::read_card_file(f, problems);
    std::string first;
    for (const md::Problem &p : problems)
      if (!p.note) {
        first = p.file + ": " + p.message;
        break;
      }
    damage[name] = first;
  }
  return damage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  std::map<std::string, std::string> before;
  const auto kartotek = [](const fs::path &drive) { return drive / "ZODIREDE" / "KARTOTEK"; };
  fuzz::run_program(
      [&](const fs::path &drive) {
        fuzz::lay_files(drive, in,
                        {{"KARTOTEK", "INFOFILE"},
                         {"KARTOTEK", "STANDARD.NDX"},
                         {"KARTOTEK", "STANDARD.DTA"},
                         {"KARTOTEK", "STANDARD.FRE"},
                         {"KARTOTEK", "STANDARD.TMP"}},
                        data, size);
        before = card_file_damage(kartotek(drive), true);
      },
      [](harness::Session &s) { s.desk("  Redozevu"); }, in, 12,
      [&](const harness::Session &s) {
        if (fuzz::reported_a_failure(s)) return;
        for (const auto &[name, damage] : card_file_damage(kartotek(s.drive()), false)) {
          auto was = before.find(name);
          if (was != before.end() && !was->second.empty()) continue; // damaged from the start
          if (damage.empty()) continue;
          std::string listing;
          std::error_code ec;
          for (const auto &entry : fs::directory_iterator(kartotek(s.drive()), ec))
            listing += " " + entry.path().filename().string() + " (" +
                       std::to_string(entry.file_size(ec)) + " bytes)";
          fuzz::finding("a sound card file was damaged without a word: " + damage +
                        "; the folder holds" + listing);
        }
      });
  return 0;
}
