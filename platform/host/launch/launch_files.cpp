// Files named on the command line: bounded reads, and the scramble key file.
#include "platform/host/launch/launch_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace host {

bool read_bounded_file(const std::string &path, std::size_t max_bytes, std::string &bytes,
                       std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // In pieces, so that only what the file holds is ever allocated and touched (a script of
  // a line must not cost the whole cap).
  constexpr std::size_t kPiece = 64 * 1024;
  bytes.clear();
  while (bytes.size() <= max_bytes) {
    const std::size_t have = bytes.size();
    bytes.resize(have + std::min(kPiece, max_bytes + 1 - have));
    in.read(bytes.data() + have, static_cast<std::streamsize>(bytes.size() - have));
    bytes.resize(have + static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
      error = "cannot read " + path;
      return false;
    }
    if (!in) break; // the end of the file
  }
  return true;
}

bool read_key_file(const std::string &path, std::size_t key_bytes, std::string &key,
                   std::string &error) {
  std::string why;
  if (!read_bounded_file(path, key_bytes, key, why)) {
    error = "--scramble-key: " + why;
    return false;
  }
  if (key.size() != key_bytes) {
    error = "--scramble-key " + path + ": a key has exactly " + std::to_string(key_bytes) +
            " bytes, this file has " +
            (key.size() > key_bytes ? std::string("more") : std::to_string(key.size()));
    key.clear();
    return false;
  }
  return true;
}

} // namespace host
