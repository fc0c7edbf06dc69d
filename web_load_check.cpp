// The check of data loaded into the browser page ("load data"), in a worker of its own so
// that whatever a hostile archive made it take goes with the worker: the zip read within its
// bounds, the drive taken from it, mirvo-data's check of every file, and what the drive
// holds against what the page's drive holds, for the page's question. The page sends the
// loaded files and its present drive; the drive, once sound, goes back to it file by file.
#include <emscripten.h>

#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "mirvo_data/check.h"
#include "mirvo_data/cli.h"
#include "mirvo_data/reader.h"
#include "platform/host/formats/drive_archive.h"
#include "platform/host/formats/zip_archive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kLoaded = "/load/C";
constexpr const char *kPresent = "/present/C";
constexpr std::uint64_t kMaxLoadBytes = 512u << 20;

struct Loading {
  std::vector<host::zip::Entry> entries;
  std::uint64_t bytes = 0;
  std::string error;
};
Loading g_loading;
std::vector<host::zip::Entry> g_present;
std::string g_result;

// A JSON string literal.
std::string quoted(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The card files in use and their cards, the agendas in use and their month files.
std::string summary(const fs::path &folder) {
  mirvo_data::Reader r;
  std::string error;
  int card_files = 0, agendas = 0;
  std::size_t cards = 0, months = 0;
  if (r.drive.open(folder, error)) {
    r.kartotek = r.drive.find_dir({"ZODIREDE", "KARTOTEK"});
    r.agendas = r.drive.find_dir({"ZODIREDE", "AGENDAS"});
    if (r.kartotek)
      for (const mirvo_data::CardSlot &slot : r.catalogue().slots)
        if (slot.in_use != 0) {
          ++card_files;
          cards += r.card_file(slot.name).cards.size();
        }
    if (r.agendas) {
      const mirvo_data::Settings settings = r.settings();
      for (const mirvo_data::AgendaEntry &e : settings.entries)
        if (e.in_use != 0) ++agendas;
      months = r.month_files().size();
    }
  }
  return "{\"cardFiles\":" + std::to_string(card_files) + ",\"cards\":" + std::to_string(cards) +
         ",\"agendas\":" + std::to_string(agendas) + ",\"months\":" + std::to_string(months) + "}";
}

// The drive of `entries` written afresh at `folder`.
bool write_drive(const char *folder, const std::vector<host::zip::Entry> &entries,
                 std::string &error) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(fs::path(folder).parent_path(), ec);
  fs::create_directory(folder, ec);
  return host::replace_drive(folder, entries, error);
}

const char *answer(std::string json) {
  g_result = std::move(json);
  return g_result.c_str();
}

const char *refuse(const std::string &message) {
  g_loading = Loading{};
  return answer("{\"error\":" + quoted(message) + "}");
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void load_begin() {
  g_loading = Loading{};
  g_present.clear();
}

// One zip archive as the whole load.
EMSCRIPTEN_KEEPALIVE void load_zip(const std::uint8_t *bytes, std::size_t size) {
  // Within what a drive can hold, and only its files unpacked.
  std::string error;
  if (!host::read_drive_archive(std::span(bytes, size), g_loading.entries, error))
    g_loading.error = error;
}

// One file of a folder the person picked, by its path within the pick ("C/ZODIREDE/...").
EMSCRIPTEN_KEEPALIVE void load_file(const char *path, const std::uint8_t *bytes, std::size_t size) {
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

// One file of the page's present drive, by its path from the drive's root.
EMSCRIPTEN_KEEPALIVE void present_file(const char *path, const std::uint8_t *bytes,
                                       std::size_t size) {
  host::zip::Entry e;
  e.name = path;
  e.data.assign(bytes, bytes + size);
  g_present.push_back(std::move(e));
}

// {"error": message} for a load that is not a sound drive, else {"loaded": summary,
// "present": summary}; the loaded drive is then at /load/C.
EMSCRIPTEN_KEEPALIVE const char *load_check() {
  std::string error = g_loading.error;
  if (!error.empty()) return refuse(error);
  if (g_loading.entries.empty()) return refuse("Nothing was loaded.");
  if (!host::as_drive(g_loading.entries, error)) {
    error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
    return refuse(error + ".");
  }
  if (!write_drive(kLoaded, g_loading.entries, error))
    return refuse("Could not look at the loaded data: " + error + ".");
  g_loading.entries.clear();
  // The same check as mirvo-data check: every file against its layout.
  std::ostringstream out;
  mirvo_data::Reader r;
  int status = mirvo_data::kExitFailed;
  if (r.drive.open(kLoaded, error)) {
    r.kartotek = r.drive.find_dir({"ZODIREDE", "KARTOTEK"});
    r.agendas = r.drive.find_dir({"ZODIREDE", "AGENDAS"});
    r.archive = r.drive.find_dir({"ZODIREDE", "ARKIV"});
    status = mirvo_data::run_check(r, out);
  } else {
    out << error << "\n";
  }
  if (status != mirvo_data::kExitOk) {
    // The first lines name the files and what is wrong with them.
    std::string lines, line;
    std::istringstream in(out.str());
    for (int n = 0; n < 4 && std::getline(in, line);)
      if (!line.empty()) {
        lines += (lines.empty() ? "" : "; ") + line;
        ++n;
      }
    return refuse("This is not a sound Mirvo drive; mirvo-data check finds: " + lines);
  }
  std::string present = "{\"cardFiles\":0,\"cards\":0,\"agendas\":0,\"months\":0}";
  if (!g_present.empty() && host::as_drive(g_present, error) &&
      write_drive(kPresent, g_present, error))
    present = summary(kPresent);
  g_present.clear();
  return answer("{\"loaded\":" + summary(kLoaded) + ",\"present\":" + present + "}");
}

} // extern "C"

int main() {
  return 0;
}
