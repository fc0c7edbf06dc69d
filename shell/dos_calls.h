// The DOS calls of both tools as they guard them: a failed call shows GEM's error alert
// for its code, a short write the full-disk alert.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/gem/aes.h"

namespace shell {

// Whether the last DOS call failed (its error flag): the one test of it for both tools.
inline bool dos_failed() {
  return dos::last_result().failed;
}

// form_error(the last call's error code) when the DOS error flag is set; otherwise nothing.
void report_dos_error();

// guarded_read: the number of bytes read (0 after an error; fewer at the end of a file).
// guarded_write: 1 when every byte was written; 0 after an error, and 0 after a short
// write (a full disk, which DOS does not report), which shows the full-disk alert.
// guarded_seek, guarded_close: 1 on success, 0 after an error.
// (guarded_read and guarded_write are inline: the card index copies its index through them
// entry by entry.)
inline WORD guarded_read(WORD handle, WORD count, void *buffer);
inline WORD guarded_write(WORD handle, WORD count, const void *buffer);
WORD guarded_seek(WORD handle, std::uint32_t offset);
WORD guarded_close(WORD handle);

// "The disk is full; the change is not stored."
const char *alert_disk_full();

[[gnu::always_inline]] inline WORD guarded_read(WORD handle, WORD count, void *buffer) {
  std::uint16_t n =
      dos::dos_read(static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(count), buffer);
  if (dos::last_result().failed) {
    report_dos_error();
    return 0;
  }
  return static_cast<WORD>(n);
}

[[gnu::always_inline]] inline WORD guarded_write(WORD handle, WORD count, const void *buffer) {
  std::uint16_t n =
      dos::dos_write(static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(count), buffer);
  if (dos::last_result().failed) {
    report_dos_error();
    return 0;
  }
  if (n != static_cast<std::uint16_t>(count)) {
    form_alert(1, alert_disk_full());
    return 0;
  }
  return 1;
}

} // namespace shell
