// A data drive as a zip archive and back: what "download my data" and "load data" of the
// browser page do with drive C:. The archive holds the folder C/ with ZODIREDE in it, as
// the Linux program keeps it, so that unpacking it gives a drive that mirvo --drive and
// mirvo-data read as it is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/formats/zip_archive.h"

namespace host {

// Every folder and file of the drive at `root` under "C/", files with their times; hidden
// host files (the lock) are left out.
std::vector<zip::Entry> drive_entries(const std::filesystem::path &root);

// Takes the entries of a loaded archive or folder as a drive: under one top folder (any
// name) or none, with a ZODIREDE folder; keeps only what lies in ZODIREDE, named from the
// drive's root. False, with `error` for the person, when they are not a drive's folder or a
// name is unsafe (an absolute path, "..", a backslash, a drive letter).
bool as_drive(std::vector<zip::Entry> &entries, std::string &error);

// Replaces everything on the drive at `root` with `entries` (from as_drive), making
// ZODIREDE\KARTOTEK and ZODIREDE\AGENDAS where they are missing.
bool replace_drive(const std::filesystem::path &root, const std::vector<zip::Entry> &entries,
                   std::string &error);

} // namespace host
