// A loaded zip file as an input: the reader either refuses it with a reason or gives
// entries within its limits that write out and read back the same; taking them as a drive
// never lets a name out of the drive.
#include <span>
#include <string>
#include <vector>

#include "platform/host/formats/drive_archive.h"
#include "platform/host/formats/zip_archive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  host::zip::Limits limits;
  limits.max_entries = 64;
  limits.max_entry_bytes = 1 << 20;
  limits.max_total_bytes = 4 << 20;
  std::vector<host::zip::Entry> entries;
  std::string error;
  if (!host::zip::read(std::span(data, size), entries, error, limits)) {
    if (error.empty()) fuzz::finding("a refused archive without a reason");
    if (!entries.empty()) fuzz::finding("a refused archive left entries");
    return 0;
  }
  std::uint64_t total = 0;
  for (const auto &e : entries)
    total += e.data.size();
  if (entries.size() > limits.max_entries || total > limits.max_total_bytes)
    fuzz::finding("the archive's entries exceed the limits");
  std::vector<host::zip::Entry> again;
  if (!host::zip::read(host::zip::write(entries), again, error, limits) ||
      again.size() != entries.size())
    fuzz::finding("what was read does not read back: " + error);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (again[i].name != entries[i].name || again[i].data != entries[i].data)
      fuzz::finding("an entry changed on the way: " + entries[i].name);
  if (host::as_drive(entries, error))
    for (const auto &e : entries) {
      const std::string &n = e.name, parts = "/" + n + "/";
      if (n.empty() || n[0] == '/' || parts.find("/../") != std::string::npos ||
          n.find('\\') != std::string::npos || n.find(':') != std::string::npos)
        fuzz::finding("an unsafe name was taken as the drive's: " + n);
    }
  return 0;
}
