// The card index's cost with 100, 1000 and 32767 cards: adding, deleting, searching for
// the last title and a refresh of the card list, beside the limits they are held to,
// measured in the same run: copying the index file once into a new file (one read and one
// write of the whole file, as an add or a delete writes N.TMP anew), replacing it by such a
// copy (the copy, then removing the old file and renaming the new one) and reading it once.
// Wall and CPU time are both reported; bench/ratios.py runs them interleaved and gives the
// ratios repetition by repetition.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/card_folder.h"
#include "cards/browser.h"
#include "cards/cards.h"
#include "cards/editing.h"
#include "cards/storage.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "resource/resource.h"
#include "tests/support/harness.h"

using namespace cards;

namespace {

namespace fs = std::filesystem;

using bench::CardFolder;
using bench::title_of;
using bench::write_card_file;

// At 32767 cards a card file is full; that row adds the 32767th card to 32766.
void BM_AddCard(benchmark::State &state) {
  int cards = static_cast<int>(state.range(0));
  CardFolder folder(cards == 32767 ? cards - 1 : cards);
  for (auto _ : state) {
    insert_card("Kort 99999"); // after every other title: the whole index is read first
    state.PauseTiming();
    remove_card(g_browser.current_card);
    state.ResumeTiming();
  }
}

// Each delete removes a card added just before (untimed), so the row of 32767 deletes
// from a full card file.
void BM_DeleteCard(benchmark::State &state) {
  int cards = static_cast<int>(state.range(0));
  CardFolder folder(cards - 1);
  for (auto _ : state) {
    state.PauseTiming();
    insert_card("Kort 00000");
    WORD position = g_browser.current_card;
    state.ResumeTiming();
    remove_card(position);
  }
}

void BM_SearchLastTitle(benchmark::State &state) {
  int cards = static_cast<int>(state.range(0));
  CardFolder folder(cards);
  std::string last = title_of(cards);
  for (auto _ : state) {
    position_by_title(last.c_str(), 1);
    if (g_browser.current_card != cards) state.SkipWithError("search missed the last card");
  }
}

// One read of the whole index and one write of it into a new file, on the host. The copy
// is removed between iterations (untimed): truncating an old copy instead would wait for
// its writes on some file systems, which is not what writing N.TMP costs.
void BM_CopyIndexFile(benchmark::State &state) {
  CardFolder folder(static_cast<int>(state.range(0)));
  fs::path from = folder.kartotek / "STANDARD.NDX", to = folder.kartotek / "COPY.NDX";
  std::vector<char> buffer(fs::file_size(from));
  for (auto _ : state) {
    int in = ::open(from.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(in, buffer.data(), buffer.size()));
    ::close(in);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    benchmark::DoNotOptimize(::write(out, buffer.data(), buffer.size()));
    ::close(out);
    state.PauseTiming();
    ::unlink(to.c_str());
    state.ResumeTiming();
  }
}

// What the host alone must do to replace the index by a new one, as an add or a delete
// does: read it, write the new file, remove the old one and give the new one its name.
void BM_ReplaceIndexFile(benchmark::State &state) {
  CardFolder folder(static_cast<int>(state.range(0)));
  fs::path index = folder.kartotek / "STANDARD.NDX", temporary = folder.kartotek / "STANDARD.TMP";
  std::vector<char> buffer(fs::file_size(index));
  for (auto _ : state) {
    int in = ::open(index.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(in, buffer.data(), buffer.size()));
    ::close(in);
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    benchmark::DoNotOptimize(::write(out, buffer.data(), buffer.size()));
    ::close(out);
    ::unlink(index.c_str());
    ::rename(temporary.c_str(), index.c_str());
  }
}

void BM_ReadIndexFile(benchmark::State &state) {
  CardFolder folder(static_cast<int>(state.range(0)));
  fs::path from = folder.kartotek / "STANDARD.NDX";
  std::vector<char> buffer(fs::file_size(from));
  for (auto _ : state) {
    int in = ::open(from.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(in, buffer.data(), buffer.size()));
    ::close(in);
  }
}

// A refresh that moves to another card, in the open card window (virtual clock).
void BM_RefreshCardList(benchmark::State &state) {
  int cards = static_cast<int>(state.range(0));
  harness::Session session;
  write_card_file(session.drive() / "ZODIREDE" / "KARTOTEK", cards);
  session.start();
  session.desk("  Redozevu");
  WORD next = 1;
  for (auto _ : state) {
    double seconds = 0;
    next = static_cast<WORD>(next % cards + 1);
    session.run([&] {
      auto t0 = std::chrono::steady_clock::now();
      g_browser.current_card = next;
      refresh_card_list();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    state.SetIterationTime(seconds);
  }
}

#define CARD_COUNTS Arg(100)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_AddCard)->CARD_COUNTS;
BENCHMARK(BM_DeleteCard)->CARD_COUNTS;
BENCHMARK(BM_CopyIndexFile)->CARD_COUNTS;
BENCHMARK(BM_ReplaceIndexFile)->CARD_COUNTS;
BENCHMARK(BM_SearchLastTitle)->CARD_COUNTS;
BENCHMARK(BM_ReadIndexFile)->CARD_COUNTS;
BENCHMARK(BM_RefreshCardList)->CARD_COUNTS->UseManualTime();

} // namespace

BENCHMARK_MAIN();
