// A card file as an input: INFOFILE, STANDARD.NDX, .DTA, .FRE and .TMP (each a 16-bit length
// and its bytes), then steps of use with the card window open: adds, deletes, searches,
// letter jumps, edited lines, other card files chosen, created and deleted.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  fuzz::run_program(
      [&](const std::filesystem::path &drive) {
        fuzz::lay_files(drive, in,
                        {{"KARTOTEK", "INFOFILE"},
                         {"KARTOTEK", "STANDARD.NDX"},
                         {"KARTOTEK", "STANDARD.DTA"},
                         {"KARTOTEK", "STANDARD.FRE"},
                         {"KARTOTEK", "STANDARD.TMP"}},
                        data, size);
      },
      [](harness::Session &s) { s.desk("  Redozevu"); }, in, 12);
  return 0;
}
