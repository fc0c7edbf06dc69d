// The whole state of the DOS stand-in in one struct, so that reset() is one assignment
// (after the host descriptors it holds are closed).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dos::detail {

inline constexpr int kDrives = 26;
inline constexpr int kMaxHandles = 20;     // DOS's default per-program handle table
inline constexpr int kStandardHandles = 5; // stdin, stdout, stderr, aux, prn
inline constexpr int kMaxSearches = 16;    // directory snapshots kept for find next
inline constexpr int kDtaBytes = 43;

// The find first / find next record (the DTA), as DOS lays it out.
namespace dta {
inline constexpr int kSignature = 0;   // 2 bytes: marks a DTA filled by this stand-in
inline constexpr int kSearchId = 2;    // 4 bytes: which snapshot find next continues
inline constexpr int kNextIndex = 6;   // 4 bytes: position in that snapshot
inline constexpr int kSearchAttr = 10; // 1 byte: the attribute find first was given
inline constexpr int kAttribute = 21;
inline constexpr int kTime = 22;
inline constexpr int kDate = 24;
inline constexpr int kSize = 26;
inline constexpr int kName = 30;
inline constexpr int kNameBytes = 13; // "NAME.EXT" and its NUL
static_assert(kName + kNameBytes == kDtaBytes);
static_assert(kSearchAttr < kAttribute);
} // namespace dta

struct Drive {
  std::string root; // canonical host path; empty when the letter is not mapped
  int root_fd = -1; // the root folder, which every host call of the drive goes beneath
  bool read_only = false;
};

// The bytes of one host file that reads and writes go through, shared by every handle open
// on it (one per device and inode), so that all of them see the same bytes at all times.
//
// The window holds bytes [base, base + len) of the file as DOS sees it: read ahead from the
// host, or written and not yet on the host (the dirty run [dirty_lo, dirty_hi), which lies
// inside the window). At most one file has a dirty run at any time (State::dirty), and a
// run only grows at its end, so writing it out puts the DOS writes on the host in the order
// they were made.
//
// A write that reaches past the blocks the file has on the host (`reserved`) needs new
// blocks. While the host's file system has far more room than a run can hold (State::room)
// the write stays behind; near a full disk it goes out at once with the run before it, so
// that DOS's short count for a full disk comes at the write, as it would on DOS.
//
// A window holds up to 2 MB, so that a file written from start to end (a card file's index
// of 32767 entries is 1 MB) reaches the host in one run, as a copy of it would: the host's
// cost for many shorter runs that each end inside a page is far higher. Its pages are
// taken on first use only (see WindowRelease), so a small file costs a page or two.
// Reads and writes of more than kLargeBytes go to the host directly.
inline constexpr std::uint32_t kWindowBytes = 2 * 1024 * 1024;
inline constexpr std::uint32_t kLargeBytes = 32 * 1024;
inline constexpr std::uint32_t kFirstReadAhead = 4096; // a page; doubles while reads go forward

// Gives a window's bytes back to a few kept for the next files (their pages are then already
// the program's), or to the heap. The bytes are not cleared: a window is read only within
// [base, base + len), which holds the host's or the program's bytes.
struct WindowRelease {
  void operator()(std::uint8_t *bytes) const;
};
using WindowBytes = std::unique_ptr<std::uint8_t[], WindowRelease>;
// A window's bytes: kept ones when there are, new (not cleared) otherwise.
WindowBytes take_window_bytes();

struct CachedFile {
  dev_t device = 0;
  ino_t inode = 0;
  int handles = 0;        // handles open on the file
  std::int64_t size = -1; // DOS's size, written bytes included; -1: ask the host
  std::uint32_t base = 0, len = 0;
  std::uint32_t read_ahead = kFirstReadAhead;
  std::uint32_t dirty_lo = 0, dirty_hi = 0;
  std::int64_t reserved = -1; // bytes [0, reserved) have their space on the host; -1: ask
  std::uint32_t block = 4096; // the host's allocation unit
  int dirty_fd = -1;          // the descriptor of the handle that wrote the dirty run
  WindowBytes bytes;          // kWindowBytes, taken on first use
};

struct Handle {
  enum Kind { Free, Device, File } kind = Free;
  int fd = -1;
  bool can_read = false, can_write = false;
  bool written = false; // stamped with the DOS clock when closed
  std::uint32_t position = 0;
  CachedFile *file = nullptr;
  // Set when bytes written through the file could not be put on the host: every further
  // read, write, seek and the close of this handle fail with it.
  std::uint16_t fault = 0;
};

struct SearchEntry {
  std::string dos_name;  // canonical, as it goes to the DTA
  std::string host_name; // the entry in the search's folder whose size and time it shows
};

// The DOS names a host folder's entries show as, read once and used while the folder is
// unchanged: failed opens and find first in a folder of thousands of files then cost a
// look-up, not a reading of the folder.
struct FolderNames {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec mtime {};   // the folder's modification time when it was read
  struct timespec read_at {}; // when it was read (host clock)
  std::map<std::string, std::vector<std::string>> by_dos_name; // canonical -> host names
  // The names were trusted, and the folder's every change since was one of our own deletes,
  // applied to them: they still tell a deleted file's case twins.
  bool own_deletes_only = false;
};

struct Search {
  std::uint32_t id = 0;
  int drive = 0;
  std::string dir; // the folder searched, relative to the drive's root
  std::vector<SearchEntry> entries;
};

struct Fault {
  std::uint8_t function = 0;
  int nth = 0; // fires at this count of calls of the function since arming
  int seen = 0;
  bool every = false; // fires at every call from nth on
  std::uint16_t code = 0;
};

struct ShortWrite {
  int nth = 0;
  int seen = 0;
  std::uint16_t bytes = 0;
};

struct State {
  std::array<Drive, kDrives> drives{};
  int current_drive = 2; // C:
  std::array<Handle, kMaxHandles> handles{};
  void *dta = nullptr; // set by 1Ah; until then the program's default DTA below
  std::array<std::uint8_t, 128> default_dta{};
  std::vector<Search> searches; // the newest last
  std::uint32_t next_search_id = 1;
  std::vector<Fault> faults;
  std::vector<ShortWrite> short_writes;
  std::int64_t free_bytes = -1; // -1: no limit beyond the host's
  int crash_at = 0;             // 0: not armed; else the count of calls since arming that crashes
  int calls_since_crash_armed = 0;
  int calls = 0;
  // Set when any of the above was armed since the last clear: the inline read and write
  // (fast_calls.h) then leave every call to int21, which counts and answers it.
  bool armed = false;
  std::vector<std::unique_ptr<CachedFile>> files; // one per host file open
  CachedFile *dirty = nullptr;                    // the file with the dirty run, if any
  // Free bytes of the host file system of `room_device`, less the new blocks taken since it
  // was asked; -1: ask again (after each barrier).
  std::int64_t room = -1;
  dev_t room_device = 0;
  std::map<std::string, FolderNames> folders; // by drive letter and path beneath its root

  State() {
    for (int h = 0; h < kStandardHandles; ++h) {
      handles[h].kind = Handle::Device;
      handles[h].can_read = handles[h].can_write = true;
    }
  }
};

extern State g_dos;

// Closes the drives' root folders (before a reset or a new mapping).
void close_drives();

// Closes every host descriptor of the handle table and frees the slots (standard handles
// are left as they are). With `flush` the bytes written are put on the host first; without
// it (a crash) they are dropped.
void drop_file_handles(bool flush);

// Puts the dirty run on the host. False when that failed; the handles of that file then
// carry the fault.
bool flush_dirty();

} // namespace dos::detail
