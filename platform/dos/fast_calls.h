// Read and write as the card index calls them by the thousand: when the handle is a plain
// open file, nothing is armed that would have to see the call (faults, short writes, a
// crash point, a space limit) and the file's window answers it in whole, the call is done
// here, inline in the caller, with the same registers, counts and bytes as INT 21h would
// leave, and a result the caller's test of it folds away. Everything else goes through
// int21.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/dos/file_cache.h"
#include "platform/dos/state.h"

namespace dos {

// The full calls through int21 (what dos_read and dos_write fall back on; every seek).
Result dos_read_via_int21(std::uint16_t handle, std::uint16_t count, void *buffer);
Result dos_write_via_int21(std::uint16_t handle, std::uint16_t count, const void *buffer);
void dos_seek_via_int21(std::uint16_t handle, std::uint32_t offset);

namespace detail {

inline Handle *plain_open_file(std::uint16_t handle) {
  if (handle >= kMaxHandles) return nullptr;
  Handle &h = g_dos.handles[handle];
  return h.kind == Handle::File && h.fault == 0 ? &h : nullptr;
}

// What read_file and write_file leave in the registers after a whole transfer.
inline void transferred(std::uint16_t handle, std::uint16_t count, const void *buffer) {
  ++g_dos.calls;
  g_regs.ax = count;
  g_regs.bx = handle;
  g_regs.cx = count;
  g_regs.ds_dx = buffer;
  g_regs.error = 0;
}

// The whole call when it can be done here (no host call, no library call: the copy is
// small), false when it must go through int21.
[[gnu::always_inline]] inline bool read_at_once(std::uint16_t handle, std::uint16_t count,
                                                void *buffer) {
  Handle *h = plain_open_file(handle);
  if (!h || !h->can_read || count == 0 || count > kSmallCopy || !buffer || g_dos.armed ||
      !read_from_window(*h, static_cast<std::uint8_t *>(buffer), count))
    return false;
  h->position += count;
  transferred(handle, count, buffer);
  return true;
}

[[gnu::always_inline]] inline bool write_at_once(std::uint16_t handle, std::uint16_t count,
                                                 const void *buffer) {
  Handle *h = plain_open_file(handle);
  if (!h || !h->can_write || count == 0 || count > kSmallCopy || !buffer || g_dos.armed ||
      !continue_dirty_run(*h, static_cast<const std::uint8_t *>(buffer), count))
    return false;
  h->written = true;
  h->position += count;
  transferred(handle, count, buffer);
  return true;
}

} // namespace detail

[[gnu::always_inline]] inline Result dos_read(std::uint16_t handle, std::uint16_t count,
                                              void *buffer) {
  if (detail::read_at_once(handle, count, buffer)) return Result{count, false};
  return dos_read_via_int21(handle, count, buffer);
}

[[gnu::always_inline]] inline Result dos_write(std::uint16_t handle, std::uint16_t count,
                                               const void *buffer) {
  if (detail::write_at_once(handle, count, buffer)) return Result{count, false};
  return dos_write_via_int21(handle, count, buffer);
}

// The seek always goes through int21; its result is read from the registers here, in the
// caller, so that a caller that tests only the error flag pays for nothing more.
[[gnu::always_inline]] inline SeekResult dos_seek(std::uint16_t handle, std::uint32_t offset) {
  dos_seek_via_int21(handle, offset);
  if (g_regs.error) return SeekResult{g_regs.ax, true};
  return SeekResult{(static_cast<std::uint32_t>(g_regs.dx) << 16) | g_regs.ax, false};
}

} // namespace dos
