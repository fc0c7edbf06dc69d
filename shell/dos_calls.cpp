// The guarded DOS calls and the error report they share.
#include "shell/dos_calls.h"

#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "platform/gem/aes.h"

namespace shell {

// Does nothing for a successful result, so a caller can hand over each result untested; error() is
// read only after failed is seen set.
void report_dos_error(dos::Result result) {
  if (result.failed) form_error(static_cast<WORD>(result.error()));
}

void report_dos_error(dos::SeekResult result) {
  if (result.failed) form_error(static_cast<WORD>(result.error()));
}

const char *alert_disk_full() {
  // The layout is form_alert's: icon number, text with a bar between its two lines, then the
  // single button.
  return DK("[3][Disken er fuld !|Ændringen er ikke gemt.][ OK ]");
}

WORD guarded_seek(WORD handle, std::uint32_t offset) {
  // The position reached is not passed on; the caller learns only success or failure.
  const dos::SeekResult moved = dos::dos_seek(static_cast<std::uint16_t>(handle), offset);
  report_dos_error(moved);
  return moved.failed ? 0 : 1;
}

WORD guarded_close(WORD handle) {
  const dos::Result closed = dos::dos_close(static_cast<std::uint16_t>(handle));
  report_dos_error(closed);
  return closed.failed ? 0 : 1;
}

} // namespace shell
