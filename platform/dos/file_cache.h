// Reads and writes of open files through one window of bytes per host file: read ahead,
// and written behind in one run at a time. What DOS reports (bytes read, sizes, counts
// written, full disks) is the same as if every call went to the host at once.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "platform/dos/state.h"

namespace dos::detail {

// The shared window of the host file `st` describes, for one more handle.
CachedFile *attach_file(const struct stat &st);
// One handle fewer; the window goes with the last.
void detach_file(CachedFile *file);

// The ordering barrier: puts the dirty run on the host and forgets what was read ahead and
// the sizes, so that the next reads see the host as it is.
void barrier();

// Reads from the handle's position (DOS's short count at the end of the file). 0 or an
// error code; `done` bytes were read.
std::uint16_t cached_read(Handle &h, std::uint8_t *buffer, std::size_t count, std::size_t &done);
// Writes at the handle's position; a full host disk gives a short count, not an error.
std::uint16_t cached_write(Handle &h, const std::uint8_t *data, std::size_t count,
                           std::size_t &done);
// Sets the file's size to the handle's position.
std::uint16_t cached_truncate(Handle &h);
// The file's size as DOS sees it; -1 when the host cannot tell.
std::int64_t cached_size(Handle &h);

} // namespace dos::detail
