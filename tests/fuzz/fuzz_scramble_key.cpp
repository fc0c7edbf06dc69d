// The scramble key file (--scramble-key) as an input: a 16-bit length and the file's bytes,
// read as the launcher reads it; then, with a key it accepts, an agenda file of this month
// (a 16-bit length and its bytes) and steps of use in the calendar, whose pages are read and
// stored through that key. A refused file gets a message naming the file and its size.
#include <cstring>

#include "calendar/calendar.h"
#include "calendar/storage.h"
#include "platform/host/launch/launch_files.h"
#include "tests/fuzz/fuzz_support.h"

using namespace calendar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  random_use::Bytes in(data, size);
  const std::size_t length = std::min<std::size_t>(in.next16(), in.left());
  const std::filesystem::path key_file = fuzz::private_folders().root / "key";
  fuzz::write_file(key_file, data + 2, length);
  for (std::size_t i = 0; i < length; ++i)
    in.next();
  std::string key, error;
  const bool read = host::read_key_file(key_file.string(), kScrambleKeyBytes, key, error);
  std::filesystem::remove(key_file);
  if (!read) {
    if (error.find(key_file.string()) == std::string::npos ||
        error.find(length > kScrambleKeyBytes ? "more" : std::to_string(length)) ==
            std::string::npos)
      fuzz::finding("a refused key file without its name and size: " + error);
    return 0;
  }
  if (length != kScrambleKeyBytes || key.size() != kScrambleKeyBytes ||
      std::memcmp(key.data(), data + 2, kScrambleKeyBytes) != 0)
    fuzz::finding("a key of " + std::to_string(length) + " bytes read as another");

  unsigned char chosen[kScrambleKeyBytes];
  std::memcpy(chosen, key.data(), kScrambleKeyBytes);
  set_scramble_key(chosen);
  fuzz::run_program(
      [&](const std::filesystem::path &drive) {
        fuzz::lay_files(drive, in, {{"AGENDAS", "01990590"}}, data, size);
      },
      [](harness::Session &s) { s.desk("  Duzaveze"); }, in, 8);
  unsigned char standard[kScrambleKeyBytes];
  std::memcpy(standard, default_scramble_key(), kScrambleKeyBytes);
  set_scramble_key(standard);
  return 0;
}
