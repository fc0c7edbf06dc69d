// The guarded DOS calls and the error report they share.
#include "shell/dos_calls.h"

#include "platform/core/charset.h"
#include "platform/dos/dos.h"
#include "platform/gem/aes.h"

namespace shell {

void report_dos_error() {
  const dos::Result result = dos::last_result();
  if (result.failed) form_error(static_cast<WORD>(result.value));
}

const char *alert_disk_full() {
  return DK("[3][Disken er fuld !|Ændringen er ikke gemt.][ OK ]");
}

WORD guarded_seek(WORD handle, std::uint32_t offset) {
  dos::dos_seek(static_cast<std::uint16_t>(handle), offset);
  if (dos_failed()) {
    report_dos_error();
    return 0;
  }
  return 1;
}

WORD guarded_close(WORD handle) {
  dos::dos_close(static_cast<std::uint16_t>(handle));
  if (dos_failed()) {
    report_dos_error();
    return 0;
  }
  return 1;
}

} // namespace shell
