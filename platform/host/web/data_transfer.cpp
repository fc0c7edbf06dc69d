// "download my data" and "load data": drive C: as a zip archive for the person to keep,
// and a loaded archive or folder checked and then put in place of the drive. The page calls
// these while the program waits for its user, when everything written is on the drive.
#include <emscripten.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/host/formats/drive_archive.h"
#include "platform/host/formats/zip_archive.h"

namespace {

constexpr const char *kDownload = "/tmp/mirvo-data.zip";
constexpr std::uint64_t kMaxLoadBytes = 512u << 20;

struct Loading {
  std::vector<host::zip::Entry> entries;
  std::uint64_t bytes = 0;
  std::string error;
};
Loading g_loading;

std::string g_result; // what the last call returns to the page

const char *answer(std::string text) {
  g_result = std::move(text);
  return g_result.c_str();
}

} // namespace

extern "C" {

// Writes the archive of drive C: to a file of the page's file system; its path, or
// "error: ..." when it cannot.
EMSCRIPTEN_KEEPALIVE const char *mirvo_download_zip() {
  try {
    dos::flush_before_wait(); // anything still held back reaches the drive first
    const auto bytes = host::zip::write(host::drive_entries(dos::default_data_folder()));
    std::ofstream out(kDownload, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return answer("error: cannot write the archive");
    return answer(kDownload);
  } catch (const std::exception &e) {
    return answer(std::string("error: ") + e.what());
  }
}

// A load starts afresh.
EMSCRIPTEN_KEEPALIVE void mirvo_load_begin() {
  g_loading = Loading{};
}

// One file of a checked load (mirvo-load.js), by its path from the drive's root.
EMSCRIPTEN_KEEPALIVE void mirvo_load_file(const char *path, const std::uint8_t *bytes,
                                          std::size_t size) {
  if (!g_loading.error.empty()) return;
  g_loading.bytes += size;
  if (g_loading.bytes > kMaxLoadBytes) {
    g_loading.error = "The folder holds more than 512 MB: it is not a Mirvo drive.";
    return;
  }
  host::zip::Entry e;
  e.name = path;
  e.data.assign(bytes, bytes + size);
  g_loading.entries.push_back(std::move(e));
}

// Whether what was loaded is a drive: "" and the number of files in `count`, or the message
// for the person.
EMSCRIPTEN_KEEPALIVE const char *mirvo_load_check(int *count) {
  *count = 0;
  std::string error = g_loading.error;
  if (error.empty() && g_loading.entries.empty()) error = "Nothing was loaded.";
  if (error.empty() && !host::as_drive(g_loading.entries, error))
    error[0] = static_cast<char>(std::toupper(error[0]));
  if (!error.empty()) {
    g_loading = Loading{};
    return answer(error);
  }
  for (const auto &e : g_loading.entries)
    if (!e.folder()) ++*count;
  return answer("");
}

// Puts the checked load in place of drive C:; "" or what went wrong. The page reloads next.
EMSCRIPTEN_KEEPALIVE const char *mirvo_load_commit() {
  std::string error;
  try {
    if (!host::replace_drive(dos::default_data_folder(), g_loading.entries, error))
      error = "Could not load the data: " + error;
  } catch (const std::exception &e) {
    error = std::string("Could not load the data: ") + e.what();
  }
  g_loading = Loading{};
  return answer(error);
}

} // extern "C"
