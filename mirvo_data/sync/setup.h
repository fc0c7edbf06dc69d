// mirvo-data sync --setup: one command from a server's address to syncing pairs. It writes
// a vdirsyncer configuration of its own (never the user's), lets vdirsyncer discover the
// server's calendars and address books, and pairs each with the agenda or card file of its
// name. The password is never stored: vdirsyncer fetches it each time from the desktop's
// keyring (secret-tool), or asks for it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "mirvo_data/reader.h"

namespace mirvo_data::sync {

inline constexpr char kVdirsyncerConfigFile[] = "vdirsyncer-config"; // in .mirvo-sync

struct SetupRequest {
  std::string url, user;
  std::string password_command; // blank-separated; empty: secret-tool, else a prompt
};

int run_setup(Reader &r, const SetupRequest &q, std::ostream &out, std::ostream &err);

// The pairs recorded with a drive name their vdirs by path, and a drive can come from anyone:
// a plain sync writes and deletes items only in vdirs that this user allowed on this
// machine, those beneath the set-up's own folders and those named with --add (kept in the
// user's own configuration, sync-vdirs).
bool vdir_allowed(const std::filesystem::path &vdir);
bool allow_vdir(const std::filesystem::path &vdir, std::string &error);

// Runs vdirsyncer with `args` on the configuration that --setup recorded with the drive;
// false with the reason when it fails. `recorded` says whether there is one.
bool run_vdirsyncer(const Reader &r, const std::string &command, bool &recorded,
                    std::string &error);

} // namespace mirvo_data::sync
