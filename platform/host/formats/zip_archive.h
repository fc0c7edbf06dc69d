// Zip archives of a data drive: written stored (no compression), read from outside input
// (stored or deflated entries) with every size, count and offset bounded before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace host::zip {

struct Entry {
  std::string name; // UTF-8, '/' between folders; a folder's name ends in '/'
  std::vector<std::uint8_t> data;
  std::uint16_t dos_time = 0, dos_date = (1 << 5) | 1; // 1980-01-01 00:00
  bool folder() const { return !name.empty() && name.back() == '/'; }
};

struct Limits {
  std::size_t max_entries = 20000;
  std::uint64_t max_entry_bytes = 64u << 20;  // one file unpacked
  std::uint64_t max_total_bytes = 512u << 20; // all files unpacked
  std::size_t max_name_bytes = 260;
  // An entry of more than kRatioFloorBytes unpacks to at most this many times its packed
  // size (0: no bound); deflate packs at most about 1 032 to 1.
  std::uint32_t max_ratio = 0;
};
inline constexpr std::uint64_t kRatioFloorBytes = 64 * 1024;

std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// The archive of `entries` in their order, names flagged as UTF-8.
std::vector<std::uint8_t> write(const std::vector<Entry> &entries);

// Reads an archive. False, with `error` saying what is wrong in one line, for anything
// that is not a sound archive within `limits` (damaged, encrypted, split, ZIP64, a method
// other than stored and deflate, a name that is not UTF-8); `entries` then holds nothing.
// With `wanted`, an entry it turns down (asked once per entry, in order, for every entry
// whose name is sound) is passed over without being unpacked, and counts against no size
// limit.
bool read(std::span<const std::uint8_t> bytes, std::vector<Entry> &entries, std::string &error,
          const Limits &limits = {},
          const std::function<bool(const std::string &name)> &wanted = nullptr);

// Raw deflate data (RFC 1951) into `out`, at most max_out bytes; false when damaged or larger.
bool inflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t> &out, std::size_t max_out);

} // namespace host::zip
