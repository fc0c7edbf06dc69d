// Drive C: in the browser's storage: a folder of Emscripten's file system kept in IndexedDB.
// The page loads it before the program starts and writes back what changed each time the
// program is about to stand still; one tab at a time may use it.
#pragma once

#include <string>

namespace web_storage {

// Where the data lives in the file system of the page ($XDG_DATA_HOME of the program).
inline constexpr const char *kDataHome = "/data";

// Loads the stored drive into kDataHome and takes the page's lock on it. False, with
// `message` saying why, when another tab has it (the program must not start then).
// Storage the browser refuses (a private window) leaves a drive that lasts as long as the
// page, and `message` says so while the result is true.
bool open(std::string &message);

// Writes what changed on the drive since the last time to IndexedDB, and waits for it.
void sync_if_changed();

} // namespace web_storage
