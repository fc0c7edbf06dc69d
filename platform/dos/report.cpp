// Kept apart from the operations: only what reports errors needs the AES.
#include "platform/dos/dos.h"
#include "platform/gem/aes.h"

namespace dos {

void report_dos_error() {
  if (g_regs.error) form_error(static_cast<WORD>(g_regs.ax));
}

} // namespace dos
