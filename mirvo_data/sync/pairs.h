// The sync of one pair: an agenda with a calendar vdir, a card file with an address-book
// vdir. Each reads both sides and the state, plans with reconcile(), then writes the drive,
// then the vdir, then the state; a stop anywhere leaves every file as before or after, and
// the next sync ends where this one would have.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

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

int sync_agenda(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err);
int sync_cards(Reader &r, const PairRun &p, std::ostream &out, std::ostream &err);

// Shared by both: the summary line of a plan, and the guard against a side that lost its
// items. False (with the message written) when the plan is refused.
void tell_plan(const Plan &plan, const std::string &label, bool dry_run, std::ostream &out);
bool guard_deletions(const Plan &plan, std::size_t state_items, std::size_t drive_items,
                     std::size_t vdir_items, const PairRun &p, const std::string &label,
                     std::ostream &err);

} // namespace mirvo_data::sync
