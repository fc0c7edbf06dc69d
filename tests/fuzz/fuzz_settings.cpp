// The settings file as an input (a 16-bit length and its bytes; the rest drives the
// program): read at the start, its catalogue in the agenda menu, its daily alarm due.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  fuzz::run_program(
      [&](const std::filesystem::path &drive) {
        fuzz::lay_files(drive, in, {{"AGENDAS", "00000100"}}, data, size);
      },
      [](harness::Session &s) {
        s.desk("  Duzaveze");
        s.wait_ms(3 * 60'000);
      },
      in, 8);
  return 0;
}
