#include "mirvo_data/sync/reconcile.h"

#include <map>
#include <set>

namespace mirvo_data::sync {

Plan reconcile(const std::vector<DriveItem> &drive, const std::vector<VdirItem> &vdir,
               const std::vector<StateEntry> &state, const std::vector<std::string> &unreadable) {
  Plan plan;
  std::map<std::string, std::size_t> drive_at, vdir_at;
  for (std::size_t i = 0; i < drive.size(); ++i)
    drive_at.emplace(drive[i].place, i);
  for (std::size_t i = 0; i < vdir.size(); ++i)
    vdir_at.emplace(vdir[i].key, i);
  const std::set<std::string> unknown(unreadable.begin(), unreadable.end());
  std::vector<bool> drive_done(drive.size(), false), vdir_done(vdir.size(), false);
  std::set<std::string> places_taken, keys_taken;

  for (const StateEntry &e : state) {
    // An entry whose place or key a newer entry took already is stale.
    if (places_taken.count(e.place) || keys_taken.count(e.key)) continue;
    if (unknown.count(e.key)) {
      places_taken.insert(e.place);
      keys_taken.insert(e.key);
      if (auto d = drive_at.find(e.place); d != drive_at.end()) drive_done[d->second] = true;
      plan.keep.push_back(e);
      continue;
    }
    const auto d = drive_at.find(e.place);
    const auto v = vdir_at.find(e.key);
    const bool on_drive = d != drive_at.end() && !drive_done[d->second];
    const bool in_vdir = v != vdir_at.end() && !vdir_done[v->second];
    const std::string *m = on_drive ? &drive[d->second].content : nullptr;
    const std::string *w = in_vdir ? &vdir[v->second].content : nullptr;
    const bool m_same = m && *m == e.content, w_same = w && *w == e.content;
    auto take = [&] {
      if (on_drive) drive_done[d->second] = true;
      if (in_vdir) vdir_done[v->second] = true;
      places_taken.insert(e.place);
      keys_taken.insert(e.key);
    };
    if (m && w) {
      if (m_same && w_same) {
        take();
        plan.keep.push_back(e);
      } else if (*m == *w) {
        take();
        plan.paired.push_back(StateEntry{e.key, e.place, *m});
      } else if (w_same) {
        take();
        plan.to_vdir.push_back(StateEntry{e.key, e.place, *m});
      } else if (m_same) {
        take();
        plan.to_drive.push_back(StateEntry{e.key, e.place, *w});
      } else {
        // Both changed: the pair breaks up and each version stays an item of its own; the
        // pass over the unpaired items below gives each side the other's.
        ++plan.conflicts;
        plan.conflicting.push_back({*m, *w});
      }
    } else if (m) {
      if (m_same) {
        take();
        plan.delete_drive.push_back(e);
      }
      // Changed on the drive, gone from the vdir: the drive's item is new to the vdir.
    } else if (w) {
      if (w_same) {
        take();
        plan.delete_vdir.push_back(e);
      }
    }
    // Gone from both: the entry is dropped.
  }

  // Unpaired items: equal contents pair up, in the order each side lists them.
  std::multimap<std::string, std::size_t> vdir_by_content;
  for (std::size_t i = 0; i < vdir.size(); ++i)
    if (!vdir_done[i] && !keys_taken.count(vdir[i].key))
      vdir_by_content.emplace(vdir[i].content, i);
  for (std::size_t i = 0; i < drive.size(); ++i) {
    if (drive_done[i] || places_taken.count(drive[i].place)) continue;
    auto it = vdir_by_content.find(drive[i].content);
    if (it != vdir_by_content.end()) {
      plan.paired.push_back(StateEntry{vdir[it->second].key, drive[i].place, drive[i].content});
      vdir_done[it->second] = true;
      vdir_by_content.erase(it);
    } else {
      plan.new_in_vdir.push_back(drive[i]);
    }
  }
  for (std::size_t i = 0; i < vdir.size(); ++i)
    if (!vdir_done[i] && !keys_taken.count(vdir[i].key)) plan.new_on_drive.push_back(vdir[i]);
  return plan;
}

bool looks_like_lost_side(std::size_t deletions, std::size_t last_sync_items, std::size_t listed) {
  if (deletions == 0) return false;
  if (listed == 0) return true;
  return deletions >= 2 && deletions * 2 > last_sync_items;
}

} // namespace mirvo_data::sync
