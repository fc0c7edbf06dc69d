#include "mirvo_data/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/names.h"

namespace mirvo_data {

std::filesystem::path default_drive_folder() {
  const char *xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "mirvo" / "C";
  const char *home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) {
    const passwd *pw = ::getpwuid(::getuid());
    home = pw != nullptr ? pw->pw_dir : "";
  }
  return std::filesystem::path(home) / ".local" / "share" / "mirvo" / "C";
}

bool Drive::open(const std::filesystem::path &folder, std::string &error) {
  std::error_code ec;
  auto root = std::filesystem::canonical(folder, ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(root, ec)) {
    error = folder.string() + ": not a folder";
    return false;
  }
  root_ = root;
  return true;
}

// The real path of p when it lies inside the drive folder.
std::optional<std::filesystem::path> Drive::inside(const std::filesystem::path &p) const {
  std::error_code ec;
  auto real = std::filesystem::canonical(p, ec);
  if (ec) return std::nullopt;
  auto rel = real.lexically_relative(root_);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return real;
}

namespace {

// A folder entry's name as DOS sees it, its host name and its kind as the folder's listing
// gives it (DT_UNKNOWN where the file system does not say).
struct Named {
  std::string dos_name, host_name;
  unsigned char type = DT_UNKNOWN;
};

// The entries of a folder that show as a DOS name, in the program's order: by DOS name, and
// among host names of one DOS name the exact upper-case one first, then byte order. Only
// the folder's names are read, once; `wanted` keeps only the entries of that DOS name.
bool named_entries(const std::filesystem::path &dir, const std::string *wanted,
                   std::vector<Named> &found) {
  DIR *d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent *de = ::readdir(d))
    if (auto name = dos::names::from_host(de->d_name); name && (!wanted || *name == *wanted))
      found.push_back(Named{*name, de->d_name, de->d_type});
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const Named &a, const Named &b) {
    if (a.dos_name != b.dos_name) return a.dos_name < b.dos_name;
    const bool ax = a.host_name == dos::names::to_host(a.dos_name);
    const bool bx = b.host_name == dos::names::to_host(b.dos_name);
    if (ax != bx) return ax;
    return a.host_name < b.host_name;
  });
  return true;
}

// The kind of an entry: the listing's, or one look at the entry itself (never through a
// link) where the listing does not say.
unsigned char kind_of(const std::filesystem::path &path, unsigned char listed) {
  if (listed != DT_UNKNOWN) return listed;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return DT_UNKNOWN;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  if (S_ISREG(st.st_mode)) return DT_REG;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  return DT_UNKNOWN;
}

} // namespace

std::vector<DirEntry> Drive::list(const std::filesystem::path &dir) const {
  std::vector<Named> found;
  if (!named_entries(dir, nullptr, found))
    unlisted.push_back(dir.string() + ": " + std::strerror(errno));
  std::vector<DirEntry> out;
  for (const Named &n : found) {
    // As in the program, no link is followed (not even one that stays inside), and only
    // regular files and folders are seen.
    const std::filesystem::path path = dir / n.host_name;
    const unsigned char kind = kind_of(path, n.type);
    if (kind == DT_LNK) {
      ++refused_links;
      continue;
    }
    if (kind != DT_REG && kind != DT_DIR) continue;
    if (!out.empty() && out.back().dos_name == n.dos_name) {
      if (kind == DT_REG)
        twins.insert(path.string() + " (the drive shows " + out.back().host_path.string() + ")");
      continue;
    }
    out.push_back(DirEntry{n.dos_name, path, kind == DT_DIR});
  }
  return out;
}

std::optional<DirEntry> Drive::find(const std::filesystem::path &dir,
                                    const std::string &dos_name) const {
  auto canon = dos::names::canonical(dos_name);
  if (!canon) return std::nullopt;
  std::vector<Named> found;
  if (!named_entries(dir, &*canon, found)) {
    unlisted.push_back(dir.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // The first of the name that is a file or a folder, as list() takes it.
  for (const Named &n : found) {
    const std::filesystem::path path = dir / n.host_name;
    const unsigned char kind = kind_of(path, n.type);
    if (kind == DT_REG || kind == DT_DIR) return DirEntry{n.dos_name, path, kind == DT_DIR};
  }
  return std::nullopt;
}

std::optional<std::filesystem::path>
Drive::find_dir(const std::vector<std::string> &components) const {
  std::filesystem::path dir = root_;
  for (const std::string &c : components) {
    auto e = find(dir, c);
    if (!e || !e->is_dir) return std::nullopt;
    dir = e->host_path;
  }
  return dir;
}

bool Drive::read(const std::filesystem::path &file, std::uint64_t limit, FileBytes &out,
                 std::string &error) {
  // O_NOATIME keeps even the access time as it was, where the owner allows it.
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(file.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(file.c_str(), flags);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return false;
  }
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.mtime = static_cast<std::int64_t>(st.st_mtime);
  out.bytes.assign(static_cast<std::size_t>(std::min(out.size, limit)), 0);
  std::size_t got = 0;
  while (got < out.bytes.size()) {
    ssize_t n =
        ::pread(fd, out.bytes.data() + got, out.bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break; // the file shrank meanwhile
    got += static_cast<std::size_t>(n);
  }
  out.bytes.resize(got);
  ::close(fd);
  return true;
}

} // namespace mirvo_data
