#include "platform/host/formats/drive_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/core/terminal_text.h"

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr const char *kTop = "C/";
constexpr const char *kDataFolder = "ZODIREDE";

void dos_stamp(const fs::path &p, zip::Entry &e) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return;
  const std::time_t t = st.st_mtime;
  std::tm local{};
  if (!::localtime_r(&t, &local) || local.tm_year < 80) return;
  e.dos_time =
      static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  e.dos_date = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                          local.tm_mday);
}

std::vector<std::string> split(const std::string &name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part); // "" after a folder's last '/'
  return parts;
}

bool same_letters(const std::string &a, const char *b) {
  const std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

bool safe_part(const std::string &p) {
  return !p.empty() && p != "." && p != ".." && p.find('\\') == std::string::npos &&
         p.find(':') == std::string::npos;
}

} // namespace

std::vector<zip::Entry> drive_entries(const fs::path &root) {
  std::vector<zip::Entry> entries;
  zip::Entry top;
  top.name = kTop;
  dos_stamp(root, top);
  entries.push_back(top);
  std::vector<fs::path> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename().string().starts_with(".")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path &p : paths) {
    zip::Entry e;
    e.name = kTop + p.lexically_relative(root).generic_string();
    dos_stamp(p, e);
    if (fs::is_directory(p)) {
      e.name += '/';
    } else if (fs::is_regular_file(p)) {
      std::ifstream in(p, std::ios::binary);
      e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      continue;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool as_drive(std::vector<zip::Entry> &entries, std::string &error) {
  // The names split into parts; a folder's last part is empty.
  std::vector<std::vector<std::string>> parts;
  for (const zip::Entry &e : entries) {
    if (e.name.front() == '/') {
      error =
          "this is not a drive folder: " + terminal_text::escaped(e.name) + " is an absolute path";
      return false;
    }
    parts.push_back(split(e.name));
  }
  // Where ZODIREDE is: at the top, or one folder down in every entry.
  auto data_at = [&](std::size_t level) {
    bool found = false;
    for (const auto &p : parts)
      if (p.size() > level + 1 && same_letters(p[level], kDataFolder)) found = true;
    return found;
  };
  std::size_t level = 0;
  if (!data_at(0)) {
    level = 1;
    const std::string first = parts.empty() ? std::string() : parts.front()[0];
    bool one_top = !parts.empty();
    for (const auto &p : parts)
      if (p[0] != first) one_top = false;
    if (!one_top || !data_at(1)) {
      error = "this is not a Mirvo drive folder: it has no ZODIREDE folder (a drive C: holds "
              "ZODIREDE\\KARTOTEK and ZODIREDE\\AGENDAS)";
      return false;
    }
  }
  std::vector<zip::Entry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto &p = parts[i];
    if (p.size() <= level + 1 || !same_letters(p[level], kDataFolder)) continue;
    std::string name;
    for (std::size_t k = level; k < p.size(); ++k) {
      const bool last = k + 1 == p.size();
      if (last && p[k].empty()) break; // a folder
      if (!safe_part(p[k])) {
        error = "this drive folder has an unsafe name: " + terminal_text::escaped(entries[i].name);
        return false;
      }
      name += (k == level ? "" : "/") + p[k];
    }
    zip::Entry e = std::move(entries[i]);
    e.name = name + (parts[i].back().empty() ? "/" : "");
    kept.push_back(std::move(e));
  }
  entries = std::move(kept);
  return true;
}

namespace {

// Writes the entries as a drive into the empty folder `into`.
bool write_drive(const fs::path &into, const std::vector<zip::Entry> &entries, std::string &error) {
  std::error_code ec;
  for (const zip::Entry &e : entries) {
    const fs::path target =
        into / fs::path(e.folder() ? e.name.substr(0, e.name.size() - 1) : e.name);
    fs::create_directories(e.folder() ? target : target.parent_path(), ec);
    if (ec) {
      error = "cannot make the folder for " + e.name + ": " + ec.message();
      return false;
    }
    if (e.folder()) continue;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(e.data.data()),
              static_cast<std::streamsize>(e.data.size()));
    out.close();
    if (!out) {
      error = "cannot write " + e.name;
      return false;
    }
  }
  for (const char *sub : {"KARTOTEK", "AGENDAS"}) {
    fs::create_directories(into / kDataFolder / sub, ec);
    if (ec) {
      error = std::string("cannot make ZODIREDE/") + sub + ": " + ec.message();
      return false;
    }
  }
  return true;
}

} // namespace

bool replace_drive(const fs::path &root, const std::vector<zip::Entry> &entries,
                   std::string &error) {
  // The new drive is written beside the old one first, so that a load that cannot be
  // written in whole leaves the old drive as it was; then the two change places.
  std::error_code ec;
  const fs::path loading = root.parent_path() / (root.filename().string() + ".loading");
  const fs::path old = root.parent_path() / (root.filename().string() + ".old");
  fs::remove_all(loading, ec);
  fs::remove_all(old, ec);
  if (!fs::create_directory(loading, ec) || !write_drive(loading, entries, error)) {
    if (error.empty()) error = "cannot make " + loading.string() + ": " + ec.message();
    fs::remove_all(loading, ec);
    return false;
  }
  // The host's own hidden files (the lock) stay with the folder.
  for (const auto &child : fs::directory_iterator(root, ec))
    if (child.path().filename().string().starts_with("."))
      fs::copy(child.path(), loading / child.path().filename(), fs::copy_options::recursive, ec);
  fs::rename(root, old, ec);
  if (ec) {
    error = "cannot move the old drive aside: " + ec.message();
    fs::remove_all(loading, ec);
    return false;
  }
  fs::rename(loading, root, ec);
  if (ec) {
    error = "cannot put the new drive in place: " + ec.message();
    std::error_code back;
    fs::rename(old, root, back);
    return false;
  }
  fs::remove_all(old, ec);
  return true;
}

} // namespace host
