// The host side of a drive: every host call reaches the drive's files beneath one directory
// descriptor of its root, with the kernel refusing links and ".." on the way, so that no
// link in the drive and no folder swapped for a link while a call runs can lead outside.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace dos::detail::host_folders {

// A host descriptor closed at the end of its scope.
class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd &&other) noexcept : fd_(other.release()) {}
  Fd &operator=(Fd &&other) noexcept;
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

// The drive's root folder, opened once when the drive is mapped; -1 with errno set.
int open_root(const std::string &canonical_path);

// Opens `path` (host names joined by '/', relative to `root`; "" is the root itself) with
// links and ".." refused at every step: one openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS),
// or on a host without it one openat(O_NOFOLLOW) per name. -1 with errno set.
int open_beneath(int root, const std::string &path, int flags, mode_t mode = 0);

// A folder of the drive as a descriptor for the *at calls (O_PATH where the host has it);
// an empty Fd when `path` is not a real folder beneath `root`.
Fd open_folder(int root, const std::string &path);

// A folder of the drive that can be read (readdir); an empty Fd when it cannot.
Fd open_folder_for_reading(int root, const std::string &path);

// The regular file `name` (one host name) of the folder `dir`, opened with `flags` (no
// O_CREAT) and described in `st`. Anything else there (a link, a FIFO, a device, a folder)
// is refused with ENOENT or EISDIR without being opened, so that opening it has no effect.
// -1 with errno set.
int open_regular(int dir, const std::string &name, int flags, struct stat &st);

// The same for a whole path beneath `root` in one resolution (the usual open). -1 with errno
// ENOSYS when the host cannot open it so (no O_PATH or no /proc): the caller walks.
int open_regular_beneath(int root, const std::string &path, int flags, struct stat &st);

// `path` joined with one more host name.
std::string join(const std::string &path, const std::string &name);

} // namespace dos::detail::host_folders
