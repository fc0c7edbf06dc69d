// A real, small file system for tests of a full disk: a tmpfs of a given size mounted on a
// fresh temporary folder (which needs root), filled to its last block when asked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testdisk {

class SmallDisk {
public:
  // With `inodes` not 0 the file system also holds no more than that many files and folders.
  explicit SmallDisk(std::size_t bytes, std::size_t inodes = 0);
  ~SmallDisk(); // unmounts and removes the folder
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  // Why no file system could be mounted; "" when it is.
  const std::string &unavailable() const { return unavailable_; }
  const std::filesystem::path &path() const { return path_; }

  // Writes a filler file until the file system has no block left. Files that are on it
  // keep the room that remains in their last block, as on any full disk.
  void fill();
  // Makes empty files until no file more can be made (a file system with an inode limit).
  void fill_inodes();
  // Removes the filler and those files: the space is free again.
  void free_space();
  // Blocks still free, as the file system says.
  std::size_t free_bytes() const;

private:
  std::filesystem::path path_;
  std::string unavailable_;
  bool mounted_ = false;
};

} // namespace testdisk
