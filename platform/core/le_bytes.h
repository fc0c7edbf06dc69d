// Little-endian words over byte spans: the byte order of every file the program reads or
// writes (card files, agendas, WAV, the console fonts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace le_bytes {

inline std::uint16_t get_le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::uint32_t get_le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return get_le16(bytes, offset) | (std::uint32_t{get_le16(bytes, offset + 2)} << 16);
}
inline void put_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put_le32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  put_le16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  put_le16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace le_bytes
