/*
 * Mounts a size-limited tmpfs on a fresh temporary folder and uses up its blocks or inodes on
 * demand. A failed mount does not throw: the reason goes to unavailable_ and path_ stays an
 * ordinary folder without those limits, so unavailable() has to be looked at first. The fill calls
 * run until the system refuses more, and free_space() undoes both by the fixed names they use.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace testdisk {

namespace fs = std::filesystem;

SmallDisk::SmallDisk(std::size_t bytes, std::size_t inodes) {
  std::string tmpl = (fs::temp_directory_path() / "mirvo-disk-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a mount folder");
  path_ = tmpl;
  if (::geteuid() != 0) {
    unavailable_ = "mounting a tmpfs needs root";
    return;
  }
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (inodes != 0) options += ",nr_inodes=" + std::to_string(inodes);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    unavailable_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount off the folder even while a file on it is still open, so that the
  // folder itself can then be removed.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  // With an error_code a failed removal is reported there instead of thrown out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void SmallDisk::fill() {
  const fs::path filler = path_ / ".filler";
  int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the filler");
  // Whole blocks first, then single bytes into what is left of the last one.
  std::vector<char> block(4096, 'f');
  for (std::size_t chunk : {block.size(), std::size_t{1}}) {
    for (;;) {
      ssize_t n = ::write(fd, block.data(), chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
  }
  ::close(fd);
}

void SmallDisk::fill_inodes() {
  const fs::path folder = path_ / ".inodes";
  std::error_code ec;
  fs::create_directory(folder, ec);
  for (int i = 0;; ++i) {
    const int fd =
        ::open((folder / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
}

void SmallDisk::free_space() {
  std::error_code ec;
  fs::remove(path_ / ".filler", ec);
  fs::remove_all(path_ / ".inodes", ec);
}

std::size_t SmallDisk::free_bytes() const {
  struct statvfs st {};
  if (::statvfs(path_.c_str(), &st) != 0) return 0;
  return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

} // namespace testdisk
