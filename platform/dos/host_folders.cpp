#include "platform/dos/host_folders.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#define MIRVO_HAVE_OPENAT2 1
#endif

#include <cerrno>
#include <cstdio>

// Descriptors that only name an entry (O_PATH): on Linux. The browser's file system has
// neither O_PATH nor links that another program could swap in; it opens folders to read.
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
#define MIRVO_HAVE_O_PATH 1
#endif

namespace dos::detail::host_folders {
namespace {

#ifdef MIRVO_HAVE_O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY;
#endif

// A name read from a folder or made from a DOS name is never "", "." or ".." and holds no
// '/'; anything else is refused before it reaches the host.
bool plain_name(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

#ifdef MIRVO_HAVE_OPENAT2
bool g_host_has_openat2 = true;
#endif

// One openat(O_NOFOLLOW) per name: each step is a real folder beneath the one before.
int walk_beneath(int root, const std::string &path, int flags, mode_t mode) {
  Fd dir(::openat(root, ".", kFolderFlags | O_CLOEXEC));
  if (!dir) return -1;
  if (path.empty()) return ::openat(dir.get(), ".", flags | O_CLOEXEC, mode);
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash - start);
    if (!plain_name(name)) {
      errno = ENOENT;
      return -1;
    }
    if (slash == std::string::npos)
      return ::openat(dir.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    Fd next(::openat(dir.get(), name.c_str(), kFolderFlags | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -1;
    dir = std::move(next);
    start = slash + 1;
  }
}

#ifdef MIRVO_HAVE_O_PATH
// The entry itself, opened without effect (no FIFO waits, no device wakes), looked at, and
// only a regular file opened for real, through its descriptor: the same inode, whatever
// changes in the folder meanwhile. ENOSYS when the host has no /proc to reopen it by.
int reopen_regular(Fd path, int flags, struct stat &st) {
  if (!path) return -1;
  if (::fstat(path.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    return -1;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", path.get());
  const int fd = ::open(proc, (flags & ~O_NOFOLLOW) | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) errno = ENOSYS;
  return fd;
}
#endif

} // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd &Fd::operator=(Fd &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int open_root(const std::string &canonical_path) {
  return ::open(canonical_path.c_str(), kFolderFlags | O_CLOEXEC);
}

int open_beneath(int root, const std::string &path, int flags, mode_t mode) {
#ifdef MIRVO_HAVE_OPENAT2
  if (g_host_has_openat2) {
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const char *p = path.empty() ? "." : path.c_str();
    const int fd = static_cast<int>(::syscall(SYS_openat2, root, p, &how, sizeof how));
    if (fd >= 0 || errno != ENOSYS) return fd;
    g_host_has_openat2 = false; // an older kernel: the walk, from now on
  }
#endif
  return walk_beneath(root, path, flags, mode);
}

Fd open_folder(int root, const std::string &path) {
  return Fd(open_beneath(root, path, kFolderFlags));
}

Fd open_folder_for_reading(int root, const std::string &path) {
  return Fd(open_beneath(root, path, O_RDONLY | O_DIRECTORY));
}

int open_regular(int dir, const std::string &name, int flags, struct stat &st) {
  if (!plain_name(name)) {
    errno = ENOENT;
    return -1;
  }
  auto refuse = [&](int fd) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
  };
#ifdef MIRVO_HAVE_O_PATH
  {
    const int fd =
        reopen_regular(Fd(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)), flags, st);
    if (fd >= 0 || errno != ENOSYS) return fd;
  }
  // Without /proc: looked at, opened, and looked at again below.
#endif
  struct stat before {};
  if (::fstatat(dir, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  st = before;
  if (!S_ISREG(before.st_mode)) return refuse(-1);
  const int fd =
      ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != before.st_ino ||
      st.st_dev != before.st_dev)
    return refuse(fd);
  return fd;
}

int open_regular_beneath(int root, const std::string &path, int flags, struct stat &st) {
#ifdef MIRVO_HAVE_O_PATH
  return reopen_regular(Fd(open_beneath(root, path, O_PATH | O_NOFOLLOW)), flags, st);
#else
  (void)root, (void)path, (void)flags, (void)st;
  errno = ENOSYS;
  return -1;
#endif
}

std::string join(const std::string &path, const std::string &name) {
  return path.empty() ? name : path + "/" + name;
}

} // namespace dos::detail::host_folders
