// Files the command line names, read before anything starts: each is read no further than
// its limit, so that a device or a huge file named by mistake cannot hold the start up.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Reads at most max_bytes + 1 bytes of a file into bytes; the caller judges the size.
bool read_bounded_file(const std::string &path, std::size_t max_bytes, std::string &bytes,
                       std::string &error);

// The scramble key file of --scramble-key: exactly key_bytes bytes, or an error saying why,
// for the launcher to print as it stands.
bool read_key_file(const std::string &path, std::size_t key_bytes, std::string &key,
                   std::string &error);

} // namespace host
