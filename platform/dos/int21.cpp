// INT 21h: the dispatcher and every function the accessory uses.
//
// [SECTION] Registers and results
// [SECTION] Names to host paths (confinement)
// [SECTION] Folders' DOS names
// [SECTION] Files: open, create, close, read, write, seek, delete, rename
// [SECTION] Directory search: set DTA, find first, find next
// [SECTION] Drive, clock and bell
// [SECTION] The dispatcher (fault injection, crash points)
//
// Every DOS name is resolved inside its drive's folder one component at a time: each
// component must be a valid 8.3 name, and it is looked up among the folder's entries by the
// DOS name each entry shows as (case-insensitively). Only real names read from the folder
// go into a host path, and every host call goes beneath the drive's root descriptor with
// links and ".." refused by the kernel (host_folders.h), so nothing can reach outside the
// drive, not even a folder swapped for a link while a call runs. Links, sockets, FIFOs and
// devices are invisible. Open handles keep their host descriptor; reads and writes go
// through the file's window (file_cache.h), so that the card index's thousands of small
// reads and writes cost no system call each.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/idle.h"
#include "platform/core/sound.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/file_cache.h"
#include "platform/dos/host_folders.h"
#include "platform/dos/names.h"
#include "platform/dos/state.h"

namespace dos {

Registers g_regs;

namespace detail {
State g_dos;

namespace {
// A program that ends without closing its files keeps what it wrote, as DOS closes them
// when a program ends. (A crash has dropped the dirty run before anything unwinds.)
struct FlushAtExit {
  ~FlushAtExit() { flush_dirty(); }
} flush_at_exit;
} // namespace

void drop_file_handles(bool flush) {
  if (flush) flush_dirty();
  g_dos.dirty = nullptr;
  for (auto &h : g_dos.handles) {
    if (h.kind != Handle::File) continue;
    ::close(h.fd);
    h = Handle{};
  }
  g_dos.files.clear();
}
} // namespace detail

namespace {

using namespace detail;

// [SECTION] Registers and results

constexpr std::size_t kMaxNameBytes = 128; // longer than any DOS path; longer is refused
constexpr std::uint16_t ERROR_NOT_SAME_DEVICE = 17;
constexpr std::uint8_t kAttrReadOnly = 0x01, kAttrVolume = 0x08, kAttrDirectory = 0x10,
                       kAttrArchive = 0x20;
constexpr std::uint16_t kDtaSignature = 0x4D56;

std::uint8_t ah(const Registers &r) {
  return static_cast<std::uint8_t>(r.ax >> 8);
}
std::uint8_t al(const Registers &r) {
  return static_cast<std::uint8_t>(r.ax & 0xFF);
}
void set_al(Registers &r, std::uint8_t v) {
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | v);
}
void fail(Registers &r, std::uint16_t code) {
  r.ax = code;
  r.error = 1;
}

void put16(std::uint8_t *p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t *p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint16_t get16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t get32(const std::uint8_t *p) {
  return get16(p) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

// [SECTION] Names to host paths (confinement)

namespace hf = host_folders;

struct Entry {
  std::string name; // its host name in its folder (what delete and rename act on)
  struct stat st {};
  bool is_dir() const { return S_ISDIR(st.st_mode); }
  bool read_only() const { return (st.st_mode & S_IWUSR) == 0; }
};

// A folder of a drive during one call: its path beneath the drive's root and a descriptor
// of it, which every host call of the call goes through. Nothing swapped in the folder's
// place after it was opened (a link, another folder) changes where those calls land.
struct Folder {
  int drive = 0;
  std::string dir; // host names from the root, joined by '/'; "" is the root
  hf::Fd fd;
};

// A visible entry: a regular file or a folder. Links are never followed, and sockets,
// FIFOs and devices are not files: all of them are invisible.
std::optional<Entry> visible(const Folder &folder, const std::string &host_name) {
  Entry e;
  e.name = host_name;
  if (::fstatat(folder.fd.get(), host_name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) return std::nullopt;
  return e;
}

// Among host names showing as the same DOS name (case twins), the exact upper-case one
// wins, then the first in byte order; invisible ones are passed over.
void order_spellings(const std::string &dos_name, std::vector<std::string> &candidates) {
  const std::string exact = names::to_host(dos_name);
  std::sort(candidates.begin(), candidates.end(), [&](const std::string &a, const std::string &b) {
    if ((a == exact) != (b == exact)) return a == exact;
    return a < b;
  });
}

std::optional<Entry> pick(const Folder &folder, const std::string &dos_name,
                          std::vector<std::string> &candidates) {
  order_spellings(dos_name, candidates);
  for (const auto &c : candidates)
    if (auto e = visible(folder, c)) return e;
  return std::nullopt;
}

// [SECTION] Folders' DOS names

// A folder read this long after its last change is trusted while its time stays the same;
// one read sooner may have missed a change made in the same tick of the file system's clock
// (on some file systems two seconds), so it is read again next time.
constexpr std::int64_t kSettledNs = 3'000'000'000;
constexpr std::size_t kMaxFolders = 16; // folders whose names are kept

std::int64_t ns_of(const struct timespec &t) {
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool same_time(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string folder_key(int drive, const std::string &dir) {
  return std::string(1, static_cast<char>('A' + drive)) + ":" + dir;
}

// Every host entry of a folder by the DOS name it shows as, as the folder is now; null when
// it cannot be read.
bool trusted(const FolderNames &f) {
  return ns_of(f.read_at) - ns_of(f.mtime) >= kSettledNs;
}

// With for_twins, names kept up to date through our own deletes serve too: a delete only
// takes names away, so the twins they show are still there to take.
const FolderNames *folder_names(const Folder &folder, bool for_twins = false) {
  const std::string key = folder_key(folder.drive, folder.dir);
  struct stat st {};
  if (::fstat(folder.fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    g_dos.folders.erase(key);
    return nullptr;
  }
  auto it = g_dos.folders.find(key);
  if (it != g_dos.folders.end()) {
    const FolderNames &f = it->second;
    if (f.device == st.st_dev && f.inode == st.st_ino && same_time(f.mtime, st.st_mtim) &&
        (trusted(f) || (for_twins && f.own_deletes_only)))
      return &f;
  }
  FolderNames f;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.mtime = st.st_mtim;
  ::clock_gettime(CLOCK_REALTIME, &f.read_at);
  // The folder's own descriptor may not read (O_PATH): the same folder opened to read.
  hf::Fd readable(::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR *d = readable ? ::fdopendir(readable.get()) : nullptr;
  if (!d) {
    g_dos.folders.erase(key);
    return nullptr;
  }
  readable.release(); // closedir closes it
  while (dirent *de = ::readdir(d)) {
    if (auto name = names::from_host(de->d_name)) f.by_dos_name[*name].push_back(de->d_name);
  }
  ::closedir(d);
  if (it == g_dos.folders.end() && g_dos.folders.size() >= kMaxFolders) g_dos.folders.clear();
  return &(g_dos.folders[key] = std::move(f));
}

// Our own creates, deletes and renames: the folder is read afresh at its next use.
void folder_changed(const Folder &folder) {
  g_dos.folders.erase(folder_key(folder.drive, folder.dir));
}

// The names kept of a folder, when they are still the folder's as it is now (whatever their
// trust); null otherwise. Taken just before one of our own deletes.
FolderNames *names_if_current(const Folder &folder) {
  auto it = g_dos.folders.find(folder_key(folder.drive, folder.dir));
  struct stat st {};
  if (it == g_dos.folders.end() || ::fstat(folder.fd.get(), &st) != 0) return nullptr;
  FolderNames &f = it->second;
  if (f.device != st.st_dev || f.inode != st.st_ino || !same_time(f.mtime, st.st_mtim))
    return nullptr;
  return &f;
}

// Our own delete of host_name (shown as dos_name) just done, `kept` the names taken just
// before it: they are kept with the name taken out, for the twins of the next delete (a
// change by another program in the very tick of the file system's clock of a delete goes
// unseen there).
// Without that, a run of deletes in a folder of thousands of files (the start-up's purge)
// read the folder at each one.
void folder_entry_deleted(const Folder &folder, FolderNames *kept, const std::string &dos_name,
                          const std::string &host_name) {
  struct stat st {};
  if (!kept || ::fstat(folder.fd.get(), &st) != 0) return folder_changed(folder);
  if (auto names = kept->by_dos_name.find(dos_name); names != kept->by_dos_name.end()) {
    std::erase(names->second, host_name);
    if (names->second.empty()) kept->by_dos_name.erase(names);
  }
  kept->mtime = st.st_mtim;
  kept->own_deletes_only = true;
}

// A name without letters (the agendas' month files are digits) shows from one host name
// only: no other spelling of it has the same DOS name.
bool spelled_one_way(const std::string &dos_name) {
  return std::all_of(dos_name.begin(), dos_name.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x80 && !(b >= 'A' && b <= 'Z') && !(b >= 'a' && b <= 'z');
  });
}

std::optional<Entry> lookup(const Folder &folder, const std::string &dos_name) {
  // The exact upper-case host name wins whenever it is visible (see pick): the usual case,
  // found without the folder's names.
  if (auto e = visible(folder, names::to_host(dos_name))) return e;
  if (spelled_one_way(dos_name)) return std::nullopt;
  const FolderNames *names_now = folder_names(folder);
  if (!names_now) return std::nullopt;
  auto it = names_now->by_dos_name.find(dos_name);
  if (it == names_now->by_dos_name.end()) return std::nullopt;
  std::vector<std::string> candidates = it->second;
  return pick(folder, dos_name, candidates);
}

// The other visible files of the folder that show as the same DOS name as `shown` (its case
// twins), which DOS cannot tell from it.
std::vector<std::string> twins_of(const Folder &folder, const std::string &dos_name,
                                  const Entry &shown) {
  std::vector<std::string> twins;
  if (spelled_one_way(dos_name)) return twins;
  const FolderNames *names_now = folder_names(folder, true);
  if (!names_now) return twins;
  auto it = names_now->by_dos_name.find(dos_name);
  if (it == names_now->by_dos_name.end()) return twins;
  for (const std::string &host_name : it->second) {
    if (host_name == shown.name) continue;
    if (auto e = visible(folder, host_name); e && !e->is_dir()) twins.push_back(host_name);
  }
  return twins;
}

struct Located {
  Folder folder;    // the folder holding the last component
  std::string last; // the last component as given
};

// Splits off the drive letter; -1 for none that is mapped.
int drive_of(std::string_view &s) {
  int drive = g_dos.current_drive;
  if (s.size() >= 2 && s[1] == ':') {
    char letter = static_cast<char>(names::upper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'Z') return -1;
    drive = letter - 'A';
    s.remove_prefix(2);
  }
  if (g_dos.drives[drive].root.empty() || g_dos.drives[drive].root_fd < 0) return -1;
  return drive;
}

// Walks every component but the last, each folder opened beneath the one before. 3 (path
// not found) for anything that does not lead to a folder inside the drive.
std::uint16_t locate(const void *far_name, Located &out) {
  auto name = static_cast<const char *>(far_name);
  if (!name) return ERROR_PATH_NOT_FOUND;
  std::size_t len = ::strnlen(name, kMaxNameBytes);
  if (len == kMaxNameBytes) return ERROR_PATH_NOT_FOUND;
  std::string_view s(name, len);
  const int drive = drive_of(s);
  if (drive < 0) return ERROR_PATH_NOT_FOUND;
  if (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  out.folder.drive = drive;
  out.folder.dir.clear();
  out.folder.fd = hf::open_folder(g_dos.drives[drive].root_fd, "");
  if (!out.folder.fd) return ERROR_PATH_NOT_FOUND;
  for (;;) {
    auto sep = s.find('\\');
    if (sep == std::string_view::npos) break;
    auto component = names::canonical(s.substr(0, sep));
    if (!component) return ERROR_PATH_NOT_FOUND;
    auto e = lookup(out.folder, *component);
    if (!e || !e->is_dir()) return ERROR_PATH_NOT_FOUND;
    hf::Fd next = hf::open_folder(out.folder.fd.get(), e->name);
    if (!next) return ERROR_PATH_NOT_FOUND;
    out.folder.fd = std::move(next);
    out.folder.dir = hf::join(out.folder.dir, e->name);
    s.remove_prefix(sep + 1);
  }
  if (s.empty()) return ERROR_PATH_NOT_FOUND; // names a folder, not a file
  out.last = std::string(s);
  return 0;
}

// The usual open in one host call: when every component's exact upper-case host name is a
// real folder, and the last a regular file, that is the entry the walk component by
// component finds first (see pick). The host resolves the path beneath the drive's root
// with links refused, and opens nothing but a regular file for real. Anything else
// (another letter case, a link, a missing or invalid name, not a regular file, a file the
// handle could not write) gives -1, and the walk decides as before.
int open_exact(const void *far_name, bool writes, int flags, struct stat &st) {
  auto name = static_cast<const char *>(far_name);
  if (!name) return -1;
  std::size_t len = ::strnlen(name, kMaxNameBytes);
  if (len == kMaxNameBytes) return -1;
  std::string_view s(name, len);
  const int drive = drive_of(s);
  if (drive < 0) return -1;
  const Drive &d = g_dos.drives[drive];
  if (writes && d.read_only) return -1;
  if (!s.empty() && s.front() == '\\') s.remove_prefix(1);
  std::string path;
  for (;;) {
    auto sep = s.find('\\');
    auto component = names::canonical(s.substr(0, sep));
    if (!component) return -1;
    path = hf::join(path, names::to_host(*component));
    if (sep == std::string_view::npos) break;
    s.remove_prefix(sep + 1);
  }
  int fd = hf::open_regular_beneath(d.root_fd, path, flags, st);
  if (fd < 0) return -1;
  if (writes && (st.st_mode & S_IWUSR) == 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A name that must exist: its folder, canonical name and entry.
std::uint16_t find_existing(const void *far_name, Located &where, std::string &dos_name,
                            Entry &entry) {
  if (auto code = locate(far_name, where)) return code;
  auto canon = names::canonical(where.last);
  if (!canon) return ERROR_FILE_NOT_FOUND;
  auto e = lookup(where.folder, *canon);
  if (!e) return ERROR_FILE_NOT_FOUND;
  dos_name = *canon;
  entry = std::move(*e);
  return 0;
}

std::uint16_t host_error(int err) {
  switch (err) {
    case ENOENT:
    case ELOOP:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// [SECTION] Files: open, create, close, read, write, seek, delete, rename

int free_handle() {
  for (int h = 0; h < kMaxHandles; ++h)
    if (g_dos.handles[h].kind == Handle::Free) return h;
  return -1;
}

Handle *file_handle(std::uint16_t bx) {
  if (bx >= kMaxHandles || g_dos.handles[bx].kind == Handle::Free) return nullptr;
  return &g_dos.handles[bx];
}

void open_file(Registers &r) {
  int access = al(r) & 0x07;          // the sharing and inheritance bits mean nothing here
  if (access > 2) return fail(r, 12); // invalid access code
  int slot = free_handle();
  if (slot < 0) return fail(r, ERROR_TOO_MANY_OPEN);
  const bool writes = access != 0;
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  struct stat st {};
  int fd = open_exact(r.ds_dx, writes, flags, st);
  if (fd < 0) {
    Located where;
    std::string dos_name;
    Entry e;
    if (auto code = find_existing(r.ds_dx, where, dos_name, e)) return fail(r, code);
    if (e.is_dir()) return fail(r, ERROR_ACCESS_DENIED);
    if (writes && (e.read_only() || g_dos.drives[where.folder.drive].read_only))
      return fail(r, ERROR_ACCESS_DENIED);
    fd = hf::open_regular(where.folder.fd.get(), e.name, flags, st);
    if (fd < 0)
      return fail(r, errno == EISDIR ? std::uint16_t{ERROR_ACCESS_DENIED} : host_error(errno));
  }
  g_dos.handles[slot] = Handle{Handle::File, fd, access != 1, writes, false, 0, attach_file(st)};
  r.ax = static_cast<std::uint16_t>(slot);
}

void create_file(Registers &r) {
  std::uint16_t attribute = r.cx;
  if (attribute & (kAttrVolume | kAttrDirectory)) return fail(r, ERROR_ACCESS_DENIED);
  int slot = free_handle();
  if (slot < 0) return fail(r, ERROR_TOO_MANY_OPEN);
  Located where;
  if (auto code = locate(r.ds_dx, where)) return fail(r, code);
  auto canon = names::canonical(where.last);
  if (!canon) return fail(r, ERROR_FILE_NOT_FOUND);
  if (g_dos.drives[where.folder.drive].read_only) return fail(r, ERROR_ACCESS_DENIED);
  int fd = -1;
  struct stat st {};
  if (auto e = lookup(where.folder, *canon)) {
    if (e->is_dir() || e->read_only()) return fail(r, ERROR_ACCESS_DENIED);
    // The file DOS shows is made empty; its case twins stay behind it, unseen.
    fd = hf::open_regular(where.folder.fd.get(), e->name, O_RDWR, st);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
      const int err = errno;
      ::close(fd);
      return fail(r, host_error(err));
    }
    if (fd >= 0) st.st_size = 0;
  } else {
    // O_EXCL: a host entry that DOS cannot see (a link, a FIFO) is never replaced.
    fd = ::openat(where.folder.fd.get(), names::to_host(*canon).c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) folder_changed(where.folder);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      return fail(r, ERROR_ACCESS_DENIED);
    }
  }
  if (fd < 0)
    return fail(r, errno == EEXIST || errno == EISDIR ? std::uint16_t{ERROR_ACCESS_DENIED}
                                                      : host_error(errno));
  // A file created read-only stays writable through this handle, as in DOS.
  if (attribute & kAttrReadOnly) ::fchmod(fd, st.st_mode & 07555);
  g_dos.handles[slot] = Handle{Handle::File, fd, true, true, true, 0, attach_file(st)};
  r.ax = static_cast<std::uint16_t>(slot);
}

// Files written through a handle get the DOS clock's time when it is closed, as DOS
// stamps them.
void stamp_with_dos_clock(int fd) {
  mclock::DateTime t = mclock::dos_now();
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1)) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = static_cast<long>(t.hundredths) * 10000000L;
  ::futimens(fd, times);
}

void close_file(Registers &r) {
  Handle *h = file_handle(r.bx);
  if (!h) return fail(r, ERROR_INVALID_HANDLE);
  std::uint16_t fault = h->fault;
  if (h->kind == Handle::File) {
    if (h->written) stamp_with_dos_clock(h->fd);
    ::close(h->fd);
    detach_file(h->file);
  }
  *h = Handle{};
  // The handle is closed either way; a fault says that bytes written through it are lost.
  if (fault) fail(r, fault);
}

void read_file(Registers &r) {
  Handle *h = file_handle(r.bx);
  if (!h) return fail(r, ERROR_INVALID_HANDLE);
  if (h->fault) return fail(r, h->fault);
  if (!h->can_read) return fail(r, ERROR_ACCESS_DENIED);
  if (h->kind == Handle::Device || r.cx == 0) {
    r.ax = 0;
    return;
  }
  if (!r.ds_dx) return fail(r, ERROR_ACCESS_DENIED);
  auto *buffer = static_cast<std::uint8_t *>(const_cast<void *>(r.ds_dx));
  // At the end of the file the rest of the buffer is left as it was.
  std::size_t done = r.cx;
  if (!read_from_window(*h, buffer, r.cx)) {
    if (auto code = cached_read(*h, buffer, r.cx, done)) return fail(r, code);
  }
  h->position += static_cast<std::uint32_t>(done);
  r.ax = static_cast<std::uint16_t>(done);
}

void write_file(Registers &r) {
  Handle *h = file_handle(r.bx);
  if (!h) return fail(r, ERROR_INVALID_HANDLE);
  if (h->fault) return fail(r, h->fault);
  if (!h->can_write) return fail(r, ERROR_ACCESS_DENIED);
  if (h->kind == Handle::Device) {
    // The standard error device is the host's: the program's few words for the terminal.
    if (r.bx == kStderrHandle && r.ds_dx && r.cx > 0) {
      ssize_t ignored = ::write(STDERR_FILENO, r.ds_dx, r.cx);
      (void)ignored; // nothing a program could do about a closed terminal
    }
    r.ax = r.cx;
    return;
  }
  std::size_t count = r.cx;
  for (auto it = g_dos.short_writes.begin(); it != g_dos.short_writes.end();) {
    if (++it->seen == it->nth) {
      count = std::min<std::size_t>(count, it->bytes);
      it = g_dos.short_writes.erase(it);
    } else {
      ++it;
    }
  }
  // A file never grows past DOS's 32-bit size.
  count = std::min<std::size_t>(count, UINT32_MAX - h->position);
  h->written = true;
  if (r.cx == 0) {
    // Writing no bytes sets the file's size to the position, as DOS does.
    if (auto code = cached_truncate(*h)) return fail(r, code);
    r.ax = 0;
    return;
  }
  // The space is taken when DOS accepts the bytes, whenever they reach the host.
  std::int64_t size_before = -1;
  if (g_dos.free_bytes >= 0 && count > 0) {
    size_before = cached_size(*h);
    if (size_before < 0) return fail(r, ERROR_ACCESS_DENIED);
    std::int64_t room = size_before + g_dos.free_bytes - static_cast<std::int64_t>(h->position);
    count = static_cast<std::size_t>(
        std::clamp<std::int64_t>(room, 0, static_cast<std::int64_t>(count)));
  }
  if (count > 0 && !r.ds_dx) return fail(r, ERROR_ACCESS_DENIED);
  std::size_t done = count;
  auto *data = static_cast<const std::uint8_t *>(r.ds_dx);
  if (count > 0 && !continue_dirty_run(*h, data, count)) {
    if (auto code = cached_write(*h, data, count, done)) return fail(r, code);
  }
  if (size_before >= 0) {
    std::int64_t end = static_cast<std::int64_t>(h->position) + static_cast<std::int64_t>(done);
    if (end > size_before) g_dos.free_bytes -= end - size_before;
  }
  h->position += static_cast<std::uint32_t>(done);
  r.ax = static_cast<std::uint16_t>(done);
}

void seek_file(Registers &r) {
  Handle *h = file_handle(r.bx);
  if (!h) return fail(r, ERROR_INVALID_HANDLE);
  if (h->fault) return fail(r, h->fault);
  auto offset = static_cast<std::uint32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
  std::uint32_t position = 0;
  if (h->kind == Handle::File) {
    switch (al(r)) {
      case 0:
        position = offset;
        break;
      case 1:
        position = h->position + offset;
        break; // 32-bit arithmetic, as DOS does
      case 2: {
        std::int64_t size = cached_size(*h); // bytes not yet on the host included
        if (size < 0) return fail(r, ERROR_ACCESS_DENIED);
        position = static_cast<std::uint32_t>(size) + offset;
        break;
      }
      default:
        return fail(r, ERROR_INVALID_FUNCTION);
    }
    h->position = position;
  }
  r.dx = static_cast<std::uint16_t>(position >> 16);
  r.ax = static_cast<std::uint16_t>(position);
}

// Host names that show as one DOS name are one file to DOS: deleting it, or renaming it
// away, takes every spelling, so that no older copy comes into view under the name (a
// folder restored from a medium that ignores letter case can hold both STANDARD.NDX and
// standard.ndx). The twins go first: when one cannot go, the file DOS shows is untouched.
std::uint16_t remove_twins(const Located &where, const std::string &dos_name, const Entry &shown) {
  for (const std::string &twin : twins_of(where.folder, dos_name, shown)) {
    FolderNames *kept = names_if_current(where.folder);
    if (::unlinkat(where.folder.fd.get(), twin.c_str(), 0) != 0 && errno != ENOENT)
      return host_error(errno);
    folder_entry_deleted(where.folder, kept, dos_name, twin);
  }
  return 0;
}

void delete_file(Registers &r) {
  Located where;
  std::string dos_name;
  Entry e;
  if (auto code = find_existing(r.ds_dx, where, dos_name, e)) return fail(r, code);
  if (e.is_dir() || e.read_only() || g_dos.drives[where.folder.drive].read_only)
    return fail(r, ERROR_ACCESS_DENIED);
  if (auto code = remove_twins(where, dos_name, e)) return fail(r, code);
  FolderNames *kept = names_if_current(where.folder);
  if (::unlinkat(where.folder.fd.get(), e.name.c_str(), 0) != 0) return fail(r, host_error(errno));
  folder_entry_deleted(where.folder, kept, dos_name, e.name);
  r.ax = 0;
}

void rename_file(Registers &r) {
  Located from;
  std::string old_name;
  Entry e;
  if (auto code = find_existing(r.ds_dx, from, old_name, e)) return fail(r, code);
  Located to;
  if (auto code = locate(r.es_di, to)) return fail(r, code);
  if (to.folder.drive != from.folder.drive) return fail(r, ERROR_NOT_SAME_DEVICE);
  auto canon = names::canonical(to.last);
  if (!canon || e.is_dir() || g_dos.drives[from.folder.drive].read_only)
    return fail(r, ERROR_ACCESS_DENIED);
  // The target exists under any spelling (DOS does not rename onto a file).
  if (lookup(to.folder, *canon)) return fail(r, ERROR_ACCESS_DENIED);
  if (auto code = remove_twins(from, old_name, e)) return fail(r, code);
  const std::string target = names::to_host(*canon);
  const int from_fd = from.folder.fd.get(), to_fd = to.folder.fd.get();
  // The target may still exist as a host entry DOS cannot see; it is never replaced.
#ifdef RENAME_NOREPLACE
  if (::renameat2(from_fd, e.name.c_str(), to_fd, target.c_str(), RENAME_NOREPLACE) == 0) {
    folder_changed(from.folder);
    folder_changed(to.folder);
    r.ax = 0;
    return;
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(r, ERROR_ACCESS_DENIED);
#endif
  // A host without an atomic no-replace rename (the browser's file system): looked at first.
  struct stat st {};
  if (::fstatat(to_fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return fail(r, ERROR_ACCESS_DENIED);
  if (::renameat(from_fd, e.name.c_str(), to_fd, target.c_str()) != 0)
    return fail(r, host_error(errno));
  folder_changed(from.folder);
  folder_changed(to.folder);
  r.ax = 0;
}

// A new folder (39h). An existing entry of the name, or a read-only drive, is refused with
// 5, as DOS refuses it.
void make_directory(Registers &r) {
  Located where;
  if (auto code = locate(r.ds_dx, where)) return fail(r, code);
  auto canon = names::canonical(where.last);
  if (!canon) return fail(r, ERROR_PATH_NOT_FOUND);
  if (g_dos.drives[where.folder.drive].read_only) return fail(r, ERROR_ACCESS_DENIED);
  if (lookup(where.folder, *canon)) return fail(r, ERROR_ACCESS_DENIED);
  // Beneath the folder's descriptor: an entry that DOS cannot see (a link) is never used.
  if (::mkdirat(where.folder.fd.get(), names::to_host(*canon).c_str(), 0777) != 0)
    return fail(r, host_error(errno));
  folder_changed(where.folder);
  r.ax = 0;
}

// [SECTION] Directory search: set DTA, find first, find next

std::uint8_t *current_dta() {
  if (g_dos.dta) return static_cast<std::uint8_t *>(g_dos.dta);
  return g_dos.default_dta.data();
}

void set_dta(Registers &r) {
  g_dos.dta = const_cast<void *>(r.ds_dx);
}

std::uint16_t dos_time(const std::tm &t) {
  return static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}
std::uint16_t dos_date(const std::tm &t) {
  return static_cast<std::uint16_t>(((t.tm_year + 1900 - 1980) << 9) | ((t.tm_mon + 1) << 5) |
                                    t.tm_mday);
}

// Fills the DTA with the next entry of the search that still exists; false when none is
// left.
bool fill_next(std::uint8_t *dta, Search &search, std::uint32_t index, std::uint8_t attribute) {
  const int root = g_dos.drives[search.drive].root_fd;
  hf::Fd folder = root < 0 ? hf::Fd() : hf::open_folder(root, search.dir);
  if (!folder) index = static_cast<std::uint32_t>(search.entries.size());
  for (; index < search.entries.size(); ++index) {
    const SearchEntry &entry = search.entries[index];
    struct stat st {};
    if (::fstatat(folder.get(), entry.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue; // deleted since find first
    bool dir = S_ISDIR(st.st_mode);
    if (dir && !(attribute & kAttrDirectory)) continue;
    if (!dir && !S_ISREG(st.st_mode)) continue;
    std::tm local{};
    std::time_t mtime = st.st_mtime;
    ::localtime_r(&mtime, &local);
    if (local.tm_year + 1900 < 1980) local = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    if (local.tm_year + 1900 > 2107) local = std::tm{58, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};
    std::uint8_t attr = dir ? kAttrDirectory : kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
    dta[dta::kAttribute] = attr;
    put16(dta + dta::kTime, dos_time(local));
    put16(dta + dta::kDate, dos_date(local));
    std::uint64_t size = dir ? 0 : static_cast<std::uint64_t>(st.st_size);
    put32(dta + dta::kSize, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)));
    std::memset(dta + dta::kName, 0, dta::kNameBytes);
    std::memcpy(dta + dta::kName, entry.dos_name.data(), entry.dos_name.size());
    put32(dta + dta::kNextIndex, index + 1);
    return true;
  }
  put32(dta + dta::kNextIndex, index);
  return false;
}

void find_first(Registers &r) {
  std::uint8_t attribute = static_cast<std::uint8_t>(r.cx);
  Located where;
  if (auto code = locate(r.ds_dx, where)) return fail(r, code);
  auto pattern = names::pattern(where.last);
  if (!pattern) return fail(r, ERROR_FILE_NOT_FOUND);
  Search search;
  search.id = g_dos.next_search_id++;
  search.drive = where.folder.drive;
  search.dir = where.folder.dir;
  if (const FolderNames *folder = folder_names(where.folder)) {
    for (const auto &[dos_name, host_names] : folder->by_dos_name) {
      if (!names::matches(*pattern, dos_name)) continue;
      std::vector<std::string> candidates = host_names;
      if (auto e = pick(where.folder, dos_name, candidates))
        search.entries.push_back(SearchEntry{dos_name, e->name});
    }
  }
  std::uint8_t *dta = current_dta();
  put16(dta + dta::kSignature, kDtaSignature);
  put32(dta + dta::kSearchId, search.id);
  dta[dta::kSearchAttr] = attribute;
  if (!fill_next(dta, search, 0, attribute)) return fail(r, ERROR_NO_MORE_FILES);
  g_dos.searches.push_back(std::move(search));
  if (g_dos.searches.size() > static_cast<std::size_t>(kMaxSearches))
    g_dos.searches.erase(g_dos.searches.begin());
  r.ax = 0;
}

void find_next(Registers &r) {
  std::uint8_t *dta = current_dta();
  if (get16(dta + dta::kSignature) != kDtaSignature) return fail(r, ERROR_NO_MORE_FILES);
  std::uint32_t id = get32(dta + dta::kSearchId);
  for (auto &search : g_dos.searches) {
    if (search.id != id) continue;
    if (!fill_next(dta, search, get32(dta + dta::kNextIndex), dta[dta::kSearchAttr]))
      return fail(r, ERROR_NO_MORE_FILES);
    r.ax = 0;
    return;
  }
  fail(r, ERROR_NO_MORE_FILES);
}

// [SECTION] Drive, clock and bell

void get_date(Registers &r) {
  mclock::DateTime t = mclock::dos_now();
  r.cx = static_cast<std::uint16_t>(t.year);
  r.dx = static_cast<std::uint16_t>((t.month << 8) | t.day);
  set_al(r, static_cast<std::uint8_t>(mclock::weekday_sunday0(t.year, t.month, t.day)));
}

void set_date(Registers &r) {
  int year = r.cx, month = r.dx >> 8, day = r.dx & 0xFF;
  if (year < 1980 || year > 2099 || !mclock::valid_date(year, month, day)) return set_al(r, 0xFF);
  mclock::DateTime t = mclock::dos_now();
  t.year = year;
  t.month = month;
  t.day = day;
  mclock::set_dos_now(t);
  set_al(r, 0);
}

void get_time(Registers &r) {
  mclock::DateTime t = mclock::dos_now();
  r.cx = static_cast<std::uint16_t>((t.hour << 8) | t.minute);
  r.dx = static_cast<std::uint16_t>((t.second << 8) | t.hundredths);
}

void set_time(Registers &r) {
  int hour = r.cx >> 8, minute = r.cx & 0xFF, second = r.dx >> 8, hundredths = r.dx & 0xFF;
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return set_al(r, 0xFF);
  mclock::DateTime t = mclock::dos_now();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  mclock::set_dos_now(t);
  set_al(r, 0);
}

void character_out(Registers &r) {
  // Only the bell is heard; other characters would go to a console the program has not.
  std::uint8_t c = static_cast<std::uint8_t>(r.dx & 0xFF);
  if (c == 7) sound::bell();
  set_al(r, c);
}

} // namespace

// [SECTION] The dispatcher (fault injection, crash points)

void int21(Registers &r) {
  ++g_dos.calls;
  // A long run of calls (a purge, a card file copied) lets the screen be shown meanwhile.
  idle::while_busy();
  std::uint8_t function = ah(r);
  // The ordering barrier. Reads, writes and seeks on handles may leave written bytes in the
  // dirty run; every other call first puts them on the host (and forgets what was read
  // ahead, so that it sees the host as it is). The host thus always holds what the calls up
  // to the last barrier did: a crash, which drops the dirty run, or the end of the process
  // at any point leaves the files as a DOS writing every call through at once could have
  // left them on stopping at some call. A crash at a barrier finds it done, as the bytes
  // belong to the calls before it.
  if (function != 0x3F && function != 0x40 && function != 0x42) barrier();
  if (g_dos.crash_at > 0 && ++g_dos.calls_since_crash_armed == g_dos.crash_at) {
    g_dos.crash_at = 0;
    drop_file_handles(false);
    throw Crash{};
  }
  r.error = 0;
  // Every armed fault of this function counts the call; the first that falls due answers it.
  std::optional<std::uint16_t> code;
  for (auto it = g_dos.faults.begin(); it != g_dos.faults.end();) {
    if (it->function != function) {
      ++it;
      continue;
    }
    ++it->seen;
    bool due = it->seen == it->nth || (it->every && it->seen > it->nth);
    if (due && !code) {
      code = it->code;
      if (!it->every) {
        it = g_dos.faults.erase(it);
        continue;
      }
    }
    ++it;
  }
  if (code) return fail(r, *code);
  // The card index's copies are reads and writes by the thousand: they skip the table.
  if (function == 0x3F) return read_file(r);
  if (function == 0x40) return write_file(r);
  switch (function) {
    case 0x02:
      return character_out(r);
    case 0x19:
      return set_al(r, static_cast<std::uint8_t>(g_dos.current_drive));
    case 0x1A:
      return set_dta(r);
    case 0x2A:
      return get_date(r);
    case 0x2B:
      return set_date(r);
    case 0x2C:
      return get_time(r);
    case 0x2D:
      return set_time(r);
    case 0x39:
      return make_directory(r);
    case 0x3C:
      return create_file(r);
    case 0x3D:
      return open_file(r);
    case 0x3E:
      return close_file(r);
    case 0x3F:
      return read_file(r);
    case 0x40:
      return write_file(r);
    case 0x41:
      return delete_file(r);
    case 0x42:
      return seek_file(r);
    case 0x4E:
      return find_first(r);
    case 0x4F:
      return find_next(r);
    case 0x56:
      return rename_file(r);
    default:
      return fail(r, ERROR_INVALID_FUNCTION);
  }
}

} // namespace dos
