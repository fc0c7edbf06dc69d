// The sync of one pair: an agenda with a calendar vdir, a card file with an address-book
// vdir. Each reads both sides and the state, plans with reconcile(), then writes the drive,
// then the vdir, then the state; a stop anywhere leaves every file as before or after, and
// the next sync ends where this one would have.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "mirvo_data/reader.h"
#include "mirvo_data/sync/reconcile.h"

namespace mirvo_data::sync {

struct PairRun {
  std::string name; // as typed (UTF-8)
  std::filesystem::path vdir;
  std::filesystem::path state_folder; // the drive's .mirvo-sync
  bool force = false;
  bool dry_run = false;
};

// The state of a pair's last sync, read at the start of its sync and written at the end.
struct PairState {
  std::string file;                // its name in the state folder
  std::string vdir;                // the vdir it was of ("" before a first sync)
  std::vector<StateEntry> entries; // none when it was of another vdir
};
// False (told) when the state cannot be read. A state of another vdir is said on `out` and
// dropped: nothing is taken as deleted on either side.
bool read_pair_state(const PairRun &p, const std::string &what, const std::string &name8,
                     const std::string &label, PairState &state, std::ostream &out,
                     std::ostream &err);
// Writes `next` as the pair's state unless it is that already; false (told) when it fails.
bool write_pair_state(const PairRun &p, const PairState &state, const std::vector<StateEntry> &next,
                      const std::string &label, std::ostream &err);

int sync_agenda(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err);
int sync_cards(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err);

// Shared by both: the summary line of a plan, and the guard against a side that lost its
// items. False (with the message written) when the plan is refused.
void tell_plan(const Plan &plan, const std::string &label, bool dry_run, std::ostream &out);
bool guard_deletions(const Plan &plan, std::size_t state_items, std::size_t drive_items,
                     std::size_t vdir_items, const PairRun &p, const std::string &label,
                     std::ostream &err);

} // namespace mirvo_data::sync
