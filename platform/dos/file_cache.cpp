// The window of each open host file and the one dirty run.
//
// A write joins the dirty run only when it continues it at its end in the same file; any
// other write, a read the window cannot answer in the dirty file, a change of size and
// every DOS call other than read, write and seek first put the run on the host. So the
// host always holds the effect of a prefix of the DOS calls made, and writing the run out
// (at once, in ascending order) only ever extends that prefix.
//
// A write that reaches into a block the file does not have on the host yet needs room there.
// While the host's file system has far more room than any run can take (kRoomMargin beyond
// the blocks taken since it was asked), the write stays behind. Near a full disk it goes out
// at once, together with the run before it, so that the host refuses it at that call: DOS's
// short count for a full disk comes when the write is made, never later when a run goes out.
// The host takes the bytes into its own cache and reserves their space as it does so.
#include "platform/dos/file_cache.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"

namespace dos::detail {
namespace {

// 0, or the errno of the host call that failed; `done` bytes got through before it.
int host_write(int fd, const std::uint8_t *data, std::size_t count, std::uint64_t offset,
               std::size_t &done) {
  done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, data + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Reads until `count` bytes or the end of the file.
int host_read(int fd, std::uint8_t *buffer, std::size_t count, std::uint64_t offset,
              std::size_t &done) {
  done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::int64_t block_end(const CachedFile &f, std::uint64_t offset) {
  return static_cast<std::int64_t>((offset + f.block - 1) / f.block * f.block);
}

// An unknown size is asked of the host only when the file has no dirty run (forget comes
// after the run is out), so the host's size is DOS's, and its last block is the host's.
bool ensure_size(Handle &h) {
  CachedFile &f = *h.file;
  if (f.size >= 0) return true;
  struct stat st {};
  if (::fstat(h.fd, &st) != 0) return false;
  f.size = st.st_size;
  f.reserved = block_end(f, static_cast<std::uint64_t>(st.st_size));
  return true;
}

void forget(CachedFile &f) {
  f.len = 0;
  f.size = -1;
  f.reserved = -1;
  f.read_ahead = kFirstReadAhead;
}

// Writes the dirty run to the host and clears it; 0 or the host's errno, with `done` the
// bytes of the run that got through.
int write_run(CachedFile &f, std::size_t &done) {
  g_dos.dirty = nullptr;
  int err = host_write(f.dirty_fd, f.bytes.get() + (f.dirty_lo - f.base), f.dirty_hi - f.dirty_lo,
                       f.dirty_lo, done);
  f.dirty_lo = f.dirty_hi = 0;
  return err;
}

// The host has lost bytes DOS had accepted: every handle on the file says so from now on,
// and what the window held is no longer what the host holds.
void lost_on_host(CachedFile &f) {
  for (auto &h : g_dos.handles)
    if (h.kind == Handle::File && h.file == &f) h.fault = ERROR_WRITE_FAULT;
  forget(f);
}

// Room that no run of this program can use up (a run holds at most a window), with plenty
// to spare for what other programs write meanwhile.
constexpr std::int64_t kRoomMargin = 16 * 1024 * 1024;

// True when the host's file system has room for `bytes` more of new blocks with the margin
// to spare; they are then counted as taken.
bool plenty_of_room(const CachedFile &f, int fd, std::int64_t bytes) {
  if (g_dos.room < 0 || g_dos.room_device != f.device) {
    struct statvfs st {};
    if (::fstatvfs(fd, &st) != 0) return false;
    g_dos.room = static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
    g_dos.room_device = f.device;
  }
  if (g_dos.room - bytes < kRoomMargin) return false;
  g_dos.room -= bytes;
  return true;
}

bool full_disk(int err) {
  return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

bool in_window(const CachedFile &f, std::uint64_t pos, std::uint64_t count) {
  return f.len > 0 && pos >= f.base && pos + count <= std::uint64_t{f.base} + f.len;
}

// Window bytes given back by closed files, for the next ones.
constexpr std::size_t kKeptWindows = 4;
std::vector<std::uint8_t *> &kept_windows() {
  static auto *kept = new std::vector<std::uint8_t *>(); // outlives every file's window
  return *kept;
}

} // namespace

void WindowRelease::operator()(std::uint8_t *bytes) const {
  auto &kept = kept_windows();
  if (kept.size() < kKeptWindows)
    kept.push_back(bytes);
  else
    delete[] bytes;
}

WindowBytes take_window_bytes() {
  auto &kept = kept_windows();
  if (kept.empty()) return WindowBytes(new std::uint8_t[kWindowBytes]);
  std::uint8_t *bytes = kept.back();
  kept.pop_back();
  return WindowBytes(bytes);
}

CachedFile *attach_file(const struct stat &st) {
  CachedFile *file = nullptr;
  for (auto &f : g_dos.files) {
    if (f->device == st.st_dev && f->inode == st.st_ino) {
      ++f->handles;
      file = f.get();
      break;
    }
  }
  if (!file) {
    auto f = std::make_unique<CachedFile>();
    f->device = st.st_dev;
    f->inode = st.st_ino;
    if (st.st_blksize >= 512 && st.st_blksize <= static_cast<blksize_t>(kWindowBytes))
      f->block = static_cast<std::uint32_t>(st.st_blksize);
    f->handles = 1;
    g_dos.files.push_back(std::move(f));
    file = g_dos.files.back().get();
  }
  // What ensure_size would ask the host for first (no file has a dirty run after a barrier).
  if (file->size < 0 && g_dos.dirty != file) {
    file->size = st.st_size;
    file->reserved = block_end(*file, static_cast<std::uint64_t>(st.st_size));
  }
  return file;
}

void detach_file(CachedFile *file) {
  if (!file || --file->handles > 0) return;
  if (g_dos.dirty == file) flush_dirty(); // not reached: closing is a barrier
  std::erase_if(g_dos.files, [&](const auto &f) { return f.get() == file; });
}

bool flush_dirty() {
  CachedFile *f = g_dos.dirty;
  if (!f) return true;
  std::size_t done = 0;
  if (write_run(*f, done) == 0) return true;
  lost_on_host(*f);
  return false;
}

void barrier() {
  flush_dirty();
  g_dos.room = -1;
  for (auto &f : g_dos.files)
    forget(*f);
}

std::uint16_t cached_read(Handle &h, std::uint8_t *buffer, std::size_t count, std::size_t &done) {
  CachedFile &f = *h.file;
  done = 0;
  const std::uint64_t pos = h.position;
  if (read_from_window(h, buffer, count)) {
    done = count;
    return 0;
  }
  if (g_dos.dirty == &f && !flush_dirty()) return h.fault;
  if (!ensure_size(h)) return ERROR_ACCESS_DENIED;
  if (pos >= static_cast<std::uint64_t>(f.size)) return 0;
  std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(count, static_cast<std::uint64_t>(f.size) - pos));
  if (in_window(f, pos, n)) {
    std::memcpy(buffer, f.bytes.get() + (pos - f.base), n);
    done = n;
    return 0;
  }
  if (n > kLargeBytes) {
    // Large reads go to the host directly; the window is clean, so the host is current.
    int err = host_read(h.fd, buffer, n, pos, done);
    return err != 0 && done == 0 ? ERROR_ACCESS_DENIED : 0;
  }
  // Reading on past the end of the window (the read may straddle it) reads further ahead
  // each time; a read elsewhere starts small again.
  bool onward = f.len > 0 && pos >= f.base && pos <= std::uint64_t{f.base} + f.len;
  f.read_ahead = onward ? std::min(f.read_ahead * 2, kWindowBytes) : kFirstReadAhead;
  std::size_t want = std::max<std::size_t>(f.read_ahead, n);
  if (!f.bytes) f.bytes = take_window_bytes();
  std::size_t got = 0;
  int err = host_read(h.fd, f.bytes.get(), want, pos, got);
  f.base = static_cast<std::uint32_t>(pos);
  f.len = static_cast<std::uint32_t>(got);
  if (err != 0 && got == 0) return ERROR_ACCESS_DENIED;
  done = std::min(n, got);
  std::memcpy(buffer, f.bytes.get(), done);
  return 0;
}

std::uint16_t cached_write(Handle &h, const std::uint8_t *data, std::size_t count,
                           std::size_t &done) {
  CachedFile &f = *h.file;
  done = 0;
  if (continue_dirty_run(h, data, count)) {
    done = count;
    return 0;
  }
  const std::uint64_t pos = h.position;
  const bool small = count <= kLargeBytes;
  const std::uint64_t window_end = std::uint64_t{f.base} + kWindowBytes;
  if (g_dos.dirty &&
      (g_dos.dirty != &f || pos != f.dirty_hi || !small || pos + count > window_end)) {
    if (!flush_dirty() && h.fault) return h.fault;
  }
  if (!ensure_size(h)) return ERROR_ACCESS_DENIED;
  const std::uint64_t end = pos + count;
  if (!small) {
    // Large writes go to the host directly, after the dirty run.
    int err = host_write(h.fd, data, count, pos, done);
    if (std::uint64_t{f.base} < pos + done && pos < std::uint64_t{f.base} + f.len) f.len = 0;
    if (static_cast<std::int64_t>(pos) <= f.reserved)
      f.reserved = std::max(f.reserved, block_end(f, pos + done));
    f.size = std::max<std::int64_t>(f.size, static_cast<std::int64_t>(pos + done));
    // A full disk is a short count without an error, as DOS reports it.
    if (err != 0 && !full_disk(err) && done == 0) {
      f.size = -1;
      return ERROR_ACCESS_DENIED;
    }
    return 0;
  }
  // The window takes the write when it starts inside it or right at its end; otherwise the
  // window moves to the write (the file is clean then: a dirty run ends inside its window).
  bool joins = f.len > 0 && pos >= f.base && pos <= std::uint64_t{f.base} + f.len &&
               end <= std::uint64_t{f.base} + kWindowBytes;
  if (!joins) {
    f.base = static_cast<std::uint32_t>(pos);
    f.len = 0;
  }
  if (!f.bytes) f.bytes = take_window_bytes();
  std::memcpy(f.bytes.get() + (pos - f.base), data, count);
  f.len = std::max(f.len, static_cast<std::uint32_t>(end - f.base));
  if (g_dos.dirty == &f) {
    f.dirty_hi = static_cast<std::uint32_t>(end);
  } else {
    g_dos.dirty = &f;
    f.dirty_lo = static_cast<std::uint32_t>(pos);
    f.dirty_hi = static_cast<std::uint32_t>(end);
    f.dirty_fd = h.fd;
  }
  if (static_cast<std::int64_t>(end) > f.reserved &&
      plenty_of_room(f, h.fd, block_end(f, end) - f.reserved)) {
    f.reserved = block_end(f, end);
  } else if (static_cast<std::int64_t>(end) > f.reserved) {
    // A block the host has not given the file, near a full disk: out at once, with the run
    // before it.
    const std::size_t ahead = pos - f.dirty_lo;
    std::size_t put = 0;
    int err = write_run(f, put);
    if (put < ahead) {
      lost_on_host(f); // not expected: those bytes lie in blocks the file has
      return ERROR_WRITE_FAULT;
    }
    done = put - ahead;
    if (static_cast<std::int64_t>(pos) <= f.reserved)
      f.reserved = std::max(f.reserved, block_end(f, pos + done));
    if (err != 0) {
      // The window keeps only what the host holds; the bytes refused were past its end.
      f.len = std::min(f.len, static_cast<std::uint32_t>(pos + done - f.base));
      f.size = std::max<std::int64_t>(f.size, static_cast<std::int64_t>(pos + done));
      if (!full_disk(err) && done == 0) {
        f.size = -1;
        f.reserved = -1;
        return ERROR_ACCESS_DENIED;
      }
      return 0;
    }
  }
  f.size = std::max<std::int64_t>(f.size, static_cast<std::int64_t>(end));
  done = count;
  return 0;
}

std::uint16_t cached_truncate(Handle &h) {
  CachedFile &f = *h.file;
  if (!flush_dirty() && h.fault) return h.fault;
  if (::ftruncate(h.fd, static_cast<off_t>(h.position)) != 0) {
    forget(f);
    return ERROR_ACCESS_DENIED;
  }
  f.size = h.position;
  f.reserved =
      f.reserved < 0 ? block_end(f, h.position) : std::min(f.reserved, block_end(f, h.position));
  if (h.position <= f.base)
    f.len = 0;
  else
    f.len = std::min(f.len, h.position - f.base);
  return 0;
}

std::int64_t cached_size(Handle &h) {
  return ensure_size(h) ? h.file->size : -1;
}

} // namespace dos::detail
