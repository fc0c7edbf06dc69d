// A data drive as mirvo-data sees it: a host folder in which DOS names resolve as the
// program resolves them (case-insensitively, 8.3 only), read without changing anything.
//
// Every file is opened read-only, without following a final link, and only when it is a
// regular file inside the drive folder; nothing is ever created, written or removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvo_data {

// The folder mirvo uses for drive C: when none is given: $XDG_DATA_HOME/mirvo/C, else
// ~/.local/share/mirvo/C. Only computed; never created.
std::filesystem::path default_drive_folder();

struct DirEntry {
  std::string dos_name;            // canonical: upper case, "NAME.EXT"
  std::filesystem::path host_path; // inside the drive folder, links resolved
  bool is_dir = false;
};

struct FileBytes {
  std::vector<std::uint8_t> bytes; // at most the limit asked for
  std::uint64_t size = 0;          // the file's real size
  std::int64_t mtime = 0;          // seconds since 1970
};

class Drive {
public:
  // False with `error` set when the folder cannot be used.
  bool open(const std::filesystem::path &folder, std::string &error);
  const std::filesystem::path &root() const { return root_; }

  // The entries of a folder that DOS can see, by DOS name: regular files and folders (no
  // links, which are counted in refused_links). Of host names showing as one DOS name the
  // exact upper-case one wins, then the first in byte order; the others are case twins.
  std::vector<DirEntry> list(const std::filesystem::path &dir) const;
  // One entry of a folder by its DOS name (any letter case).
  std::optional<DirEntry> find(const std::filesystem::path &dir, const std::string &dos_name) const;
  // A folder by DOS path components from the root ({"ZODIREDE", "KARTOTEK"}).
  std::optional<std::filesystem::path> find_dir(const std::vector<std::string> &components) const;

  // Reads up to `limit` bytes of a regular file. False with `error` set otherwise.
  static bool read(const std::filesystem::path &file, std::uint64_t limit, FileBytes &out,
                   std::string &error);

  mutable int refused_links = 0;
  // Host files showing as the same DOS name as another one, which the drive's DOS never
  // reads (case twins such as standard.ndx beside STANDARD.NDX), each with the one it shows.
  mutable std::set<std::string> twins;
  // Folders that could not be listed (and so showed no entries), with the reason.
  mutable std::vector<std::string> unlisted;

private:
  std::optional<std::filesystem::path> inside(const std::filesystem::path &p) const;
  std::filesystem::path root_;
};

} // namespace mirvo_data
