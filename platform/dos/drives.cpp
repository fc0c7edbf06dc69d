// Setting up the stand-in: drives, the default data folder, the lock per data folder and
// fault injection.
#include "platform/dos/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_folders.h"
#include "platform/dos/names.h"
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

namespace detail {
void close_drives() {
  for (Drive &d : g_dos.drives) {
    if (d.root_fd >= 0) ::close(d.root_fd);
    d.root_fd = -1;
  }
}
} // namespace detail

void reset() {
  detail::drop_file_handles(true); // as at the end of a program: what was written is kept
  detail::close_drives();
  g_dos = detail::State{};
  g_regs = Registers{};
}

void flush_before_wait() {
  detail::flush_dirty();
}

void map_drive(char letter, const std::filesystem::path &folder) {
  int index = drive_index(letter);
  std::filesystem::path root = std::filesystem::canonical(folder);
  if (!std::filesystem::is_directory(root))
    throw std::filesystem::filesystem_error("not a folder", folder,
                                            std::make_error_code(std::errc::not_a_directory));
  const int fd = detail::host_folders::open_root(root.string());
  if (fd < 0)
    throw std::filesystem::filesystem_error("cannot open the folder", folder,
                                            std::error_code(errno, std::generic_category()));
  detail::Drive &drive = g_dos.drives[index];
  if (drive.root_fd >= 0) ::close(drive.root_fd);
  drive.root = root.string();
  drive.root_fd = fd;
}

void set_current_drive(char letter) {
  g_dos.current_drive = drive_index(letter);
}

std::filesystem::path default_data_folder() {
  const std::filesystem::path c = default_data_folder_path();
  if (!std::filesystem::exists(c)) {
    std::filesystem::create_directories(c);
    std::string error;
    make_data_directories(c, error);
  }
  return c;
}

std::filesystem::path default_data_folder_path() {
  std::filesystem::path base;
  const char *xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') { // relative values are to be ignored
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    if (!home || !home[0]) {
      const passwd *pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !home[0]) throw std::runtime_error("no home folder for the data folder");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / "mirvo" / "C";
}

namespace {

namespace hf = detail::host_folders;

// The folder of `dir` that DOS finds as `name` (a real folder under any spelling, the exact
// upper-case one first), opened beneath `dir`. Otherwise an empty Fd, with `link` the host
// name of a link or `other` of a file that holds the name.
hf::Fd find_folder(const hf::Fd &dir, const std::string &name, std::string &link,
                   std::string &other, std::string &spelled) {
  std::vector<std::string> spellings;
  hf::Fd readable(::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (DIR *d = readable ? ::fdopendir(readable.get()) : nullptr) {
    readable.release(); // closedir closes it
    while (dirent *de = ::readdir(d))
      if (names::from_host(de->d_name) == name) spellings.emplace_back(de->d_name);
    ::closedir(d);
  }
  std::sort(spellings.begin(), spellings.end(), [&](const std::string &a, const std::string &b) {
    if ((a == name) != (b == name)) return a == name;
    return a < b;
  });
  for (const std::string &host_name : spellings) {
    struct stat st {};
    if (::fstatat(dir.get(), host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      spelled = host_name;
      return hf::open_folder(dir.get(), host_name);
    }
    if (S_ISLNK(st.st_mode) && link.empty()) link = host_name;
    if (!S_ISLNK(st.st_mode) && other.empty()) other = host_name;
  }
  return hf::Fd();
}

// The folder `name` of `dir`, made when there is none; `made` says whether it was, and
// `spelled` is its host name.
hf::Fd folder_made(const hf::Fd &dir, const std::string &shown_path, const std::string &name,
                   bool &made, std::string &spelled, std::string &error) {
  made = false;
  spelled = name;
  std::string link, other;
  if (hf::Fd found = find_folder(dir, name, link, other, spelled)) return found;
  if (!link.empty()) {
    error = shown_path + link + " is a link; Mirvo does not follow links in its data folder, " +
            "so it keeps no card files or agendas there";
    return hf::Fd();
  }
  if (!other.empty()) {
    error = "cannot make " + shown_path + name + ": " + other + " is there and is not a folder";
    return hf::Fd();
  }
  if (::mkdirat(dir.get(), name.c_str(), 0777) != 0) {
    error = "cannot make " + shown_path + name + ": " + std::strerror(errno);
    return hf::Fd();
  }
  hf::Fd opened = hf::open_folder(dir.get(), name);
  if (!opened) error = "cannot open " + shown_path + name + ": " + std::strerror(errno);
  made = static_cast<bool>(opened);
  return opened;
}

} // namespace

std::vector<std::string> make_data_directories(const std::filesystem::path &folder,
                                               std::string &error) {
  std::vector<std::string> made;
  error.clear();
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(folder, ec);
  hf::Fd root_fd(ec ? -1 : hf::open_root(root.string()));
  if (!root_fd) {
    error = "cannot open the data folder " + folder.string() + ": " +
            (ec ? ec.message() : std::string(std::strerror(errno)));
    return made;
  }
  const std::string shown = root.string() + "/";
  bool top_made = false;
  std::string top_name, sub_name;
  hf::Fd top = folder_made(root_fd, shown, "ZODIREDE", top_made, top_name, error);
  if (!top) return made;
  for (const char *name : {"KARTOTEK", "AGENDAS"}) {
    bool sub_made = false;
    hf::Fd sub = folder_made(top, shown + top_name + "/", name, sub_made, sub_name, error);
    if (!sub) return made;
    if (sub_made) made.push_back(std::string("ZODIREDE\\") + name);
  }
  return made;
}

namespace {

// The alarm service holds the lock only for its short writes, and names itself in the lock
// file while it does: a start in that moment waits for it (a few seconds at most) rather
// than refusing. A tenth of a second is given to any holder, for the moment between the
// service's lock and its name. True once the lock is taken.
bool wait_out_alarm_service(int fd) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  for (;;) {
    if (errno != EWOULDBLOCK) return false;
    char text[64] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const bool service =
        n > 0 && std::string_view(text, static_cast<std::size_t>(n)).find(kAlarmServiceName) !=
                     std::string_view::npos;
    const auto waited = clock::now() - start;
    if (waited > (service ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(100)))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  }
}

} // namespace

int hold_drive_lock(const std::filesystem::path &folder) {
  const std::string path = (folder / kLockFileName).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return kLockUnavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? kLockBusy : kLockUnavailable;
  }
  const std::string text = std::to_string(::getpid()) + " " + kAlarmServiceName + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t ignored = ::pwrite(fd, text.data(), text.size(), 0);
    (void)ignored; // the name only lets a start wait rather than refuse
  }
  return fd;
}

void release_drive_lock(int fd) {
  if (fd < 0) return;
  detail::flush_dirty(); // before a Mirvo may take the folder
  ::close(fd);
}

std::vector<std::string> case_twins(const std::filesystem::path &folder) {
  std::vector<std::string> notes;
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(folder, ec);
  hf::Fd root_fd(ec ? -1 : hf::open_root(root.string()));
  if (!root_fd) return notes;
  std::string link, other, top_name, sub_name;
  hf::Fd top = find_folder(root_fd, "ZODIREDE", link, other, top_name);
  if (!top) return notes;
  for (const char *name : {"KARTOTEK", "AGENDAS"}) {
    hf::Fd sub = find_folder(top, name, link, other, sub_name);
    if (!sub) continue;
    // Every entry by the DOS name it shows as; of names shown by more than one, the regular
    // files (a folder of thousands of month files costs one reading).
    std::map<std::string, std::vector<std::string>> by_dos_name;
    hf::Fd readable(::openat(sub.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (DIR *d = readable ? ::fdopendir(readable.get()) : nullptr) {
      readable.release(); // closedir closes it
      while (dirent *de = ::readdir(d))
        if (auto dos_name = names::from_host(de->d_name))
          by_dos_name[*dos_name].emplace_back(de->d_name);
      ::closedir(d);
    }
    const std::string where = top_name + "/" + sub_name + "/";
    for (auto &[dos_name, spellings] : by_dos_name) {
      if (spellings.size() < 2) continue;
      std::erase_if(spellings, [&](const std::string &host_name) {
        struct stat st {};
        return ::fstatat(sub.get(), host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
               !S_ISREG(st.st_mode);
      });
      if (spellings.size() < 2) continue;
      const std::string exact = names::to_host(dos_name);
      std::sort(spellings.begin(), spellings.end(),
                [&](const std::string &a, const std::string &b) {
                  if ((a == exact) != (b == exact)) return a == exact;
                  return a < b;
                });
      for (std::size_t i = 1; i < spellings.size(); ++i)
        notes.push_back(where + spellings[i] + " is " + where + spellings[0] +
                        " in another letter case: Mirvo uses " + spellings[0] +
                        " and never reads it, and deleting or replacing that file removes it");
    }
  }
  return notes;
}

bool lock_drive(const std::filesystem::path &folder, std::string &message) {
  message.clear();
  std::string path = (folder / kLockFileName).string();
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return true; // read-only and never locked: nothing to guard
  }
  if (fd < 0) {
    message = "cannot lock the data folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !wait_out_alarm_service(fd)) {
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
