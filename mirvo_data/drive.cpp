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

std::vector<DirEntry> Drive::list(const std::filesystem::path &dir) const {
  // Several host names can show as one DOS name; as in the program, the exact upper-case
  // name wins, then the first in byte order.
  std::vector<std::pair<std::string, std::string>> found; // DOS name, host name
  if (DIR *d = ::opendir(dir.c_str())) {
    while (dirent *de = ::readdir(d))
      if (auto name = dos::names::from_host(de->d_name)) found.emplace_back(*name, de->d_name);
    ::closedir(d);
  } else {
    unlisted.push_back(dir.string() + ": " + std::strerror(errno));
  }
  std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
    if (a.first != b.first) return a.first < b.first;
    const bool ax = a.second == dos::names::to_host(a.first);
    const bool bx = b.second == dos::names::to_host(b.first);
    if (ax != bx) return ax;
    return a.second < b.second;
  });
  std::vector<DirEntry> out;
  for (const auto &[dos_name, host_name] : found) {
    // As in the program, no link is followed (not even one that stays inside), and only
    // regular files and folders are seen.
    struct stat st {};
    const std::filesystem::path path = dir / host_name;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      ++refused_links;
      continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    if (!out.empty() && out.back().dos_name == dos_name) {
      if (S_ISREG(st.st_mode))
        twins.insert(path.string() + " (the drive shows " + out.back().host_path.string() + ")");
      continue;
    }
    out.push_back(DirEntry{dos_name, path, S_ISDIR(st.st_mode)});
  }
  return out;
}

std::optional<DirEntry> Drive::find(const std::filesystem::path &dir,
                                    const std::string &dos_name) const {
  auto canon = dos::names::canonical(dos_name);
  if (!canon) return std::nullopt;
  for (DirEntry &e : list(dir))
    if (e.dos_name == *canon) return e;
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
