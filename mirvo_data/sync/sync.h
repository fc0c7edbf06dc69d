// mirvo-data sync: Mirvo's agendas and card files two-way with vdirs, the folders of one
// .ics or .vcf file per item that vdirsyncer carries to and from CalDAV and CardDAV
// servers and that khal and khard read.
//
// The pairs and the state of the last sync are kept with the drive, in the hidden folder
// .mirvo-sync of the drive folder (DOS does not see it), so that a copy of the drive keeps
// syncing. The drive's lock is held from before anything is read to the end: a running
// Mirvo refuses the sync with a message and nothing changes.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "mirvo_data/reader.h"
#include "mirvo_data/sync/setup.h"

namespace mirvo_data::sync {

inline constexpr char kSyncFolder[] = ".mirvo-sync";
inline constexpr char kPairsFile[] = "pairs";

struct SyncRequest {
  std::string what; // "agenda" or "cards" for one pair; empty: every pair of the drive
  std::string name; // the agenda or card file, as typed (UTF-8)
  std::string vdir; // its vdir
  bool add = false; // --add: the pair is also recorded for later syncs
  bool force = false;
  bool dry_run = false;
  std::optional<SetupRequest> setup; // --setup
};

// Runs the sync on an opened drive; 0 done, 1 refused or not all done (the drive and the
// vdirs are each as before or as after every item), 2 a bad command line.
int run_sync(Reader &r, const SyncRequest &q, std::ostream &out, std::ostream &err);

} // namespace mirvo_data::sync
