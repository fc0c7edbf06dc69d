// The whole state of the DOS stand-in in one struct, so that reset() is one assignment
// (after the host descriptors it holds are closed).
#pragma once

#include <array>
#include <cstdint>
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
  bool read_only = false;
};

struct Handle {
  enum Kind { Free, Device, File } kind = Free;
  int fd = -1;
  bool can_read = false, can_write = false;
  bool written = false; // stamped with the DOS clock when closed
  std::uint32_t position = 0;
};

struct SearchEntry {
  std::string dos_name;  // canonical, as it goes to the DTA
  std::string host_path; // where its size and time are read when it is returned
};

struct Search {
  std::uint32_t id = 0;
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

  State() {
    for (int h = 0; h < kStandardHandles; ++h) {
      handles[h].kind = Handle::Device;
      handles[h].can_read = handles[h].can_write = true;
    }
  }
};

extern State g_dos;

// Closes every host descriptor of the handle table and frees the slots (standard handles
// are left as they are).
void drop_file_handles();

} // namespace dos::detail
