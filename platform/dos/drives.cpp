// Setting up the stand-in: drives, the default data folder, the lock per data folder and
// fault injection.
#include "platform/dos/drives.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/idle.h"
#include "platform/dos/dos.h"
#include "platform/dos/state.h"

namespace dos {
namespace {

using detail::g_dos;

// Both 'c' and 'C' give 2. Anything but a letter throws, so callers can index the drive table with
// the result unchecked.
int drive_index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z')
    throw std::invalid_argument(std::string("not a drive letter: ") + letter);
  return letter - 'A';
}

// The lock files held by this process. They belong to the process, not to the DOS state,
// so reset() leaves them alone.
std::vector<int> &held_locks() {
  // Closing a descriptor releases its lock, so each one stays here, open, for as long as its
  // folder is to be guarded.
  static std::vector<int> fds;
  return fds;
}

} // namespace

void reset() {
  // This must come before the state is replaced, because the open handles and their unwritten
  // bytes live in that state.
  detail::drop_file_handles(true); // as at the end of a program: what was written is kept
  g_dos = detail::State{};
  g_regs = Registers{};
  // The hook returns nothing, so a failed flush is not reported here; flush_dirty marks the
  // handles on that file instead, and later calls on them see the fault.
  idle::set_before_wait([] { detail::flush_dirty(); });
}

void map_drive(char letter, const std::filesystem::path &folder) {
  int index = drive_index(letter);
  // Throws when the folder does not exist. The result is absolute, so a later change of working
  // directory does not move the drive; a plain file also passes, hence the check that follows.
  std::filesystem::path root = std::filesystem::canonical(folder);
  if (!std::filesystem::is_directory(root))
    throw std::filesystem::filesystem_error("not a folder", folder,
                                            std::make_error_code(std::errc::not_a_directory));
  g_dos.drives[index].root = root.string();
}

void set_current_drive(char letter) {
  g_dos.current_drive = drive_index(letter);
}

std::filesystem::path default_data_folder() {
  std::filesystem::path base;
  const char *xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') { // relative values are to be ignored
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    if (!home || !home[0]) {
      // Without a usable HOME the password database supplies the home folder.
      const passwd *pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0]) throw std::runtime_error("no home folder for the data folder");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  std::filesystem::path c = base / "mirvo" / "C";
  // The subfolders are made just when C itself is new; an existing folder is returned as it
  // stands.
  if (!std::filesystem::exists(c)) {
    std::filesystem::create_directories(c);
    std::string error;
    make_data_directories(c, error);
  }
  return c;
}

namespace {

// The entry of `folder` whose name is `name` without regard to case, as DOS finds it;
// `folder / name` when there is none.
std::filesystem::path entry_named(const std::filesystem::path &folder, const std::string &name) {
  // Only the entry's name is folded, so the name searched for must already be in capitals.
  auto upper = [](std::string t) {
    for (char &c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
  };
  // With an error code, a folder that cannot be opened lists as empty instead of throwing, and the
  // plain joined path is returned.
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
    if (upper(entry.path().filename().string()) == name) return entry.path();
  return folder / name;
}

} // namespace

std::vector<std::string> make_data_directories(const std::filesystem::path &folder,
                                               std::string &error) {
  std::vector<std::string> made;
  error.clear();
  const std::filesystem::path top = entry_named(folder, "ZODIREDE");
  for (const char *name : {"KARTOTEK", "AGENDAS"}) {
    std::filesystem::path path = top;
    // Asked again on each pass, as the first may have just created it: in an empty folder, that
    // pass makes ZODIREDE and KARTOTEK together, and the second then looks for AGENDAS inside.
    if (std::filesystem::is_directory(top))
      path = entry_named(top, name);
    else
      path /= name;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) continue;
    std::filesystem::create_directories(path, ec);
    if (ec) {
      // Stops at the first failure, but still returns the folders made before it.
      error = "cannot make " + path.string() + ": " + ec.message();
      return made;
    }
    made.push_back(std::string("ZODIREDE\\") + name);
  }
  return made;
}

bool lock_drive(const std::filesystem::path &folder, std::string &message) {
  message.clear();
  std::string path = (folder / kLockFileName).string();
  bool writable = true;
  // O_NOFOLLOW refuses a symbolic link in place of the lock file. O_CLOEXEC keeps a program
  // started from here from inheriting the descriptor, which would hold the lock beyond this
  // process.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // flock works on a read-only descriptor too, so an existing lock file is still honoured; just
  // the process id cannot be recorded.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true; // read-only and never locked: nothing to guard
  }
  if (fd < 0) {
    message = "cannot lock the data folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  // The lock belongs to this open of the file, so locking the same folder twice within one process
  // is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, since pread and close may overwrite errno.
    int err = errno;
    char pid[32] = {};
    ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    if (err == EWOULDBLOCK) {
      std::string who = n > 0 ? std::string(pid, static_cast<std::size_t>(n)) : std::string();
      while (!who.empty() && (who.back() == '\n' || who.back() == ' '))
        who.pop_back();
      message = "the data folder " + folder.string() + " is in use by another Mirvo" +
                (who.empty() ? std::string() : " (process " + who + ")") + "; end that one first";
    } else {
      message = "cannot lock the data folder " + folder.string() + ": " + std::strerror(err);
    }
    return false;
  }
  if (writable) {
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter number would leave old digits behind: "678\n" written over
    // "12345\n" would read as 678 followed by a stray 5.
    if (::ftruncate(fd, 0) == 0) {
      ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
      (void)ignored; // the number only makes the message clearer
    }
  }
  held_locks().push_back(fd);
  return true;
}

void unlock_drives() {
  detail::flush_dirty(); // before another program may take the folders
  for (int fd : held_locks())
    ::close(fd);
  // Forgotten once closed, so that a second call cannot close an unrelated file that has since
  // been given the same number.
  held_locks().clear();
}

void fail_call(std::uint8_t function, int nth, std::uint16_t code) {
  g_dos.faults.push_back(detail::Fault{function, nth, 0, false, code});
  // Makes the inline read and write step aside, so that these calls also go through int21 instead
  // of bypassing the fault.
  g_dos.armed = true;
}

void fail_every_call(std::uint8_t function, int nth, std::uint16_t code) {
  g_dos.faults.push_back(detail::Fault{function, nth, 0, true, code});
  g_dos.armed = true;
}

void short_write(int nth, std::uint16_t bytes_written) {
  g_dos.short_writes.push_back(detail::ShortWrite{nth, 0, bytes_written});
  g_dos.armed = true;
}

void crash_at_call(int nth) {
  g_dos.crash_at = nth;
  // Restarts the count, so nth is measured from this call even when a crash point was set before.
  g_dos.calls_since_crash_armed = 0;
  g_dos.armed = true;
}

void set_drive_read_only(char letter, bool read_only) {
  // Needs no arming: the inline paths serve handles already open, and those keep working on a
  // read-only drive.
  g_dos.drives[drive_index(letter)].read_only = read_only;
}

void set_free_space(std::int64_t bytes) {
  g_dos.free_bytes = bytes < 0 ? -1 : bytes;
  // Zero is a limit too, a disk already full. Lifting the limit leaves armed set, because other
  // faults may still depend on it.
  if (bytes >= 0) g_dos.armed = true;
}

void clear_faults() {
  g_dos.free_bytes = -1;
  g_dos.faults.clear();
  g_dos.short_writes.clear();
  g_dos.crash_at = 0;
  // The inline paths may run again, now that the faults, short writes, crash point and space limit
  // are all gone.
  g_dos.armed = false;
  for (auto &d : g_dos.drives)
    d.read_only = false;
}

int calls_made() {
  // Includes the reads and writes done inline, which transferred counts.
  return g_dos.calls;
}

} // namespace dos
