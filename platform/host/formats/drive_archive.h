// A data drive as a zip archive and back: what "download my data" and "load data" of the
// browser page do with drive C:. The archive holds the folder C/ with ZODIREDE in it, as
// the Linux program keeps it, so that unpacking it gives a drive that mirvo --drive and
// mirvo-data read as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/host/formats/zip_archive.h"

namespace host {

// Every folder and file of the drive at `root` under "C/", files with their times; hidden
// host files (the lock) are left out.
std::vector<zip::Entry> drive_entries(const std::filesystem::path &root);

// What a loaded drive may hold: no file larger than a full card file's, no more in all
// than six of them with their agendas, and nothing packed tighter than a card file packs.
inline constexpr zip::Limits kDriveLimits{.max_entries = 20000,
                                          .max_entry_bytes = 8u << 20,
                                          .max_total_bytes = 80u << 20,
                                          .max_name_bytes = 260,
                                          .max_ratio = 1000};

// Of the names of a loaded archive or folder (in its order), the name each keeps in the
// drive ("" for one left behind). The drive's ZODIREDE lies at the top, in one folder (the
// drive's, any name) or in one folder of one folder (the folder above the drive's), and
// holds KARTOTEK or AGENDAS; kept are only the folders and files a drive holds (ZODIREDE,
// KARTOTEK, AGENDAS, ARKIV, INFOFILE, the card files' N.DTA, N.NDX, N.FRE and N.TMP, the
// agendas' month files and settings, the archive's months), named from the drive's root,
// and of names that are one DOS
// name in another letter case (case twins) only the one the drive would show: the
// upper-case spelling, else the first in byte order. False, with `error` for the person:
// a name that is unsafe (an absolute path, "..", a backslash, a drive letter, an empty
// part) wherever it is, more than one drive, no ZODIREDE, or one without the tools' folders.
bool drive_names(const std::vector<std::string> &names, std::vector<std::string> &kept,
                 std::string &error);

// The same on entries read: those kept, renamed.
bool as_drive(std::vector<zip::Entry> &entries, std::string &error);

// Reads a loaded archive as a drive (as_drive) within kDriveLimits, unpacking only the files
// kept. False, with `error` as a sentence for the person, for an archive that is not sound
// (or unpacks past the limits, a zip bomb) or not a drive.
bool read_drive_archive(std::span<const std::uint8_t> bytes, std::vector<zip::Entry> &entries,
                        std::string &error);

// Replaces everything on the drive at `root` with `entries` (from as_drive), making
// ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS where they are missing.
bool replace_drive(const std::filesystem::path &root, const std::vector<zip::Entry> &entries,
                   std::string &error);

} // namespace host
