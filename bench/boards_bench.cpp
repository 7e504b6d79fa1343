// One-word read through the board library (default log level: nothing logged) versus the
// baseline of a bare pread of the same 2 bytes of the device file.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/device.h"

namespace {

using InpFn = uint32_t (*)(int, int, int, int, uint16_t*);

struct Setup {
  std::string root;
  std::string devicePath;
  void* lib = nullptr;
  InpFn inp = nullptr;
  sim::Device device;

  Setup() {
    char pattern[] = "/tmp/vexa-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root = pattern;
    const std::string work = root + "/work";
    mkdir(work.c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", (root + "/rt").c_str(), 1);
    if (chdir(work.c_str()) != 0) return;
    if (!sim::Device::MakeDeviceDir() || !sim::Device::PathOf("VX20Drv0", &devicePath)) return;
    if (!device.Create(devicePath, wire::BoardType::VX20Mst)) return;
    device.Image().PokeWord(130, 0x1234);
    lib = dlopen(VX20MST_LIBRARY, RTLD_NOW);
    if (!lib) return;
    auto open = reinterpret_cast<uint32_t (*)(int)>(dlsym(lib, "VX_open"));
    inp = reinterpret_cast<InpFn>(dlsym(lib, "VX_inp"));
    if (!open || !inp || open(0) != 0) inp = nullptr;
  }
  ~Setup() {
    if (lib) dlclose(lib);
    device.Close();
    if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
  }
};

Setup& Get() {
  static Setup setup;
  return setup;
}

void BM_VX_inp(benchmark::State& state) {
  Setup& s = Get();
  if (!s.inp) return state.SkipWithError("board library not ready");
  uint16_t v = 0;
  for (auto _ : state) {
    s.inp(0, 0, 128, 2, &v);
    benchmark::DoNotOptimize(v);
  }
}

void BM_Baseline_pread2(benchmark::State& state) {
  Setup& s = Get();
  const int fd = open(s.devicePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("no device file");
  uint16_t v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, &v, 2, wire::kLinkOffset + 2 * 130));
    benchmark::DoNotOptimize(v);
  }
  close(fd);
}

BENCHMARK(BM_VX_inp)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Baseline_pread2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
