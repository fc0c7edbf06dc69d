// The DOS calls of both tools as they guard them: a failed call shows GEM's error alert
// for its code, a short write the full-disk alert. Each takes what failed from the
// operation's own result.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/gem/aes.h"

namespace shell {

// form_error(the call's error code) when the result is a failure; otherwise nothing.
void report_dos_error(dos::Result result);
void report_dos_error(dos::SeekResult result);

// guarded_read: the read's result, passed on (the byte count, fewer at the end of a file;
// the error code when it failed, its alert shown).
// guarded_write: 1 when every byte was written; 0 after an error, and 0 after a short
// write (a full disk, which DOS does not report), which shows the full-disk alert.
// guarded_seek, guarded_close: 1 on success, 0 after an error.
// (guarded_read and guarded_write are inline: the card index copies its index through them
// entry by entry.)
inline dos::Result guarded_read(WORD handle, WORD count, void *buffer);
inline WORD guarded_write(WORD handle, WORD count, const void *buffer);
WORD guarded_seek(WORD handle, std::uint32_t offset);
WORD guarded_close(WORD handle);

// The bytes a guarded read brought: its count, 0 when it failed.
inline WORD bytes_read(dos::Result read) {
  return read.failed ? 0 : static_cast<WORD>(read.value);
}

// "The disk is full; the change is not stored."
const char *alert_disk_full();

[[gnu::always_inline]] inline dos::Result guarded_read(WORD handle, WORD count, void *buffer) {
  const dos::Result read =
      dos::dos_read(static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(count), buffer);
  if (read.failed) report_dos_error(read);
  return read;
}

[[gnu::always_inline]] inline WORD guarded_write(WORD handle, WORD count, const void *buffer) {
  const dos::Result written =
      dos::dos_write(static_cast<std::uint16_t>(handle), static_cast<std::uint16_t>(count), buffer);
  if (written.failed) {
    report_dos_error(written);
    return 0;
  }
  if (written.value != static_cast<std::uint16_t>(count)) {
    form_alert(1, alert_disk_full());
    return 0;
  }
  return 1;
}

} // namespace shell
