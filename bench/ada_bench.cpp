// VX_ADA_GetVersion against vexa-sim, a real simulator process, at a 1, 2 and 5 ms link cycle:
// the round trip of one analog command (data word kept, command written, the reply polled every
// millisecond, data word restored, the return to data mode polled), reported as the median and
// the 99th percentile in link cycles. The unit needs two cycles for it: the one that sees the
// command answers it, the one that sees the restored data word returns to data mode; each wait
// polls every millisecond, which adds up to a millisecond after each. The baseline, in the same run and at the same
// cycle, is the link cycle as the application sees it: the time between two changes of a counter word that an encoder
// unit on the same line moves every cycle, read through libVexa (VX_InData).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "include/vexa.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using VersionFn = decltype(&VX_ADA_GetVersion);
using InDataFn = decltype(&VX_InData);
using OpenFn = decltype(&VX_ADA_Open);

// ADA_1 on IDs 1 and 2 takes the commands; the encoder channel on IDs 3..5 counts 1 per cycle,
// and the baseline watches its counter's low word (ID 5).
constexpr int kCounterLowId = 5;

class Setup {
 public:
  Setup() {
    char pattern[] = "/tmp/vexa-ada-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_root = pattern;
    mkdir((m_root + "/rt").c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", (m_root + "/rt").c_str(), 1);
    std::ofstream(m_root + "/Vexa.ini", std::ios::binary)
        << "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=5\r\n"
        << "[ADA_1]\r\nBoard=1\r\nLine=1\r\nId=1,2\r\n"
        << "[ENC_1]\r\nKind=ENCA\r\nBoard=1\r\nLine=1\r\nId=3,4,5\r\n";
    std::ofstream(m_root + "/VexaSim.ini", std::ios::binary) << "[ADA_1]\nVersion=0x0123\n[ENC_1]\nRate=1\n";
    m_ok = true;
  }
  ~Setup() {
    StopSim();
    if (m_lib != nullptr) dlclose(m_lib);
    if (!m_root.empty()) std::system(("rm -rf '" + m_root + "'").c_str());
  }

  // libVexa loaded against a simulator cycling every cycleMs, unit ADA_1 open and answering.
  bool Ready(int cycleMs) {
    if (!m_ok) return false;
    if (cycleMs == m_cycleMs) return true;
    StopSim();
    if (!StartSim(cycleMs)) return false;
    if (m_lib == nullptr && !Load()) return false;
    m_cycleMs = cycleMs;
    // The simulator answers (a fresh one may take a moment to adopt the device).
    int version = 0;
    for (int i = 0; i < 50; ++i)
      if (getVersion(1, &version) == VX_OK) return true;
    return false;
  }

  VersionFn getVersion = nullptr;
  InDataFn inData = nullptr;

 private:
  bool StartSim(int cycleMs) {
    const std::string cycle = std::to_string(cycleMs);
    std::string program = VEXA_SIM, run = "run", cycleFlag = "--cycle-ms";
    char* argv[] = {program.data(), run.data(), m_root.data(), cycleFlag.data(), const_cast<char*>(cycle.c_str()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&m_sim, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    const std::string device = m_root + "/rt/dev/VX20Drv0";
    for (int i = 0; i < 200; ++i) {
      struct stat st {};
      if (stat(device.c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void StopSim() {
    if (m_sim <= 0) return;
    kill(m_sim, SIGTERM);
    waitpid(m_sim, nullptr, 0);
    m_sim = -1;
    m_cycleMs = 0;
  }
  bool Load() {
    if (chdir(m_root.c_str()) != 0) return false;
    m_lib = dlopen(VEXA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (m_lib == nullptr) return false;
    getVersion = reinterpret_cast<VersionFn>(dlsym(m_lib, "VX_ADA_GetVersion"));
    inData = reinterpret_cast<InDataFn>(dlsym(m_lib, "VX_InData"));
    const auto open = reinterpret_cast<OpenFn>(dlsym(m_lib, "VX_ADA_Open"));
    return getVersion != nullptr && inData != nullptr && open != nullptr && open(1) == VX_OK;
  }

  bool m_ok = false;
  std::string m_root;
  pid_t m_sim = -1;
  int m_cycleMs = 0;
  void* m_lib = nullptr;
};

Setup& Get() {
  static Setup setup;
  return setup;
}

// Median and 99th percentile of the samples (ns) in link cycles of cycleMs.
void Report(benchmark::State& state, std::vector<double>& ns, int cycleMs) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  const double cycleNs = cycleMs * 1e6;
  state.counters["median_cycles"] = ns[ns.size() / 2] / cycleNs;
  state.counters["p99_cycles"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / cycleNs;
  state.counters["cycle_ms"] = cycleMs;
}

void BM_ADA_GetVersion_RoundTrip(benchmark::State& state) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  int version = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const uint32_t r = s.getVersion(1, &version);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (r != VX_OK || version != 0xE123) return state.SkipWithError("the unit did not answer");
  }
  Report(state, ns, cycleMs);
}

// Baseline: the time from one change of the moving counter's low word to the next.
void BM_Baseline_LinkCycleSeen(benchmark::State& state) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  uint16_t last = 0, word = 0;
  s.inData(1, 1, VX_AREA_INPUT, kCounterLowId, &last);
  for (auto _ : state) {
    const auto start = Clock::now();
    do {
      s.inData(1, 1, VX_AREA_INPUT, kCounterLowId, &word);
    } while (word == last);
    last = word;
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  Report(state, ns, cycleMs);
}

void Cycles(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

// Grouped by cycle time, so the simulator is started once per cycle time.
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(5)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(5)->Iterations(200)->Apply(Cycles);

}  // namespace

BENCHMARK_MAIN();
