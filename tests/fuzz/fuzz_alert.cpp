// An alert string as an input: form_alert with the default button and the answer taken
// from the first byte, or form_error with a DOS code.
#include <cstring>

#include "platform/gem/aes.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2 || size > 512) return 0;
  std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  const int mode = data[0], code = data[1];
  fuzz::private_folders();
  {
    harness::Session s(fuzz::session_options());
    try {
      s.auto_answer(1 + mode % 3);
      s.start([&] {
        if (mode >= 0xF0)
          form_error(static_cast<WORD>(code));
        else
          form_alert(static_cast<WORD>(mode % 4), text.c_str());
      });
    } catch (const harness::Error &) {
    }
    s.stop();
    if (s.finished() && !s.ended_by_shutdown() && s.last_exception())
      fuzz::finding("form_alert threw");
    fuzz::check_drive_folder(s.drive());
    fuzz::empty_drive_folder(s.drive());
  }
  fuzz::check_nothing_left();
  return 0;
}
