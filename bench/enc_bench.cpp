// VX_ENC_PutCmd against vexa-sim, a real simulator process, at a 1, 2 and 5 ms link cycle: the
// round trip of one command (parameter and code written, the unit's echo polled every
// millisecond, status and 32-bit data read), reported as the median and the 99th percentile in
// link cycles. The baseline, in the same run and at the same cycle, is the link cycle as the
// application sees it: the time between two changes of a counter word that the unit moves every
// cycle, read through libVexa (VX_InData). Commands alternate between two codes (read counter,
// read rate), since the unit takes a command only when its code changes.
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
using PutCmdFn = decltype(&VX_ENC_PutCmd);
using InDataFn = decltype(&VX_InData);
using OpenFn = decltype(&VX_ENC_Open);

// Channel 1 on IDs 1..3 takes the commands; channel 2 on IDs 4..6 counts 1 per cycle and shows
// its counter, whose low word (ID 6) the baseline watches.
constexpr int kCounterLowId = 6;

class Setup {
 public:
  Setup() {
    char pattern[] = "/tmp/vexa-enc-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_root = pattern;
    mkdir((m_root + "/rt").c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", (m_root + "/rt").c_str(), 1);
    std::ofstream(m_root + "/Vexa.ini", std::ios::binary)
        << "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=5\r\n"
        << "[ENC_1]\r\nKind=ENCA\r\nBoard=1\r\nLine=1\r\nId=1,2,3,4,5,6\r\n";
    std::ofstream(m_root + "/VexaSim.ini", std::ios::binary) << "[ENC_1]\nRate2=1\n";
    m_ok = true;
  }
  ~Setup() {
    StopSim();
    if (m_lib != nullptr) dlclose(m_lib);
    if (!m_root.empty()) std::system(("rm -rf '" + m_root + "'").c_str());
  }

  // libVexa loaded against a simulator cycling every cycleMs, unit ENC_1 open and answering.
  bool Ready(int cycleMs) {
    if (!m_ok) return false;
    if (cycleMs == m_cycleMs) return true;
    StopSim();
    if (!StartSim(cycleMs)) return false;
    if (m_lib == nullptr && !Load()) return false;
    m_cycleMs = cycleMs;
    // The simulator answers (a fresh one may take a moment to adopt the device), and channel 2
    // shows its moving counter.
    uint16_t status = 0;
    int data = 0;
    for (int i = 0; i < 50; ++i)
      if (putCmd(1, 2, 0x01, 0, &status, &data) == VX_OK) return true;
    return false;
  }

  PutCmdFn putCmd = nullptr;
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
    putCmd = reinterpret_cast<PutCmdFn>(dlsym(m_lib, "VX_ENC_PutCmd"));
    inData = reinterpret_cast<InDataFn>(dlsym(m_lib, "VX_InData"));
    const auto open = reinterpret_cast<OpenFn>(dlsym(m_lib, "VX_ENC_Open"));
    return putCmd != nullptr && inData != nullptr && open != nullptr && open(1) == VX_OK;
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

void BM_ENC_PutCmd_RoundTrip(benchmark::State& state) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  uint16_t status = 0;
  int data = 0;
  int code = 0x01;
  for (auto _ : state) {
    code = code == 0x01 ? 0x05 : 0x01;
    const auto start = Clock::now();
    const uint32_t r = s.putCmd(1, 1, code, 0, &status, &data);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (r != VX_OK) return state.SkipWithError("the unit did not answer");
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
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(5)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(5)->Iterations(200)->Apply(Cycles);

}  // namespace

BENCHMARK_MAIN();
