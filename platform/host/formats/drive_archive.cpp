#include "platform/host/formats/drive_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "platform/core/terminal_text.h"
#include "platform/dos/names.h"

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr const char *kTop = "C/";
constexpr const char *kDataFolder = "ZODIREDE";
constexpr std::size_t kDeepestDrive = 2; // ZODIREDE in the folder above the drive's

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

namespace {

// The DOS names of a kept file's or folder's parts below the top ("ZODIREDE", "KARTOTEK",
// "STANDARD.NDX"), when it is one that a drive holds: the folders ZODIREDE, KARTOTEK, AGENDAS
// and ARKIV, the card files' INFOFILE and N.DTA, N.NDX, N.FRE, N.TMP, the agendas' month
// files and settings (eight digits), the archive's months. Nothing for anything else.
std::optional<std::vector<std::string>> drive_file(const std::vector<std::string> &parts,
                                                   bool folder) {
  std::vector<std::string> dos;
  for (const std::string &p : parts) {
    auto name = dos::names::from_host(p);
    if (!name) return std::nullopt;
    dos.push_back(*name);
  }
  if (dos.empty() || dos[0] != kDataFolder) return std::nullopt;
  if (dos.size() == 1) return folder ? std::optional(dos) : std::nullopt;
  if (dos[1] != "KARTOTEK" && dos[1] != "AGENDAS" && dos[1] != "ARKIV") return std::nullopt;
  if (dos.size() == 2) return folder ? std::optional(dos) : std::nullopt;
  if (dos.size() != 3 || folder) return std::nullopt;
  const std::string &f = dos[2];
  auto digits = [](std::string_view d, std::size_t n) {
    return d.size() == n && std::all_of(d.begin(), d.end(), ::isdigit);
  };
  if (dos[1] == "AGENDAS") return digits(f, 8) ? std::optional(dos) : std::nullopt;
  if (dos[1] == "ARKIV") // moved months, a second one of a name with .001, .002, ...
    return digits(std::string_view(f).substr(0, 8), 8) &&
                   (f.size() == 8 || (f[8] == '.' && digits(std::string_view(f).substr(9), 3)))
               ? std::optional(dos)
               : std::nullopt;
  if (f == "INFOFILE") return dos;
  const auto dot = f.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string ext = f.substr(dot + 1);
  return ext == "DTA" || ext == "NDX" || ext == "FRE" || ext == "TMP" ? std::optional(dos)
                                                                      : std::nullopt;
}

// Which of two spellings of one DOS path the drive shows: part by part, the exact
// upper-case spelling first, then the first in byte order (as DOS finds them).
bool shown_before(const std::vector<std::string> &a, const std::vector<std::string> &b,
                  const std::vector<std::string> &dos) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const std::string exact = dos::names::to_host(dos[i]);
    if ((a[i] == exact) != (b[i] == exact)) return a[i] == exact;
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

} // namespace

bool drive_names(const std::vector<std::string> &names, std::vector<std::string> &kept,
                 std::string &error) {
  kept.assign(names.size(), std::string());
  // The names split into parts; a folder's last part is empty. Every name is looked at,
  // also those outside the drive, so that a hostile one is named as what it is.
  std::vector<std::vector<std::string>> parts;
  for (const std::string &n : names) {
    if (n.empty() || n.front() == '/') {
      error = "this is not a drive folder: " + terminal_text::escaped(n) + " is an absolute path";
      return false;
    }
    parts.push_back(split(n));
    const auto &p = parts.back();
    for (std::size_t k = 0; k < p.size(); ++k)
      if (!safe_part(p[k]) && !(k + 1 == p.size() && p[k].empty())) {
        error = "this has an unsafe name: " + terminal_text::escaped(n);
        return false;
      }
  }
  // Where ZODIREDE is: at the top, in one folder (the drive's, C), or in one folder of one
  // folder (the folder above the drive's). Each level with one place only.
  std::size_t level = 0;
  std::vector<std::string> prefix;
  bool found = false;
  for (; level <= kDeepestDrive; ++level) {
    std::vector<std::vector<std::string>> places;
    for (const auto &p : parts) {
      if (p.size() <= level + 1 || !same_letters(p[level], kDataFolder)) continue;
      std::vector<std::string> place(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(level));
      if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    if (places.size() > 1) {
      std::string list;
      for (const auto &place : places) {
        std::string name;
        for (const std::string &part : place)
          name += terminal_text::escaped(part) + "/";
        list += (list.empty() ? "" : ", ") + name;
      }
      error = "this holds more than one drive (" + list + "); load one of them";
      return false;
    }
    if (places.size() == 1) {
      prefix = places.front();
      found = true;
      break;
    }
  }
  if (!found) {
    error = "this is not a Mirvo drive folder: it has no ZODIREDE folder (a drive C: holds "
            "ZODIREDE\\KARTOTEK and ZODIREDE\\AGENDAS)";
    return false;
  }
  auto in_drive = [&](const std::vector<std::string> &p) {
    return p.size() > level + 1 && same_letters(p[level], kDataFolder) &&
           std::equal(prefix.begin(), prefix.end(), p.begin());
  };
  // Each DOS path once: the entry whose spelling the drive would show.
  std::map<std::vector<std::string>, std::size_t> shown;
  std::vector<std::vector<std::string>> below(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto &p = parts[i];
    if (!in_drive(p)) continue;
    for (std::size_t k = level; k < p.size(); ++k) {
      if (k + 1 == p.size() && p[k].empty()) break; // a folder
      below[i].push_back(p[k]);
    }
    const auto dos = drive_file(below[i], p.back().empty());
    if (!dos) continue; // not a file of a drive: left behind
    auto [it, fresh] = shown.try_emplace(*dos, i);
    if (!fresh && shown_before(below[i], below[it->second], *dos)) it->second = i;
  }
  // The spelling the drive shows of each folder, and a file kept only in that one.
  std::map<std::vector<std::string>, std::vector<std::string>> folder_spelling;
  for (const auto &[dos, i] : shown) {
    const std::size_t folders = parts[i].back().empty() ? dos.size() : dos.size() - 1;
    for (std::size_t depth = 1; depth <= folders; ++depth) {
      const std::vector<std::string> dos_folder(dos.begin(), dos.begin() + depth);
      const std::vector<std::string> spelled(below[i].begin(), below[i].begin() + depth);
      auto [f, fresh] = folder_spelling.try_emplace(dos_folder, spelled);
      if (!fresh && shown_before(spelled, f->second, dos_folder)) f->second = spelled;
    }
  }
  for (const auto &[dos, i] : shown) {
    bool in_shown_folders = true;
    for (std::size_t depth = 1;
         depth < dos.size() || (depth == dos.size() && parts[i].back().empty()); ++depth) {
      const std::vector<std::string> dos_folder(dos.begin(), dos.begin() + depth);
      const std::vector<std::string> spelled(below[i].begin(), below[i].begin() + depth);
      if (folder_spelling[dos_folder] != spelled) in_shown_folders = false;
    }
    if (!in_shown_folders) continue;
    std::string name;
    for (const std::string &part : below[i])
      name += (name.empty() ? "" : "/") + part;
    kept[i] = name + (parts[i].back().empty() ? "/" : "");
  }
  bool tool_folder = false;
  for (const auto &[dos, i] : shown)
    if (!kept[i].empty() && dos.size() >= 2) tool_folder = true; // KARTOTEK or AGENDAS
  if (!tool_folder) {
    error = "this is not a Mirvo drive folder: its ZODIREDE folder holds neither KARTOTEK (the "
            "card files) nor AGENDAS (the agendas)";
    return false;
  }
  return true;
}

bool as_drive(std::vector<zip::Entry> &entries, std::string &error) {
  std::vector<std::string> names, kept_names;
  for (const zip::Entry &e : entries)
    names.push_back(e.name);
  if (!drive_names(names, kept_names, error)) return false;
  std::vector<zip::Entry> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (kept_names[i].empty()) continue;
    zip::Entry e = std::move(entries[i]);
    e.name = kept_names[i];
    kept.push_back(std::move(e));
  }
  entries = std::move(kept);
  return true;
}

bool read_drive_archive(std::span<const std::uint8_t> bytes, std::vector<zip::Entry> &entries,
                        std::string &error) {
  // The names first, so that only the files a drive holds are ever unpacked.
  auto unusable = [&] {
    error = "This is not a usable zip file: " + error + ".";
    return false;
  };
  auto no_drive = [&] {
    error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
    return false;
  };
  std::vector<std::string> names;
  std::vector<zip::Entry> none;
  if (!zip::read(bytes, none, error, kDriveLimits, [&](const std::string &name) {
        names.push_back(name);
        return false;
      }))
    return unusable();
  std::vector<std::string> kept;
  if (!drive_names(names, kept, error)) return no_drive();
  std::size_t next = 0;
  if (!zip::read(bytes, entries, error, kDriveLimits,
                 [&](const std::string &) { return !kept[next++].empty(); }))
    return unusable();
  return as_drive(entries, error) || no_drive();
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
