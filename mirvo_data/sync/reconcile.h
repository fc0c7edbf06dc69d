// The two-way step of a sync, on neutral terms: what one side (the drive) and the other (a
// vdir) hold now, what both held after the last sync, and what is to be done so that both
// hold the same again without losing what either side changed.
//
// An item is known on the drive by its place (a line of a day page, a card) and in the vdir
// by its key (a file, and for events the occurrence). Its content is what Mirvo shows of it,
// the same text on both sides when they agree. The rules:
// - changed on one side only: the change goes to the other side;
// - changed on both sides to the same content: nothing to do;
// - changed on both sides differently (a conflict): both versions are kept, each side gets
//   the other's version as an item of its own;
// - gone on one side and unchanged on the other: it goes on the other side too;
// - gone on one side and changed on the other: the changed one comes back on the first;
// - new on both sides with the same content (a first sync after an import): paired, not
//   copied.
// Every decision depends only on what the two sides and the state hold, so a sync stopped
// half-way and run again comes to the same end.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mirvo_data::sync {

struct DriveItem {
  std::string place;
  std::string content;
};

struct VdirItem {
  std::string key;
  std::string content;
};

// One pair as the last sync left it.
struct StateEntry {
  std::string key, place, content;
  bool operator==(const StateEntry &) const = default;
};

struct Plan {
  std::vector<StateEntry> keep;         // nothing changed
  std::vector<StateEntry> to_vdir;      // the drive's content (entry.content) goes to key
  std::vector<StateEntry> to_drive;     // the vdir's content (entry.content) goes to place
  std::vector<StateEntry> paired;       // the same on both sides: a new pair
  std::vector<StateEntry> delete_vdir;  // the last sync's entry, gone from the drive
  std::vector<StateEntry> delete_drive; // the last sync's entry, gone from the vdir
  std::vector<DriveItem> new_in_vdir;   // drive items the vdir is to get
  std::vector<VdirItem> new_on_drive;   // vdir items the drive is to get
  int conflicts = 0;
  // What each conflict's two sides hold, for telling the user.
  std::vector<std::array<std::string, 2>> conflicting; // drive's content, vdir's content
};

// `unreadable` are vdir keys of files that could not be read this time: their entries are
// kept as they are and nothing is done about them.
Plan reconcile(const std::vector<DriveItem> &drive, const std::vector<VdirItem> &vdir,
               const std::vector<StateEntry> &state, const std::vector<std::string> &unreadable);

// Whether the deletions a plan would make on one side look like a failed or empty
// download rather than the user's: more than half of the last sync's items (and at least
// two), or all of them. `listed` is how many items that side lists now.
bool looks_like_lost_side(std::size_t deletions, std::size_t last_sync_items, std::size_t listed);

} // namespace mirvo_data::sync
