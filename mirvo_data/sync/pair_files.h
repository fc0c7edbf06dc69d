// What the sync of one pair reads and writes beside the drive's own files: the state of the
// last sync and the items of the vdir.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mirvo_data/drive_writer.h"
#include "mirvo_data/sync/reconcile.h"

namespace mirvo_data::sync {

// [SECTION] State

// The state file of a pair: "mirvo-sync-state 1", "vdir" and the vdir it was synced with,
// and one line per pair of items, each field in hex (the texts are the program's 8-bit
// ones). Missing: no sync yet.
bool read_state(const std::filesystem::path &file, std::vector<StateEntry> &entries,
                std::string &vdir, std::string &error);
// Written whole under a hidden name and renamed into place.
bool write_state(const std::filesystem::path &folder, const std::string &name,
                 const std::vector<StateEntry> &entries, const std::string &vdir,
                 std::string &error);
// Whether two lists hold the same entries, in any order (then the state is not rewritten).
bool same_entries(std::vector<StateEntry> a, std::vector<StateEntry> b);
std::string state_file_name(const std::string &what, const std::string &name8);

std::string hex(const std::string &bytes);
std::optional<std::string> unhex(const std::string &text);

// [SECTION] Pairs

struct Pair {
  std::string what, name, vdir; // "agenda" or "cards", the name as typed, the vdir's path
};

// The pairs file: one pair a line, "agenda NAME<TAB>VDIR" or "cards NAME<TAB>VDIR"; lines
// that begin with # are comments. Missing: no pairs.
bool read_pairs(const std::filesystem::path &file, std::vector<Pair> &pairs, std::string &error);
bool write_pairs(const std::filesystem::path &folder, const std::vector<Pair> &pairs,
                 std::string &error);

// [SECTION] Vdir

inline constexpr std::uint64_t kItemLimit = 16ull << 20;
inline constexpr char kVdirTemp[] = ".mirvo-sync-";

// The files of a vdir with the extension (".ics", ".vcf"), sorted; hidden names and the
// sync's own half-written files are left out. False when the folder cannot be read.
bool vdir_items(const std::filesystem::path &vdir, const std::string &ext,
                std::vector<std::string> &names, std::string &error);
// One item's text; false when it is not a plain file or too long.
bool read_item(const std::filesystem::path &vdir, const std::string &name, std::string &text,
               std::string &error);

// Changes to a vdir: each item written whole under a hidden name; finish() puts them all on
// the disk at once and then renames each into place.
class VdirWriter {
public:
  bool open(const std::filesystem::path &vdir, std::string &error);
  bool put(const std::string &name, const std::string &text, std::string &error);
  bool remove(const std::string &name, std::string &error);
  bool finish(std::string &error);

private:
  FolderWriter folder_;
  std::vector<std::pair<std::string, std::string>> staged_; // hidden name, item name
};

} // namespace mirvo_data::sync
