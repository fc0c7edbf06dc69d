// Reads and writes of open files through one window of bytes per host file: read ahead,
// and written behind in one run at a time. What DOS reports (bytes read, sizes, counts
// written, full disks) is the same as if every call went to the host at once.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos/state.h"

namespace dos::detail {

// The shared window of the host file `st` describes, for one more handle. `st` was read
// from the host just now, at the barrier of an open or a create, so its size is DOS's.
CachedFile *attach_file(const struct stat &st);
// One handle fewer; the window goes with the last.
void detach_file(CachedFile *file);

// The ordering barrier: puts the dirty run on the host and forgets what was read ahead and
// the sizes, so that the next reads see the host as it is.
void barrier();

// Copies of at most 64 bytes (an index entry, a word of the free list) as fixed-size
// moves: a call of the library's memcpy costs more than such a copy, and the compiler's own
// expansion of a copy of unknown length is a slow string instruction. Sixteen-byte pieces
// from the start, then the last eight or sixteen bytes: the caller's loads that follow (a
// title eight bytes at a time, the record word at the end of an entry) each fall inside one
// store and are answered from it, not held up until the stores reach the cache.
[[gnu::always_inline]] inline void copy_small(std::uint8_t *to, const std::uint8_t *from,
                                              std::size_t n) {
  auto two = [&](std::size_t k) {
    std::memcpy(to, from, k);
    std::memcpy(to + n - k, from + n - k, k);
  };
  if (n >= 16) {
    std::size_t i = 0;
#pragma GCC unroll 4
    for (; i + 16 <= n; i += 16)
      std::memcpy(to + i, from + i, 16);
    if (i == n) return;
    if (n - i <= 8)
      std::memcpy(to + n - 8, from + n - 8, 8);
    else
      std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    two(8);
  } else if (n >= 4) {
    two(4);
  } else if (n >= 2) {
    two(2);
  } else if (n == 1) {
    *to = *from;
  }
}

inline constexpr std::size_t kSmallCopy = 64;

[[gnu::always_inline]] inline void copy_bytes(std::uint8_t *to, const std::uint8_t *from,
                                              std::size_t n) {
  if (n <= kSmallCopy)
    copy_small(to, from, n);
  else
    std::memcpy(to, from, n);
}

// The common cases, inline for the card index's copies: a read the window holds in whole,
// and a write that continues the dirty run within its window and the blocks the file has
// on the host. False when the call must go the long way (cached_read, cached_write).
[[gnu::always_inline]] inline bool read_from_window(Handle &h, std::uint8_t *buffer,
                                                    std::size_t count) {
  const CachedFile &f = *h.file;
  const std::uint64_t pos = h.position;
  // In 64 bits, pos - base wraps round to a huge value when pos lies before the window.
  const std::uint64_t offset = pos - f.base;
  if (offset > f.len || f.len - offset < count) return false;
  copy_bytes(buffer, f.bytes.get() + offset, count);
  return true;
}

[[gnu::always_inline]] inline bool continue_dirty_run(Handle &h, const std::uint8_t *data,
                                                      std::size_t count) {
  CachedFile &f = *h.file;
  const std::uint64_t pos = h.position, end = pos + count;
  if (g_dos.dirty != &f || pos != f.dirty_hi || count > kLargeBytes ||
      end > std::uint64_t{f.base} + kWindowBytes || static_cast<std::int64_t>(end) > f.reserved)
    return false;
  copy_bytes(f.bytes.get() + (pos - f.base), data, count);
  f.dirty_hi = static_cast<std::uint32_t>(end);
  f.len = std::max(f.len, static_cast<std::uint32_t>(end - f.base));
  f.size = std::max<std::int64_t>(f.size, static_cast<std::int64_t>(end));
  return true;
}

// Reads from the handle's position (DOS's short count at the end of the file). 0 or an
// error code; `done` bytes were read.
std::uint16_t cached_read(Handle &h, std::uint8_t *buffer, std::size_t count, std::size_t &done);
// Writes at the handle's position; a full host disk gives a short count, not an error, at
// this call: a write into a block the file does not have on the host goes out at once.
std::uint16_t cached_write(Handle &h, const std::uint8_t *data, std::size_t count,
                           std::size_t &done);
// Sets the file's size to the handle's position.
std::uint16_t cached_truncate(Handle &h);
// The file's size as DOS sees it; -1 when the host cannot tell.
std::int64_t cached_size(Handle &h);

} // namespace dos::detail
