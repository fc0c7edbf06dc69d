/*
 * Reads and writes what a sync keeps on disk: the state of a pair, the list of pairs, and the item
 * files of a vdir. State and pair list are written whole under a temporary name and then renamed
 * over the old file. Item files are staged one by one by VdirWriter and get their real names
 * together in finish(), so open, put and finish must be called in that order. Failures come back
 * as false with a message in error, and a state file or pair list that does not exist counts as
 * empty, not as a failure.
 */
#include "mirvo_data/sync/pair_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "mirvo_data/sync/sync.h"

namespace mirvo_data::sync {

namespace fs = std::filesystem;

namespace {

// Compared exactly with the first line on reading, so changing this text makes existing state
// files unreadable.
constexpr char kStateHeader[] = "mirvo-sync-state 1";

bool read_plain(const fs::path &path, std::uint64_t limit, std::string &text, std::string &error) {
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
  // from waiting on a pipe without a writer. The type and size checks then use the open
  // descriptor, so they concern the very file that is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a plain file";
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    error = "longer than " + std::to_string(limit >> 20) + " MiB";
    return false;
  }
  text.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    // The file shrank after its size was taken; the text is cut to what was read. Bytes added
    // after the size check are not read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  ::close(fd);
  return true;
}

} // namespace

// [SECTION] State

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would index before the digits table.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The reverse of hex(), taking lower case digits only. Empty text gives an empty string, not
// nullopt, which read_state needs for an empty content field.
std::optional<std::string> unhex(const std::string &text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int a = value(text[i]), b = value(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

// Takes copies so it can sort them: the order of entries does not matter, but duplicates do count.
bool same_entries(std::vector<StateEntry> a, std::vector<StateEntry> b) {
  auto less = [](const StateEntry &x, const StateEntry &y) {
    return std::tie(x.key, x.place, x.content) < std::tie(y.key, y.place, y.content);
  };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  return a == b;
}

std::string state_file_name(const std::string &what, const std::string &name8) {
  // Hex keeps characters such as a slash out of the file name: "a/b" becomes "612f62".
  return what + "-" + hex(name8) + ".state";
}

bool read_state(const fs::path &file, std::vector<StateEntry> &entries, std::string &vdir,
                std::string &error) {
  entries.clear();
  vdir.clear();
  std::string text;
  struct stat st {};
  // lstat looks at the link itself, so a dangling symbolic link is not taken for a missing file;
  // read_plain then refuses it.
  if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
  if (!read_plain(file, 256ull << 20, text, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != kStateHeader) {
        error = file.string() + ": not a sync state file";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    // Cannot be confused with an entry, because "v" is not a hex digit.
    if (line.rfind("vdir ", 0) == 0) {
      auto path = unhex(line.substr(5));
      if (!path) {
        error = file.string() + ":" + std::to_string(number) + ": a damaged line";
        return false;
      }
      vdir = *path;
      continue;
    }
    std::istringstream fields(line);
    std::string k, p, c, rest;
    fields >> k >> p >> c;
    auto key = unhex(k), place = unhex(p), content = unhex(c);
    // Key and place must be present, content may be empty, and a fourth field is refused. On
    // failure, entries still holds the lines read before the damaged one, so it must not be used.
    if (!key || !place || !content || key->empty() || place->empty() || (fields >> rest)) {
      error = file.string() + ":" + std::to_string(number) + ": a damaged line";
      return false;
    }
    entries.push_back(StateEntry{*key, *place, *content});
  }
  if (number == 0) {
    // An empty file is an error although a missing one is not; otherwise a truncated state would
    // pass for a first sync.
    error = file.string() + ": empty (a sync state file has a first line)";
    return false;
  }
  return true;
}

bool write_state(const fs::path &folder, const std::string &name,
                 const std::vector<StateEntry> &entries, const std::string &vdir,
                 std::string &error) {
  std::string text = std::string(kStateHeader) + "\nvdir " + hex(vdir) + "\n";
  for (const StateEntry &e : entries)
    text += hex(e.key) + " " + hex(e.place) + " " + hex(e.content) + "\n";
  FolderWriter w;
  if (!w.open(folder, error)) return false;
  const std::string temp = ".new-" + name;
  const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
  // The chain stops at the first failure, so a failed write never reaches the rename and the old
  // state stays in place.
  return w.write_new(temp, {p, text.size()}, error) && w.rename(temp, name, error) && w.sync(error);
}

// [SECTION] Pairs

bool read_pairs(const fs::path &file, std::vector<Pair> &pairs, std::string &error) {
  pairs.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return true;
    error = file.string() + ": cannot be read";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first blank ends the kind and the first tab ends the name, so names may hold blanks. In
    // "agenda My Work<tab>/cal" the blank is at 6 and the tab at 14, which gives the 7 characters
    // "My Work".
    const std::size_t blank = line.find(' '), tab = line.find('\t');
    Pair p;
    if (blank == std::string::npos || tab == std::string::npos || tab < blank) {
      error = file.string() + ":" + std::to_string(number) + ": not \"agenda|cards NAME<tab>VDIR\"";
      return false;
    }
    p.what = line.substr(0, blank);
    p.name = line.substr(blank + 1, tab - blank - 1);
    p.vdir = line.substr(tab + 1);
    if ((p.what != "agenda" && p.what != "cards") || p.name.empty() || p.vdir.empty()) {
      error = file.string() + ":" + std::to_string(number) + ": not \"agenda|cards NAME<tab>VDIR\"";
      return false;
    }
    pairs.push_back(p);
  }
  return true;
}

bool write_pairs(const fs::path &folder, const std::vector<Pair> &pairs, std::string &error) {
  // The leading # makes read_pairs skip this line. Nothing below is escaped, so a name must hold
  // no tab or line break, and a path no line break.
  std::string text = "# mirvo-data sync: agenda|cards NAME<tab>VDIR\n";
  for (const Pair &p : pairs)
    text += p.what + " " + p.name + "\t" + p.vdir + "\n";
  FolderWriter w;
  if (!w.open(folder, error)) return false;
  const std::string temp = std::string(".new-") + kPairsFile;
  const auto *b = reinterpret_cast<const std::uint8_t *>(text.data());
  return w.write_new(temp, {b, text.size()}, error) && w.rename(temp, kPairsFile, error) &&
         w.sync(error);
}

// [SECTION] Vdir

bool vdir_items(const fs::path &vdir, const std::string &ext, std::vector<std::string> &names,
                std::string &error) {
  names.clear();
  FolderWriter folder;
  if (!folder.open(vdir, error)) return false;
  std::vector<std::string> all;
  if (!folder.names(all)) {
    error = vdir.string() + ": cannot be read";
    return false;
  }
  // Names with control characters are no item of ours to name in a message or a state line.
  auto plain = [](const std::string &n) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and would count as
    // control characters.
    return std::none_of(n.begin(), n.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  };
  for (const std::string &n : all)
    if (!n.empty() && n[0] != '.' && n.size() > ext.size() && plain(n) &&
        n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
      names.push_back(n);
  // Sorting makes the result independent of the order in which the folder lists its files.
  std::sort(names.begin(), names.end());
  return true;
}

bool read_item(const fs::path &vdir, const std::string &name, std::string &text,
               std::string &error) {
  return read_plain(vdir / name, kItemLimit, text, error);
}

bool VdirWriter::open(const fs::path &vdir, std::string &error) {
  if (!folder_.open(vdir, error)) return false;
  std::vector<std::string> all;
  // Clearing up is best effort: a failed listing or removal does not make open fail.
  folder_.names(all);
  // What a stopped sync left half-written goes.
  for (const std::string &n : all)
    if (n.rfind(kVdirTemp, 0) == 0) folder_.remove(n);
  return true;
}

bool VdirWriter::put(const std::string &name, const std::string &text, std::string &error) {
  // Not under the item's extension, so that vdirsyncer never takes it for an item.
  const std::string temp = kVdirTemp + name + ".part";
  const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
  if (!folder_.write_new_unsynced(temp, {p, text.size()}, error)) {
    folder_.remove(temp);
    return false;
  }
  // The item appears under its real name only in finish(); until then an existing file of that
  // name is untouched.
  staged_.emplace_back(temp, name);
  return true;
}

bool VdirWriter::remove(const std::string &name, std::string &error) {
  // Takes effect at once, unlike put, which waits for finish().
  if (folder_.remove(name)) return true;
  error = name + ": cannot be removed";
  return false;
}

bool VdirWriter::finish(std::string &error) {
  // Contents are synced before any rename, so that after a crash an item's real name does not
  // stand for data that never reached the disk.
  bool ok = folder_.sync_files(error);
  for (const auto &[temp, name] : staged_) {
    // After the first failure ok stays false: the remaining renames are skipped and their
    // temporary files removed. If the second of three fails, the first item stays in place and the
    // other two are dropped.
    ok = ok && folder_.rename(temp, name, error);
    if (!ok) folder_.remove(temp);
  }
  staged_.clear();
  // The folder sync stands first so that it runs even when ok is false, since some renames may
  // already have been made.
  return folder_.sync(error) && ok;
}

} // namespace mirvo_data::sync
