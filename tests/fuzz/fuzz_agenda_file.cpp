// Agenda files as an input: the settings file and the files of this month of agendas 1 and
// 2 (each a 16-bit length and its bytes), then steps of use with the calendar window open:
// day pages opened, edited and stored, agendas chosen, created and deleted, alarms falling
// due as time goes by.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  fuzz::run_program(
      [&](const std::filesystem::path &drive) {
        fuzz::lay_files(drive, in,
                        {{"AGENDAS", "00000100"}, {"AGENDAS", "01990590"}, {"AGENDAS", "02990590"}},
                        data, size);
      },
      [](harness::Session &s) { s.desk("  Duzaveze"); }, in, 12);
  return 0;
}
