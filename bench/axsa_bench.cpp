// VX_AXSA_PutCmdEx round trips against the link simulator (sim::Link, the engine of vexa-sim) at
// a 1 ms link cycle. Application processes (this program started again as "axsa-client") load
// libVexa and issue PutCmdEx 'A' commands; each reports the time of every round trip. Figures:
//   - median and 99th percentile of a round trip in link cycles: the time divided by the link's
//     own cycle period measured over the same run (the baseline);
//   - commands per second per JNo and in all.
// Cases: 1 process on JNo 1; 4 processes sharing JNo 1; 2 processes, one on each of 2 JNos.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "include/vexa.h"
#include "sim/link.h"
#include "tests/common/child_process.h"

namespace {

constexpr char kClientArg[] = "axsa-client";
constexpr int kCommands = 600;  // per case, shared out among its processes

using Clock = std::chrono::steady_clock;

// The client: loads libVexa in the current folder, opens AXSA_1, says "ready", waits for a line
// on stdin, runs `count` PutCmdEx on `jno` and prints each round trip in microseconds (-1 for a
// call that failed or got another command's reply), then "done".
int Client(int jno, int count, int base) {
  void* lib = dlopen(VEXA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 2;
  auto open = reinterpret_cast<decltype(&VX_AXSA_Open)>(dlsym(lib, "VX_AXSA_Open"));
  auto putCmdEx = reinterpret_cast<decltype(&VX_AXSA_PutCmdEx)>(dlsym(lib, "VX_AXSA_PutCmdEx"));
  if (open == nullptr || putCmdEx == nullptr || open(1) != VX_OK) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 4;
  std::vector<long> micros;
  for (int k = 0; k < count; ++k) {
    const int32_t para = base + k;
    uint16_t status = 0;
    int32_t jdata = 0;
    const auto t0 = Clock::now();
    const uint32_t r = putCmdEx(1, jno, 'A', 0, para, &status, &jdata);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
    micros.push_back(r == VX_OK && jdata == para ? static_cast<long>(us) : -1);
  }
  for (long us : micros) std::printf("%ld\n", us);
  std::printf("done\n");
  std::fflush(stdout);
  dlclose(lib);
  return 0;
}

// The folder of one case: Vexa.ini (AXSA_1, JNos 1 and 2 on line 1), its runtime directory and
// the link cycling at 1 ms. Removed at the end.
class Case {
 public:
  Case() {
    char pattern[] = "/tmp/vexa-axsa-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    m_root = pattern;
    const std::string runtime = m_root + "/rt";
    mkdir(runtime.c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", runtime.c_str(), 1);
    std::ofstream(m_root + "/Vexa.ini", std::ios::binary)
        << "[VEXA]\r\nBoard=1\r\n[BOARD_1]\r\nKind=VX20Mst\r\nLineMax=2\r\nStlMax_1=8\r\nTimeOutTimes_1=10\r\n"
           "[AXSA_1]\r\nKind=AXSA\r\nBoard=1\r\nLine=1\r\nId=1,2,3,4,5,6\r\n";
    std::string error;
    m_link = sim::Link::Open(m_root, {1000, false}, &error);
    if (m_link == nullptr || !m_link->Start(&error)) {
      std::fprintf(stderr, "link: %s\n", error.c_str());
      m_link.reset();
    }
  }
  ~Case() {
    if (m_link) m_link->Close();
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  sim::Link* Link() const { return m_link.get(); }
  const std::string& Path() const { return m_root; }

 private:
  std::string m_root;
  std::unique_ptr<sim::Link> m_link;
};

double Percentile(std::vector<long> sorted, double q) {
  if (sorted.empty()) return 0;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[at]);
}

// One case: `processes` clients, client i on JNo jnos[i % jnos.size()], kCommands in all.
void RoundTrips(benchmark::State& state, int processes, const std::vector<int>& jnos) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return state.SkipWithError("no /proc/self/exe");
  self[n] = '\0';
  for (auto _ : state) {
    Case c;
    if (c.Link() == nullptr) return state.SkipWithError("the link did not start");
    if (chdir(c.Path().c_str()) != 0) return state.SkipWithError("chdir");
    const int each = kCommands / processes;
    std::vector<std::unique_ptr<testutil::ChildProcess>> clients;
    for (int i = 0; i < processes; ++i) {
      const int jno = jnos[static_cast<size_t>(i) % jnos.size()];
      clients.push_back(std::make_unique<testutil::ChildProcess>(
          self, std::vector<std::string>{kClientArg, std::to_string(jno), std::to_string(each),
                                         std::to_string(100000 * (i + 1))}));
      if (clients.back()->ReadLine() != "ready") return state.SkipWithError("a client did not start");
    }
    const uint64_t cycles0 = c.Link()->Cycles();
    const auto t0 = Clock::now();
    for (auto& client : clients) client->Send("go\n");
    std::vector<long> micros;
    int failed = 0;
    for (auto& client : clients) {
      for (std::string line; (line = client->ReadLine()) != "done";) {
        if (line.empty()) return state.SkipWithError("a client ended early");
        const long us = std::atol(line.c_str());
        if (us < 0)
          ++failed;
        else
          micros.push_back(us);
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const uint64_t cycles = c.Link()->Cycles() - cycles0;
    for (auto& client : clients) client->Finish();
    if (failed != 0 || cycles == 0) return state.SkipWithError("a command failed or got another's reply");
    std::sort(micros.begin(), micros.end());
    const double cycleUs = seconds * 1e6 / static_cast<double>(cycles);  // the baseline, this run
    const double commands = static_cast<double>(micros.size());
    state.SetIterationTime(seconds);
    state.counters["cycle_us"] = cycleUs;
    state.counters["median_cycles"] = Percentile(micros, 0.5) / cycleUs;
    state.counters["p99_cycles"] = Percentile(micros, 0.99) / cycleUs;
    state.counters["cmds_per_s"] = commands / seconds;
    state.counters["cmds_per_s_per_jno"] = commands / seconds / static_cast<double>(jnos.size());
  }
}

void BM_PutCmdEx_1Process_1Jno(benchmark::State& state) { RoundTrips(state, 1, {1}); }
void BM_PutCmdEx_4Processes_1Jno(benchmark::State& state) { RoundTrips(state, 4, {1}); }
void BM_PutCmdEx_2Processes_2Jnos(benchmark::State& state) { RoundTrips(state, 2, {1, 2}); }

BENCHMARK(BM_PutCmdEx_1Process_1Jno)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutCmdEx_4Processes_1Jno)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutCmdEx_2Processes_2Jnos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], kClientArg) == 0)
    return Client(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
