// The DOS stand-in's small reads and writes: the card index copies its whole index through
// 33-byte entries, so one seek + read or write has to stay cheap (tens of nanoseconds: they
// go through the file's window, not to the host each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"

namespace {

constexpr std::uint16_t kEntryBytes = 33;
constexpr std::uint32_t kEntries = 32767; // the card index's largest file

class Drive {
public:
  Drive() {
    char tmpl[] = "/tmp/mirvo-bench-dos-XXXXXX";
    folder_ = ::mkdtemp(tmpl);
    dos::reset();
    dos::map_drive('C', folder_);
  }
  ~Drive() {
    dos::reset();
    std::filesystem::remove_all(folder_);
  }

  const std::filesystem::path &folder() const { return folder_; }

private:
  std::filesystem::path folder_;
};

std::uint16_t make_index(const char *name) {
  std::uint16_t h = dos::dos_create(name, 0).value;
  std::uint8_t entry[kEntryBytes] = {};
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    entry[0] = static_cast<std::uint8_t>(i);
    static_cast<void>(dos::dos_write(h, kEntryBytes, entry));
  }
  return h;
}

void BM_SeekAndRead33(benchmark::State &state) {
  Drive drive;
  std::uint16_t h = make_index("1.NDX");
  std::uint8_t entry[kEntryBytes];
  std::uint32_t i = 0;
  for (auto _ : state) {
    static_cast<void>(dos::dos_seek(h, (i++ % kEntries) * kEntryBytes));
    static_cast<void>(dos::dos_read(h, kEntryBytes, entry));
    benchmark::DoNotOptimize(entry);
  }
  state.SetItemsProcessed(state.iterations());
  dos::dos_close(h);
}
BENCHMARK(BM_SeekAndRead33);

// Entries read in no order (a refresh of the card list, a card's record): each read
// misses what was read ahead before.
void BM_ScatteredSeekAndRead33(benchmark::State &state) {
  Drive drive;
  std::uint16_t h = make_index("1.NDX");
  std::uint8_t entry[kEntryBytes];
  std::uint32_t i = 0;
  for (auto _ : state) {
    i = (i * 1103515245u + 12345u) & 0x7FFFFFFFu;
    static_cast<void>(dos::dos_seek(h, (i % kEntries) * kEntryBytes));
    static_cast<void>(dos::dos_read(h, kEntryBytes, entry));
    benchmark::DoNotOptimize(entry);
  }
  state.SetItemsProcessed(state.iterations());
  dos::dos_close(h);
}
BENCHMARK(BM_ScatteredSeekAndRead33);

void BM_SeekAndWrite33(benchmark::State &state) {
  Drive drive;
  std::uint16_t h = make_index("1.NDX");
  std::uint8_t entry[kEntryBytes] = {};
  std::uint32_t i = 0;
  for (auto _ : state) {
    static_cast<void>(dos::dos_seek(h, (i++ % kEntries) * kEntryBytes));
    static_cast<void>(dos::dos_write(h, kEntryBytes, entry));
  }
  state.SetItemsProcessed(state.iterations());
  dos::dos_close(h);
}
BENCHMARK(BM_SeekAndWrite33);

// A whole index copied entry by entry into a temporary file, as adding a card does.
void BM_CopyFullIndex(benchmark::State &state) {
  Drive drive;
  std::uint16_t from = make_index("1.NDX");
  std::uint8_t entry[kEntryBytes];
  for (auto _ : state) {
    std::uint16_t to = dos::dos_create("1.TMP", 0).value;
    for (std::uint32_t i = 0; i < kEntries; ++i) {
      static_cast<void>(dos::dos_seek(from, i * kEntryBytes));
      static_cast<void>(dos::dos_read(from, kEntryBytes, entry));
      static_cast<void>(dos::dos_write(to, kEntryBytes, entry));
    }
    dos::dos_close(to);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  dos::dos_close(from);
}
BENCHMARK(BM_CopyFullIndex)->Unit(benchmark::kMillisecond);

// Opening by name resolves every component: the cost of each open of an agenda file, in a
// folder of 200 month files.
void BM_OpenClose(benchmark::State &state) {
  Drive drive;
  std::filesystem::path agendas = std::filesystem::path(drive.folder()) / "ZODIREDE" / "AGENDAS";
  std::filesystem::create_directories(agendas);
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d99%04d", 1 + i % 6, i);
    std::uint16_t h = dos::dos_create((std::string("ZODIREDE\\AGENDAS\\") + name).c_str(), 0).value;
    dos::dos_close(h);
  }
  for (auto _ : state) {
    std::uint16_t h = dos::dos_open("C:\\ZODIREDE\\AGENDAS\\03990152", 2).value;
    dos::dos_close(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenClose);

} // namespace

BENCHMARK_MAIN();
