// Saving a full layout (4 boards x 2 lines x 63 units) as Vexa.ini + board-library INI +
// VexaConfig.dat, and loading it back, each beside the baseline of moving the same bytes with
// one write() / one read().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/placement.h"

using namespace vexacfg;

namespace {

// Builds a 504-unit layout (4 boards x 2 lines x 63 slots) in a fresh temporary folder and saves
// it once. The bytes of the three saved files then size the baselines and the throughput figures.
struct Fixture {
  std::string folder;
  std::unique_ptr<ConfigModel> model = std::make_unique<ConfigModel>();
  std::string allBytes;  // the three files' bytes together

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexacfg-bench-XXXXXX").string();
    // Aborts, since every benchmark below needs this folder.
    if (!mkdtemp(tmpl.data())) std::abort();
    folder = tmpl;
    LoadModelTable(*model, ProgramFolder() + kModelTableName);
    model->ClearLayout();
    model->SetOutputFolder(folder);
    for (int b = 0; b < 4; ++b) {
      TBoardConfig& board = model->Boards[b];
      board.BoardNo = b + 1;
      board.Kind = 6;
      board.LineCount = 2;
      // Every entry of Lines gets the same settings, whatever LineCount says.
      for (auto& l : board.Lines) l = TLineConfig{1, 63, 12, 1, 0};
      for (int l = 0; l < 2; ++l)
        for (int s = 0; s < 63; ++s) {
          // Each slot is a copy of the palette's kDio entry, narrowed to one channel.
          TStlRec rec = model->Palette[kDio];
          rec.ChannelCount = 1;
          model->Layout[b][l][s] = rec;
        }
    }
    model->BoardCount = 4;
    model->TakeOverBoards();
    RenumberUnits(*model);
    // The ID lists of all 8 lines are rebuilt only after the units are numbered.
    for (int b = 0; b < 4; ++b)
      for (int l = 0; l < 2; ++l) RebuildIdLists(*model, b, l);
    // Both saves must succeed here, or the loop below would gather the bytes of missing files.
    if (!SaveVexaIni(*model) || !SaveConfigDat(*model)) std::abort();
    for (const char* f : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}) {
      std::string bytes;
      // The result is not checked; a file that cannot be read adds no bytes.
      ReadFileBytes(folder + "/" + f, bytes, nullptr);
      allBytes += bytes;
    }
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Created on first use and shared by all four benchmarks, so the layout is built and saved once.
Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_SaveFullLayout(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::filesystem::remove(f.folder + "/VX20Mst.ini");  // a fresh save each round
    if (!SaveVexaIni(*f.model) || !SaveConfigDat(*f.model)) state.SkipWithError("save failed");
  }
  // Counts the three files' bytes per round, so the save is reported as a throughput comparable
  // with the write baseline.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.allBytes.size()));
}

void BM_WriteSameBytesBaseline(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string path = f.folder + "/baseline.bin";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, f.allBytes.data(), f.allBytes.size()) != static_cast<ssize_t>(f.allBytes.size()))
      state.SkipWithError("write failed");
    if (fd >= 0) ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.allBytes.size()));
}

void BM_LoadFullLayout(benchmark::State& state) {
  Fixture& f = Shared();
  // A second model with the same model table reads back what the fixture saved, leaving the
  // fixture's model untouched.
  auto back = std::make_unique<ConfigModel>();
  LoadModelTable(*back, ProgramFolder() + kModelTableName);
  back->SetOutputFolder(f.folder);
  for (auto _ : state) {
    if (!LoadVexaIni(*back)) state.SkipWithError("load failed");
    // The last slot of the last line of the last board keeps the load from being optimized away.
    benchmark::DoNotOptimize(back->Layout[3][1][62].UnitNo);
  }
}

void BM_ReadSameBytesBaseline(benchmark::State& state) {
  Fixture& f = Shared();
  // One open and one read of Vexa.ini into a buffer as large as the three files together; only a
  // negative result counts as a failure.
  const std::string path = f.folder + "/Vexa.ini";
  std::string buf(f.allBytes.size(), '\0');
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, buf.data(), buf.size()) < 0) state.SkipWithError("read failed");
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(buf.data());
  }
}

}  // namespace

// All four benchmarks report in milliseconds.
BENCHMARK(BM_SaveFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBytesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
