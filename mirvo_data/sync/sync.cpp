// [SECTION] index: Pairs / Telling / run_sync
#include "mirvo_data/sync/sync.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "mirvo_data/cli.h"
#include "mirvo_data/drive_writer.h"
#include "mirvo_data/sync/pair_files.h"
#include "mirvo_data/sync/pairs.h"
#include "mirvo_data/sync/setup.h"

namespace mirvo_data::sync {
namespace {

namespace fs = std::filesystem;

// Drives a whole sync and holds the helpers its pair syncs share. run_sync() takes the drive's
// lock, gathers the pairs from the drive's file or the command line, and hands each to
// sync_agenda() or sync_cards(), with a vdirsyncer run before and after when a set-up is recorded.
// Telling a plan, guarding its deletions, and reading and writing a pair's state are separate
// functions, so that both kinds of pair treat them alike.
bool make_folder(const fs::path &folder, std::string &error) {
  // An existing name is no error yet; the check below decides whether it is a folder.
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st {};
    // lstat() looks at the name itself, so a link is refused even when it leads to a folder.
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = folder.string() + " is not a folder";
    return false;
  }
  error = folder.string() + ": " + write_error_text(errno);
  return false;
}

} // namespace

// [SECTION] Telling

void tell_plan(const Plan &plan, const std::string &label, bool dry_run, std::ostream &out) {
  // Changed and new items are added up, and the new ones are named again in brackets: 3 changed
  // and 2 new read "5 to the vdir (2 new)".
  const std::size_t to_vdir = plan.to_vdir.size() + plan.new_in_vdir.size();
  const std::size_t to_drive = plan.to_drive.size() + plan.new_on_drive.size();
  out << label << (dry_run ? ": would send " : ": ") << to_vdir << " to the vdir ("
      << plan.new_in_vdir.size() << " new), " << to_drive << " to the drive ("
      << plan.new_on_drive.size() << " new), " << plan.delete_vdir.size()
      << " deleted in the vdir, " << plan.delete_drive.size() << " deleted on the drive, "
      << plan.paired.size() << " paired, " << plan.keep.size() << " unchanged";
  if (plan.conflicts > 0)
    out << "; " << plan.conflicts << (plan.conflicts == 1 ? " item" : " items")
        << " changed on both sides: both versions kept";
  out << "\n";
}

bool guard_deletions(const Plan &plan, std::size_t state_items, std::size_t drive_items,
                     std::size_t vdir_items, const PairRun &p, const std::string &label,
                     std::ostream &err) {
  if (p.force) return true;
  bool ok = true;
  // The sides are crossed: deletions on the drive come from items missing in the vdir, so the
  // vdir's count is the one to judge. With 10 items at the last sync, 6 deletions are refused (12
  // > 10) and 5 pass; when the vdir lists nothing, a single one is refused.
  if (looks_like_lost_side(plan.delete_drive.size(), state_items, vdir_items)) {
    err << "mirvo-data: " << label << ": the vdir " << p.vdir.string() << " lists " << vdir_items
        << " items, and " << plan.delete_drive.size() << " of the " << state_items
        << " of the last sync are gone from it (a failed or empty download?); nothing synced. "
        << "If they were deleted on purpose, sync with --force to delete them on the drive too.\n";
    ok = false;
  }
  // Checked even when the first test failed, so the user hears about both sides in one run.
  if (looks_like_lost_side(plan.delete_vdir.size(), state_items, drive_items)) {
    err << "mirvo-data: " << label << ": the drive lists " << drive_items << " items, and "
        << plan.delete_vdir.size() << " of the " << state_items
        << " of the last sync are gone from it; nothing synced. If they were deleted on "
        << "purpose, sync with --force to delete them in the vdir too.\n";
    ok = false;
  }
  return ok;
}

// [SECTION] The state of a pair

bool read_pair_state(const PairRun &p, const std::string &what, const std::string &name8,
                     const std::string &label, PairState &state, std::ostream &out,
                     std::ostream &err) {
  std::string error;
  state.file = state_file_name(what, name8);
  if (!read_state(p.state_folder / state.file, state.entries, state.vdir, error)) {
    err << "mirvo-data: " << error << "; nothing synced\n";
    return false;
  }
  // Only the entries are dropped. state.vdir keeps the old path, and by that difference
  // write_pair_state() knows the state must be written again.
  if (!state.entries.empty() && state.vdir != p.vdir.lexically_normal().string()) {
    out << label << ": the last sync was with " << state.vdir
        << "; this one pairs what both sides hold and deletes nothing\n";
    state.entries.clear();
  }
  return true;
}

bool write_pair_state(const PairRun &p, const PairState &state, const std::vector<StateEntry> &next,
                      const std::string &label, std::ostream &err) {
  const std::string vdir = p.vdir.lexically_normal().string();
  // Equal entries are not enough: after a change of vdir the state is written even if the entries
  // are the same, or the next sync would drop them again.
  if (state.vdir == vdir && same_entries(next, state.entries)) return true;
  std::string error;
  if (write_state(p.state_folder, state.file, next, vdir, error)) return true;
  // By now the drive and the vdir may already be written. The old state does no harm, since
  // reconcile() pairs equal contents again.
  err << "mirvo-data: " << label << ": the sync state: " << error
      << "; the same sync again finishes the work\n";
  return false;
}

// [SECTION] run_sync

int run_sync(Reader &r, const SyncRequest &q, std::ostream &out, std::ostream &err) {
  std::string error;
  DriveLock lock;
  // The alarm service holds the lock for a moment at each of its writes: a lock still held
  // after a few seconds is a running Mirvo's.
  bool taken = lock.take(r.drive.root(), error, "sync");
  // Up to 30 more tries, 100 ms apart, about 3 seconds. The held lock is recognised by "in use" in
  // the error text, so this wait depends on that wording; other errors end it at once.
  for (int i = 0; i < 30 && !taken && error.find("in use") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    taken = lock.take(r.drive.root(), error, "sync");
  }
  if (!taken) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  const fs::path folder = r.drive.root() / kSyncFolder;
  if (!make_folder(folder, error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  std::vector<Pair> pairs;
  // Read even when one pair is named, because --add has to keep the others.
  if (!read_pairs(folder / kPairsFile, pairs, error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitFailed;
  }
  if (!q.what.empty()) {
    // Made absolute, since a recorded path must not depend on the folder the command was started
    // in.
    Pair one{q.what, q.name, fs::absolute(q.vdir).lexically_normal().string()};
    if (q.add) {
      bool known = false;
      for (Pair &p : pairs)
        if (p.what == one.what && p.name == one.name) {
          // An agenda or card file has one vdir: adding it again moves the pair instead of making
          // a second one.
          p.vdir = one.vdir;
          known = true;
        }
      if (!known) pairs.push_back(one);
      // The permission is recorded first. If that fails the pairs file stays untouched, and no
      // pair is recorded that a plain sync would then refuse.
      if (!allow_vdir(one.vdir, error) || !write_pairs(folder, pairs, error)) {
        err << "mirvo-data: " << error << "\n";
        return kExitProblems;
      }
    }
    // A named pair is synced alone, whether or not it was added to the file.
    pairs = {one};
  }
  if (pairs.empty()) {
    err << "mirvo-data: no pairs to sync; name one (mirvo-data sync agenda NAME VDIR) or add it "
        << "with --add, or run mirvo-data sync --setup\n";
    return kExitFailed;
  }
  // After a set-up, a plain sync carries the vdirs to and from the server around its own step.
  bool around = false;
  if (q.what.empty() && !q.dry_run) {
    // Fetches the server's changes before the vdirs are read. On failure no pair is touched, as
    // the vdirs may be out of date.
    if (!run_vdirsyncer(r, "sync", around, error)) {
      err << "mirvo-data: " << error << "; nothing synced\n";
      return kExitProblems;
    }
  }
  int status = kExitOk;
  for (const Pair &pair : pairs) {
    PairRun p{pair.name, pair.vdir, folder, q.force, q.dry_run};
    struct stat st {};
    // Here stat() follows links, so a vdir may be a link to a folder. A pair that cannot be synced
    // sets the status and the loop goes on with the next.
    if (::stat(p.vdir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      err << "mirvo-data: " << pair.what << " " << pair.name << ": the vdir " << pair.vdir
          << " is not a folder (has vdirsyncer discovered it?); nothing synced\n";
      status = kExitProblems;
      continue;
    }
    // Only pairs read from the drive need the permission; one named on the command line is the
    // user's own choice.
    if (q.what.empty() && !vdir_allowed(p.vdir)) {
      err << "mirvo-data: " << pair.what << " " << pair.name << ": the vdir " << pair.vdir
          << " was not paired by you on this computer (the drive may come from elsewhere); "
          << "nothing synced. To sync it, pair it once: mirvo-data sync " << pair.what << " "
          << pair.name << " " << pair.vdir << " --add\n";
      status = kExitProblems;
      continue;
    }
    // Each pair reads the drive afresh, after the pairs before it wrote theirs.
    Reader fresh;
    // The key and the drive are carried over, while the two folders are looked up again.
    fresh.key = r.key;
    fresh.drive = r.drive;
    fresh.kartotek = r.drive.find_dir({"ZODIREDE", "KARTOTEK"});
    fresh.agendas = r.drive.find_dir({"ZODIREDE", "AGENDAS"});
    const int s =
        pair.what == "agenda" ? sync_agenda(fresh, p, out, err) : sync_cards(fresh, p, out, err);
    // A later pair that succeeds does not clear an earlier failure.
    if (s != kExitOk) status = s;
  }
  // `around` is still false after a dry run, for a named pair and without a recorded set-up. The
  // second run happens even when a pair failed, so the changes of the others reach the server.
  if (around) {
    bool recorded = false;
    if (!run_vdirsyncer(r, "sync", recorded, error)) {
      err << "mirvo-data: " << error << "; the vdirs are synced with the drive, the server "
          << "gets them at the next sync\n";
      return kExitProblems;
    }
  }
  return status;
}

} // namespace mirvo_data::sync
