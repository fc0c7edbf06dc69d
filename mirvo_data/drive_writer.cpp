/*
 * Takes the drive's lock and writes, resizes, renames and removes files through descriptors.
 * FolderWriter keeps one descriptor for its folder, and its file calls resolve names against that,
 * so a successful open() must come first. Whole-file and offset writes share write_file, while
 * open_parts hands a descriptor to a PartFile for piecewise writing; both paths end in write_all.
 * File data is made durable by fsync or syncfs, but new names and renames need a separate sync()
 * of the folder. Failures come back as false, mostly with a message built from errno.
 */
#include "mirvo_data/drive_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/drives.h"

namespace mirvo_data {

std::string write_error_text(int e) {
  if (e == ENOSPC || e == EDQUOT) return "the disk is full";
  if (e == EROFS) return "the drive is read-only";
  return std::strerror(e);
}

// [SECTION] Lock

DriveLock::~DriveLock() {
  // Closing the descriptor also releases the flock, so the lock lasts exactly as long as this
  // object.
  if (fd_ >= 0) ::close(fd_);
}

bool DriveLock::take(const std::filesystem::path &drive_folder, std::string &message,
                     const char *what) {
  const std::string path = (drive_folder / dos::kLockFileName).string();
  // There is no O_TRUNC here: the file is opened before the lock is won, and emptying it would
  // erase the holder's process id, which is read below. O_CLOEXEC matters because a flock belongs
  // to the open file description, so a child program inheriting it could keep the drive locked.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    message = "cannot lock the drive " + drive_folder.string() + ": " + write_error_text(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because pread and close may overwrite errno before the reason is examined.
    const int e = errno;
    char pid[32] = {};
    ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    std::string who = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : std::string();
    while (!who.empty() && (who.back() == '\n' || who.back() == ' '))
      who.pop_back();
    if (e == EWOULDBLOCK)
      message = "the drive " + drive_folder.string() + " is in use by Mirvo" +
                (who.empty() ? std::string() : " (process " + who + ")") + "; end it first, then " +
                what;
    else
      message = "cannot lock the drive " + drive_folder.string() + ": " + std::strerror(e);
    return false;
  }
  // Our process id, as Mirvo writes its own, so that a Mirvo started meanwhile names us.
  const std::string id = std::to_string(::getpid()) + "\n";
  // Emptied first so that a shorter id leaves no digits of a longer one: "99\n" written over
  // "12345\n" would otherwise read "99\n45\n".
  if (::ftruncate(fd, 0) == 0) {
    ssize_t ignored = ::pwrite(fd, id.data(), id.size(), 0);
    (void)ignored; // the number only makes another program's message clearer
  }
  fd_ = fd;
  return true;
}

// [SECTION] Folder

namespace {

// Repeats pwrite until all bytes are out, since one call may write fewer than asked. If 4096 of
// 10000 bytes go out, the next call starts at offset + 4096 with 5904 left. An interrupted call is
// retried, and a call that writes nothing is reported as a full disk so the loop cannot spin
// forever.
bool write_all(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset, int &error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

FolderWriter::~FolderWriter() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

bool FolderWriter::open(const std::filesystem::path &folder, std::string &error) {
  dir_fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd_ < 0) {
    error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  folder_ = folder;
  return true;
}

// True with an empty `size` means the name is free, and true with a value means a regular file is
// there. AT_SYMLINK_NOFOLLOW examines a link itself, so a link is refused even when it points to a
// regular file.
bool FolderWriter::plain_file_size(const std::string &name, std::optional<std::uint64_t> &size,
                                   std::string &error) const {
  size.reset();
  struct stat st {};
  if (::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    error = name + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = name + " is not a plain file (a link, a folder or a device); import writes only "
                   "plain files";
    return false;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool FolderWriter::write_new(const std::string &name, std::span<const std::uint8_t> bytes,
                             std::string &error) {
  // Writes over the old file in place, so a failure midway can leave it empty or partly written.
  return write_file(name, O_TRUNC, 0, bytes, error);
}

bool FolderWriter::write_new_unsynced(const std::string &name, std::span<const std::uint8_t> bytes,
                                      std::string &error) {
  return write_file(name, O_TRUNC, 0, bytes, error, false);
}

bool FolderWriter::sync_files(std::string &error) {
  if (::syncfs(dir_fd_) != 0) {
    error = folder_.string() + ": " + write_error_text(errno);
    return false;
  }
  return true;
}

bool FolderWriter::write_at(const std::string &name, std::uint64_t offset,
                            std::span<const std::uint8_t> bytes, std::string &error) {
  return write_file(name, 0, offset, bytes, error);
}

// The descriptor `file` already held is closed only after the new open succeeds, so a failure
// leaves `file` as it was. That close does no fsync; call finish() first if the earlier parts must
// be durable.
bool FolderWriter::open_parts(const std::string &name, bool fresh, PartFile &file,
                              std::string &error) {
  const int fd =
      ::openat(dir_fd_, name.c_str(),
               O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_TRUNC : 0), 0666);
  if (fd < 0) {
    error = name + ": " + write_error_text(errno);
    return false;
  }
  if (file.fd_ >= 0) ::close(file.fd_);
  file.fd_ = fd;
  file.name_ = name;
  return true;
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PartFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                     std::string &error) {
  int e = 0;
  if (!write_all(fd_, bytes, offset, e)) {
    error = name_ + ": " + write_error_text(e);
    return false;
  }
  // The disk's writing started now, while the next part is made; a file system that cannot
  // (or a failure here) leaves it all to the fsync in finish.
  (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
  return true;
}

// The file is closed even when fsync fails, and the first error is the one reported. Clearing fd_
// keeps the destructor from closing the same number again, when it might already belong to another
// file.
bool PartFile::finish(std::string &error) {
  int e = 0;
  if (::fsync(fd_) != 0) e = errno;
  if (::close(fd_) != 0 && e == 0) e = errno;
  fd_ = -1;
  if (e != 0) error = name_ + ": " + write_error_text(e);
  return e == 0;
}

bool FolderWriter::write_file(const std::string &name, int flags, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes, std::string &error,
                              bool durable) {
  int fd =
      ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    error = name + ": " + write_error_text(errno);
    return false;
  }
  int e = 0;
  bool ok = write_all(fd, bytes, offset, e);
  if (ok && durable && ::fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
  // A late write error may surface only at close, so its result counts too, but it doesn't replace
  // an earlier error.
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) error = name + ": " + write_error_text(e);
  return ok;
}

// Without O_CREAT a missing file is a failure. A `size` beyond the current end extends the file
// with zero bytes.
bool FolderWriter::truncate(const std::string &name, std::uint64_t size) {
  int fd = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool FolderWriter::rename(const std::string &from, const std::string &to, std::string &error) {
  if (::renameat(dir_fd_, from.c_str(), dir_fd_, to.c_str()) != 0) {
    error = from + " -> " + to + ": " + write_error_text(errno);
    return false;
  }
  return true;
}

bool FolderWriter::remove(const std::string &name) {
  // A name that is already gone counts as removed, so repeating the call is harmless.
  return ::unlinkat(dir_fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool FolderWriter::sync(std::string &error) {
  if (::fsync(dir_fd_) != 0) {
    error = folder_.string() + ": " + write_error_text(errno);
    return false;
  }
  return true;
}

bool FolderWriter::names(std::vector<std::string> &out) const {
  out.clear();
  // Opens the folder afresh because closedir closes the descriptor given to fdopendir, and dir_fd_
  // must stay open. It also gives each listing its own read position.
  int fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR *d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
  // readdir returns null both at the end and on an error, and only errno, cleared beforehand,
  // tells them apart.
  errno = 0;
  while (dirent *de = ::readdir(d))
    if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0)
      out.emplace_back(de->d_name);
  const bool ok = errno == 0;
  ::closedir(d);
  return ok;
}

} // namespace mirvo_data
