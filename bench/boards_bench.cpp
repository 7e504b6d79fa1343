// Board library calls (default log level: nothing logged) against bare preads and pwrites of
// the same bytes of the device file:
//   - VX_inp of one word through VX20Mst (one call per access) and K2VXMst (one call per word);
//   - VX_reset of one line through K2VXMst (704 one-word calls) and VX20Mst (one call of 703
//     words), against one pwrite of 704 words.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/device.h"

namespace {

using InpFn = uint32_t (*)(int, int, int, int, uint16_t*);
using ResetFn = uint32_t (*)(int, int, uint16_t);

// One board library with board 0 open on its own device.
struct Board {
  // Filled by sim::Device::PathOf from the device name; the pread and pwrite baselines open this
  // path directly, so they touch the same file the library uses.
  std::string devicePath;
  void* lib = nullptr;
  InpFn inp = nullptr;
  ResetFn reset = nullptr;
  sim::Device device;

  // Creates the device file first, then loads the library and opens board 0 on it. Returns true
  // only when all three symbols resolve and VX_open(0) returns 0; a failure at any step leaves the
  // earlier parts in place for the destructor.
  bool Open(const std::string& library, const std::string& deviceName, wire::BoardType type) {
    if (!sim::Device::PathOf(deviceName, &devicePath) || !device.Create(devicePath, type)) return false;
    // Seeds word 130 with a known value before the library opens the device; the pread baseline
    // reads the bytes of word 130.
    device.Image().PokeWord(130, 0x1234);
    lib = dlopen(library.c_str(), RTLD_NOW);
    if (!lib) return false;
    auto open = reinterpret_cast<uint32_t (*)(int)>(dlsym(lib, "VX_open"));
    inp = reinterpret_cast<InpFn>(dlsym(lib, "VX_inp"));
    reset = reinterpret_cast<ResetFn>(dlsym(lib, "VX_reset"));
    return open && inp && reset && open(0) == 0;
  }
  // Runs even when Open stopped partway, so lib is checked before unloading.
  ~Board() {
    if (lib) dlclose(lib);
    device.Close();
  }
};

// One temporary root holds the working folder the process moves into. The device folder is made
// from there, and VEXA_RUNTIME_DIR is set before either library is loaded. ready is false if any
// step fails; perWord is not opened when oneCall fails, because of the short-circuit.
struct Setup {
  std::string root;
  Board oneCall;  // VX20Mst
  Board perWord;  // K2VXMst
  bool ready = false;

  Setup() {
    char pattern[] = "/tmp/vexa-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    const std::string work = root + "/work";
    mkdir(work.c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", (root + "/rt").c_str(), 1);
    if (chdir(work.c_str()) != 0 || !sim::Device::MakeDeviceDir()) return;
    ready = oneCall.Open(std::string(BOARD_LIBRARY_DIR) + "/libVX20Mst.so", "VX20Drv0", wire::BoardType::VX20Mst) &&
            perWord.Open(std::string(BOARD_LIBRARY_DIR) + "/libK2VXMst.so", "K2VXDrv0", wire::BoardType::K2VXMst);
  }
  ~Setup() {
    if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
  }
};

// Built on the first benchmark's call and shared by all of them, so both devices and libraries are
// set up once per process.
Setup& Get() {
  static Setup setup;
  return setup;
}

// The call's return value is not checked; only the word read is kept alive for the optimizer.
void Inp(benchmark::State& state, Board& b) {
  uint16_t v = 0;
  for (auto _ : state) {
    b.inp(0, 0, 128, 2, &v);
    benchmark::DoNotOptimize(v);
  }
}

void BM_VX_inp_OneCall(benchmark::State& state) {
  if (!Get().ready) return state.SkipWithError("board libraries not ready");
  Inp(state, Get().oneCall);
}

void BM_VX_inp_PerWord(benchmark::State& state) {
  if (!Get().ready) return state.SkipWithError("board libraries not ready");
  Inp(state, Get().perWord);
}

// Does not check ready: if Setup failed, the path is empty, open fails and the benchmark is
// skipped.
void BM_Baseline_pread2(benchmark::State& state) {
  Setup& s = Get();
  const int fd = open(s.oneCall.devicePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("no device file");
  uint16_t v = 0;
  for (auto _ : state) {
    // Byte offset of word 130 in the link area: 2 bytes per word, so 260 bytes past kLinkOffset.
    benchmark::DoNotOptimize(pread(fd, &v, 2, wire::kLinkOffset + 2 * 130));
    benchmark::DoNotOptimize(v);
  }
  close(fd);
}

void Reset(benchmark::State& state, Board& b) {
  for (auto _ : state) b.reset(0, 0, 0);
}

void BM_VX_reset_PerWord704(benchmark::State& state) {
  if (!Get().ready) return state.SkipWithError("board libraries not ready");
  Reset(state, Get().perWord);
}

void BM_VX_reset_OneCall703(benchmark::State& state) {
  if (!Get().ready) return state.SkipWithError("board libraries not ready");
  Reset(state, Get().oneCall);
}

// 704 zero words are 1408 bytes, written from byte 2 of the link area, that is, from word 1.
void BM_Baseline_pwrite704(benchmark::State& state) {
  Setup& s = Get();
  const int fd = open(s.perWord.devicePath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("no device file");
  const std::vector<uint16_t> zeros(704, 0);
  for (auto _ : state) benchmark::DoNotOptimize(pwrite(fd, zeros.data(), 2 * 704, wire::kLinkOffset + 2));
  close(fd);
}

// Each benchmark runs five times and reports only the aggregates across the runs.
BENCHMARK(BM_VX_inp_OneCall)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_VX_inp_PerWord)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Baseline_pread2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_VX_reset_PerWord704)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_VX_reset_OneCall703)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Baseline_pwrite704)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
