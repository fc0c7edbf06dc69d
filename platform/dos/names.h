// DOS file names: the 8.3 rules, upper-casing in code page 865, wildcard patterns, and the
// mapping between DOS names (8-bit bytes) and host names (UTF-8).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dos::names {

inline constexpr int kBaseChars = 8;
inline constexpr int kExtChars = 3;
// The 11-character form DOS compares: base padded with blanks to 8, extension to 3.
using Padded = std::array<char, kBaseChars + kExtChars>;

// DOS's upper case of one byte: ASCII letters and the national letters of code page 865.
unsigned char upper(unsigned char b);

// A byte that may stand in a name (wildcards excluded).
bool name_byte(unsigned char b);

// The canonical form of one path component, "NAME.EXT" or "NAME" upper-cased with trailing
// blanks of either part dropped; nothing when it is not a valid 8.3 name.
std::optional<std::string> canonical(std::string_view component);

// Whether DOS takes the name for one of its character devices (CON, AUX, PRN, NUL, CLOCK$,
// COM1-COM9, LPT1-LPT9), whatever its extension, letter case or trailing blanks: opening such
// a file reaches the device, and FAT and Windows cannot hold a file of that name.
bool device_name(std::string_view component);

// A pattern component in padded form: `*` fills the rest of its part with `?`, and whatever
// follows a `*` within its part is ignored. Nothing when the pattern is malformed.
std::optional<Padded> pattern(std::string_view component);

// Whether a canonical name matches a padded pattern: `?` matches any byte, including the
// blank padding of a short name or an empty extension.
bool matches(const Padded &pattern, std::string_view canonical_name);

// The canonical DOS name that a host directory entry shows as; nothing when the host name is
// not valid UTF-8, holds a character outside code page 865, or is not exactly a valid 8.3
// name up to letter case. Such entries are invisible to DOS.
std::optional<std::string> from_host(std::string_view host_name);

// The host name (UTF-8) under which a file of canonical DOS name is created.
std::string to_host(std::string_view canonical_name);

} // namespace dos::names
